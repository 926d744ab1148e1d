/*
 * Tests SkinSlider, a QAbstractSlider whose thumb centre maps between pixels and values. They
 * cover the pixel and value mapping and its clamping, the pressed, moved and released signals of a
 * drag, jumps on track clicks, drags with tracking off, painting of the filled track and a
 * vertical fader whose maximum is at the top. The fixture builds a horizontal slider 98 by 11
 * pixels with range 0 to 16384 and shows it, so QTest mouse events reach it.
 */
#include "skin/skin_slider.h"

#include "skin/skin_paint.h"
#include "render.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class SkinSliderTest : public ::testing::Test {
 protected:
  // Each test waits until the window is exposed; the ASSERT stops the test if it never appears,
  // since mouse events would be lost.
  void SetUp() override {
    slider.setRange(0, 16384);
    slider.resize(98, 11);
    slider.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&slider));
  }
  SkinSlider slider{Qt::Horizontal};
};

TEST_F(SkinSliderTest, MapsEveryPixelToAValueAndBack) {
  const int half = slider.thumbLength() / 2;
  // The thumb centre runs from half a thumb in from the left edge to half a thumb in from the
  // right edge. These two pixels stand for the minimum and the maximum.
  const int last = slider.width() - slider.thumbLength() + half;
  EXPECT_EQ(slider.pixelFromValue(0), half);
  EXPECT_EQ(slider.pixelFromValue(16384), last);
  EXPECT_EQ(slider.pixelFromValue(-100), half);     // clamped
  EXPECT_EQ(slider.pixelFromValue(99999), last);
  EXPECT_EQ(slider.valueFromPixel(-20), 0);
  EXPECT_EQ(slider.valueFromPixel(500), 16384);
  // Round trip for each reachable pixel: the value a pixel gives maps back to that same pixel, so
  // no pixel is skipped or doubled.
  for (int pixel = half; pixel <= last; ++pixel) EXPECT_EQ(slider.pixelFromValue(slider.valueFromPixel(pixel)), pixel);
  // A long range (a recording's length in ms) does not overflow.
  slider.setRange(0, 2'000'000'000);
  // At two billion, the value times the pixel span exceeds the int range, so this checks that the
  // end point still comes out exact.
  EXPECT_EQ(slider.valueFromPixel(last), 2'000'000'000);
  // The tolerance is the value that one pixel step covers, which is two billion divided by the
  // pixel span.
  EXPECT_NEAR(slider.valueFromPixel((half + last) / 2), 1'000'000'000, 2'000'000'000 / (last - half));
}

TEST_F(SkinSliderTest, DraggingTheThumbReportsTrackStartMovesAndEnd) {
  QSignalSpy pressed(&slider, &QAbstractSlider::sliderPressed);
  QSignalSpy moved(&slider, &QAbstractSlider::sliderMoved);
  QSignalSpy released(&slider, &QAbstractSlider::sliderReleased);
  QSignalSpy changed(&slider, &QAbstractSlider::valueChanged);
  const QPoint thumb = slider.thumbRect().center();
  QTest::mousePress(&slider, Qt::LeftButton, {}, thumb);
  EXPECT_EQ(pressed.count(), 1);
  EXPECT_TRUE(slider.isSliderDown());
  EXPECT_EQ(slider.value(), 0);  // grabbing the thumb does not move it
  QTest::mouseMove(&slider, QPoint(40, 5));
  QTest::mouseMove(&slider, QPoint(60, 5));
  QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(60, 5));
  EXPECT_EQ(released.count(), 1);
  EXPECT_FALSE(slider.isSliderDown());
  EXPECT_GE(moved.count(), 2);
  // The thumb was grabbed thumb.x() minus the value-0 pixel away from its centre. The value
  // follows the centre, so the release point minus that offset gives the expected pixel.
  const int expected = slider.valueFromPixel(60 - (thumb.x() - slider.pixelFromValue(0)));
  EXPECT_EQ(slider.value(), expected);
  ASSERT_FALSE(changed.isEmpty());
  EXPECT_EQ(changed.last().first().toInt(), expected);
}

TEST_F(SkinSliderTest, PressOnTheTrackJumpsThere) {
  // At x 70 of a 98-pixel track the click lies past the middle, so the value jumps to more than
  // half the range.
  QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(70, 5));
  EXPECT_EQ(slider.value(), slider.valueFromPixel(70));
  EXPECT_GT(slider.value(), 16384 / 2);
}

TEST_F(SkinSliderTest, ClickOnTheThumbKeepsAValueBetweenPixels) {
  slider.setValue(1234);  // not a value any pixel maps to exactly
  // This ASSERT makes sure 1234 really lies between pixels; otherwise the click below would prove
  // nothing.
  ASSERT_NE(slider.valueFromPixel(slider.pixelFromValue(1234)), 1234);
  QSignalSpy changed(&slider, &QAbstractSlider::valueChanged);
  // Clicking the thumb itself must not snap the value to the thumb's pixel, and must not emit
  // valueChanged.
  QTest::mouseClick(&slider, Qt::LeftButton, {}, slider.thumbRect().center());
  EXPECT_EQ(slider.value(), 1234);
  EXPECT_TRUE(changed.isEmpty());
}

TEST_F(SkinSliderTest, WithoutTrackingTheValueChangesOnlyOnRelease) {
  // With tracking off, the value stays 0 during the move and is set once on release, with exactly
  // one valueChanged.
  slider.setTracking(false);
  QSignalSpy changed(&slider, &QAbstractSlider::valueChanged);
  QTest::mousePress(&slider, Qt::LeftButton, {}, slider.thumbRect().center());
  QTest::mouseMove(&slider, QPoint(50, 5));
  EXPECT_TRUE(changed.isEmpty());
  EXPECT_EQ(slider.value(), 0);
  QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(50, 5));
  EXPECT_EQ(changed.count(), 1);
  EXPECT_GT(slider.value(), 0);
}

TEST_F(SkinSliderTest, PaintsTheFilledTrackUpToTheThumb) {
  const auto fill = [](QColor c) { return Near(c, skin::kTrackFill); };
  // At value 0 the thumb sits at the far left, so no track fill is expected anywhere.
  slider.setValue(0);
  EXPECT_EQ(CountPixels(Render(slider), slider.rect(), fill), 0);
  slider.setValue(8192);
  const QImage half = Render(slider);
  const int thumb_left = slider.thumbRect().left();
  // More fill pixels than the strip is wide means the fill covers more than a single row across
  // the whole part left of the thumb.
  EXPECT_GT(CountPixels(half, QRect(0, 0, thumb_left, 11), fill), thumb_left);  // left of the thumb: filled
  EXPECT_EQ(CountPixels(half, QRect(slider.thumbRect().right() + 1, 0, 98, 11), fill), 0);
}

TEST(SkinSliderVertical, GrowsUpward) {
  SkinSlider fader(Qt::Vertical);
  fader.setRange(0, 32768);
  fader.resize(11, 80);
  fader.setValue(32768);
  // Geometry is checked before show(). The maximum puts the thumb on row 0 and the minimum on row
  // 79 of an 80-pixel fader.
  EXPECT_EQ(fader.thumbRect().top(), 0);
  fader.setValue(0);
  EXPECT_EQ(fader.thumbRect().bottom(), 79);
  fader.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&fader));
  // y 10 of 80 is near the top, so the value is expected above three quarters of 32768.
  QTest::mouseClick(&fader, Qt::LeftButton, {}, QPoint(5, 10));  // near the top: loud
  EXPECT_GT(fader.value(), 32768 * 3 / 4);
}

}  // namespace
