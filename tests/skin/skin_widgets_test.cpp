/*
 * Tests the skin widgets: glyph and text buttons, the LED character display, the level bar and its
 * scale, the spectrum band display and the blinking recording lamp. Most tests render a widget
 * with Render and count pixels that match a colour test from render.h inside chosen rectangles.
 * They check that something is drawn where it belongs, not exact images. Only tests that send
 * mouse clicks show the widget and wait for exposure; the others render without showing.
 */
#include "skin/led_display.h"
#include "skin/level_bar.h"
#include "skin/level_scale.h"
#include "skin/recording_indicator.h"
#include "skin/skin_button.h"
#include "skin/band_display.h"

#include "render.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace {

// --- buttons -------------------------------------------------------------------------------

TEST(SkinButton, ClicksAndTogglesOnlyWhileEnabled) {
  SkinButton button(skin::Glyph::Record);
  button.resize(28, 24);
  button.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
  QSignalSpy clicked(&button, &QAbstractButton::clicked);
  // The first click on the enabled button counts once. The click after setEnabled(false) must
  // leave the count at one.
  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_EQ(clicked.count(), 1);
  button.setEnabled(false);
  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_EQ(clicked.count(), 1);

  button.setEnabled(true);
  button.setCheckable(true);
  QSignalSpy toggled(&button, &QAbstractButton::toggled);
  // Two clicks on the checkable button toggle it on and then off, so the two toggled arguments are
  // true and then false.
  QTest::mouseClick(&button, Qt::LeftButton);
  QTest::mouseClick(&button, Qt::LeftButton);
  ASSERT_EQ(toggled.count(), 2);
  EXPECT_TRUE(toggled.at(0).first().toBool());
  EXPECT_FALSE(toggled.at(1).first().toBool());
}

TEST(SkinButton, DrawsItsGlyphInTheMiddle) {
  const auto ink = [](QColor c) { return Near(c, skin::kGlyph, 60); };
  SkinButton button;
  button.resize(30, 30);
  // The centre box is 4 by 4, so 16 means every pixel in it has the glyph's colour.
  const QRect centre(13, 13, 4, 4);
  const QRect left_third(8, 13, 3, 4);  // where a pause glyph's left bar lies

  button.setGlyph(skin::Glyph::Record);
  EXPECT_EQ(CountPixels(Render(button), centre, IsRed), 16);
  button.setGlyph(skin::Glyph::Stop);
  EXPECT_EQ(CountPixels(Render(button), centre, ink), 16);
  button.setGlyph(skin::Glyph::Pause);
  const QImage pause = Render(button);
  // Columns 14 and 15 lie between the two pause bars and must hold no ink. The left bar must fill
  // more than half of its 12-pixel box.
  EXPECT_EQ(CountPixels(pause, QRect(14, 13, 2, 4), ink), 0);  // the gap between the bars
  EXPECT_GT(CountPixels(pause, left_third, ink), 6);
  button.setGlyph(skin::Glyph::Play);
  const QImage play = Render(button);
  EXPECT_EQ(CountPixels(play, centre, ink), 16);
  // The box at 21,7 lies above and right of the play triangle's point, so it must be empty while
  // the centre is full.
  EXPECT_EQ(CountPixels(play, QRect(21, 7, 3, 3), ink), 0);  // above the triangle's point
  button.setGlyph(skin::Glyph::None);
  EXPECT_EQ(CountPixels(Render(button), button.rect(), ink), 0);

  // Disabled: the glyph is drawn, but not in the enabled colours.
  button.setGlyph(skin::Glyph::Record);
  button.setEnabled(false);
  // A disabled record glyph must not be red in the centre, even though the glyph is still drawn.
  EXPECT_EQ(CountPixels(Render(button), centre, IsRed), 0);
}

TEST(SkinButton, PlainTextButtonDrawsItsText) {
  SkinButton button;
  button.setText(QStringLiteral("시작"));
  // The button is sized to its sizeHint. The 3-pixel inset keeps the frame out of the count, so
  // bright pixels there can only come from text.
  button.resize(button.sizeHint());
  const auto ink = [](QColor c) { return c.value() > 200; };
  EXPECT_GT(CountPixels(Render(button), button.rect().adjusted(3, 3, -3, -3), ink), 10);
  button.setText(QString());
  EXPECT_EQ(CountPixels(Render(button), button.rect().adjusted(3, 3, -3, -3), ink), 0);
}

// --- LED digits ----------------------------------------------------------------------------

// Lit pixels in a vertical strip of a cell, given as shares of its width.
int LitIn(const QImage& image, const QRectF& cell, double from, double to, double top = 0, double bottom = 1) {
  // Shares become pixels, for example a 20-wide cell with from 0.7 and to 1 gives a strip 6 wide
  // starting 14 pixels in. qMax keeps each side at least one pixel, so a thin share still samples
  // something.
  const QRect strip(qRound(cell.left() + cell.width() * from), qRound(cell.top() + cell.height() * top),
                    qMax(1, qRound(cell.width() * (to - from))), qMax(1, qRound(cell.height() * (bottom - top))));
  return CountPixels(image, strip, IsBright);
}

TEST(LedDisplay, LightsTheSegmentsOfEachCharacter) {
  LedDisplay led;
  led.resize(80, 24);
  led.setText(QStringLiteral("18-0"));
  const QImage image = Render(led);
  // cellRect(i) gives the box of the i-th character, one per character of "18-0", and each is
  // checked on its own.
  const QRectF one = led.cellRect(0), eight = led.cellRect(1), minus = led.cellRect(2), zero = led.cellRect(3);
  EXPECT_EQ(LitIn(image, one, 0, 0.4), 0);          // "1": nothing on the left
  EXPECT_GT(LitIn(image, one, 0.7, 1), 6);          // only the right-hand segments
  EXPECT_GT(LitIn(image, eight, 0, 0.3), 6);
  EXPECT_GT(LitIn(image, eight, 0.35, 0.65, 0.4, 0.6), 0);  // middle bar of 8
  EXPECT_GT(LitIn(image, minus, 0.35, 0.65, 0.4, 0.6), 0);
  // A minus lights only its middle bar, so the top 35 percent of its cell stays dark.
  EXPECT_EQ(LitIn(image, minus, 0, 1, 0, 0.35), 0);
  EXPECT_EQ(LitIn(image, zero, 0.35, 0.65, 0.4, 0.6), 0);  // 0 has no middle bar
  // Nothing is drawn lit left of the right-aligned text.
  EXPECT_EQ(CountPixels(image, QRect(0, 0, qFloor(one.left()), 24), IsBright), 0);
}

TEST(LedDisplay, ShowsClockTextRightAligned) {
  LedDisplay clock;
  clock.resize(120, 20);
  clock.setText(QStringLiteral("00:00:00"));
  EXPECT_EQ(clock.shownText(), QStringLiteral("00:00:00"));
  // The last of eight cells ends within a pixel of 118 in a 120-wide display, which shows the
  // right alignment.
  EXPECT_NEAR(clock.cellRect(7).right(), 118, 1);
  EXPECT_LT(clock.cellRect(2).width(), clock.cellRect(1).width());  // ':' is narrow
  EXPECT_GT(CountPixels(Render(clock), clock.rect(), IsBright), 0);
  // A digit box narrower than the height allows shrinks the digit to fit inside.
  LedDisplay digit;
  digit.resize(8, 18);
  digit.setText(QStringLiteral("8"));
  // An 8-by-18 box is too narrow for a digit at full height. The cell must stay inside the widget
  // and still light more than 10 pixels.
  EXPECT_GE(digit.cellRect(0).left(), 0);
  EXPECT_LE(digit.cellRect(0).right(), 8);
  EXPECT_GT(CountPixels(Render(digit), digit.rect(), IsBright), 10);

  clock.setDigitCount(3);
  clock.setText(QStringLiteral("7"));
  // With three digits, "7" is padded with two leading spaces, and the first cell stays dark.
  EXPECT_EQ(clock.shownText(), QStringLiteral("  7"));
  EXPECT_EQ(CountPixels(Render(clock), clock.cellRect(0).toRect(), IsBright), 0);
}

TEST(LedDisplay, NumberIsKeptInItsRange) {
  LedDisplay sensitivity;
  sensitivity.setRange(-50, 100);
  QSignalSpy changed(&sensitivity, &LedDisplay::valueChanged);
  sensitivity.setValue(-80);
  EXPECT_EQ(sensitivity.value(), -50);
  EXPECT_EQ(sensitivity.text(), QStringLiteral("-50"));
  // Setting -50 again changes nothing, so only two valueChanged are expected: -50 from the clamp
  // and 100.
  sensitivity.setValue(-50);
  sensitivity.setValue(150);
  EXPECT_EQ(sensitivity.value(), 100);
  ASSERT_EQ(changed.count(), 2);
  EXPECT_EQ(changed.at(0).first().toInt(), -50);
  EXPECT_EQ(changed.at(1).first().toInt(), 100);
  sensitivity.setRange(0, 20);  // a narrower range pulls the value in
  // The value 100 lies outside the new range 0 to 20, so it is pulled down to 20.
  EXPECT_EQ(sensitivity.value(), 20);
}

// --- level bar and scale ---------------------------------------------------------------------

TEST(LevelBar, ClampsLevelsAndThresholdsToItsRange) {
  LevelBar bar;
  QSignalSpy changed(&bar, &LevelBar::levelChanged);
  bar.setLevel(-5);
  EXPECT_EQ(bar.level(), 0);
  // -5 clamps to 0. The test expects no signal, so the level already equals 0 and an unchanged
  // value emits nothing.
  EXPECT_TRUE(changed.isEmpty());
  bar.setLevel(500);
  EXPECT_EQ(bar.level(), 200);
  bar.setLevel(9999);
  // 9999 clamps to the same 200 as 500, so only one levelChanged is expected in all.
  EXPECT_EQ(changed.count(), 1);
  bar.setStartLevel(300);
  EXPECT_EQ(bar.startLevel(), 200);
  // A new maximum below the level pulls the level down with it.
  bar.setMaximum(100);
  EXPECT_EQ(bar.level(), 100);
}

TEST(LevelBar, LightsSegmentsUpToTheLevelAndMarksTheThresholds) {
  LevelBar bar(Qt::Horizontal);
  bar.resize(162, 10);
  bar.setLevel(0);
  EXPECT_EQ(CountPixels(Render(bar), bar.rect(), IsBright), 0);

  bar.setLevel(100);
  // Level 100 of maximum 200 lights half the segments.
  EXPECT_EQ(bar.litSegments(), bar.segmentCount() / 2);
  const QImage half = Render(bar);
  const int middle = bar.pixelFromLevel(100);
  // The gaps between segments stay dark, so only more than half of the strip left of the middle
  // pixel is required to be bright. The strips skip the outer rows and a pixel or two around the
  // middle.
  EXPECT_GT(CountPixels(half, QRect(0, 2, middle - 1, 6), IsBright), (middle - 1) * 6 / 2);
  EXPECT_EQ(CountPixels(half, QRect(middle + 2, 2, 162, 6), IsBright), 0);

  bar.setLevel(0);
  bar.setStartLevel(150);
  bar.setEndLevel(40);
  const QImage marks = Render(bar);
  // A marker counts as drawn when more than 5 of the column's 10 pixels are bright. The column at
  // level 100 lies between the two markers and must not count.
  const auto column_has = [&](int x) { return CountPixels(marks, QRect(x, 0, 1, 10), IsBright) > 5; };
  EXPECT_TRUE(column_has(bar.pixelFromLevel(150)));
  EXPECT_TRUE(column_has(bar.pixelFromLevel(40)));
  EXPECT_FALSE(column_has(bar.pixelFromLevel(100)));
}

TEST(LevelBar, VerticalBarFillsFromTheBottom) {
  LevelBar bar(Qt::Vertical);
  bar.resize(10, 82);
  bar.setLevel(50);
  const QImage image = Render(bar);
  // Level 50 of 200 fills about a quarter of 82 pixels from the bottom, so the lowest 20 rows show
  // light and the top 50 rows stay dark.
  EXPECT_GT(CountPixels(image, QRect(0, 62, 10, 20), IsBright), 0);
  EXPECT_EQ(CountPixels(image, QRect(0, 0, 10, 50), IsBright), 0);
}

TEST(LevelScale, KeepsItsSensitivityAndSpacesTheTicks) {
  LevelScale scale(Qt::Vertical);
  scale.resize(20, 82);
  QSignalSpy changed(&scale, &LevelScale::sensitivityChanged);
  scale.setSensitivity(-100);
  // Sensitivity is kept between -90 and -9. Each of the three calls changes the value (-90, -9,
  // -50), hence three signals.
  EXPECT_EQ(scale.sensitivity(), -90);
  scale.setSensitivity(-3);
  EXPECT_EQ(scale.sensitivity(), -9);
  scale.setSensitivity(-50);
  EXPECT_EQ(changed.count(), 3);
  // The eleven ticks run from the sensitivity to 0 in equal steps, 5 dB each at -50.
  EXPECT_EQ(scale.tickValue(0), -50);
  EXPECT_EQ(scale.tickValue(5), -25);
  EXPECT_EQ(scale.tickValue(10), 0);
  EXPECT_GT(scale.tickPixel(0), scale.tickPixel(10));  // 0 dB at the top
  const QImage image = Render(scale);
  for (int i = 0; i < scale.tickCount(); ++i)
    EXPECT_GT(CountPixels(image, QRect(17, scale.tickPixel(i), 3, 1), [](QColor c) { return c.value() > 200; }), 0)
        << "tick " << i;
}

// --- spectrum --------------------------------------------------------------------------------

TEST(BandDisplay, GathersBandsIntoBarsOnTheDecibelScale) {
  BandDisplay spectrum;
  spectrum.setBarCount(16);
  spectrum.setSensitivity(-40);
  std::vector<int> bands(512, 0);
  // 512 bands over 16 bars gives 32 bands per bar, so bands 0 to 31 fill bar 0.
  for (int i = 0; i < 32; ++i) bands[i] = 32768;  // the first bar's bands at full scale
  // Band 40 falls in bar 1 (bands 32 to 63). 3277 is a tenth of full scale, -20 dB, which is
  // halfway down a 40 dB range, so the bar is expected at 0.5.
  bands[40] = 3277;                               // -20 dB in the second bar
  // Band 511 lies in bar 15 and is over full scale; its bar is expected at exactly 1.0.
  bands[511] = 99999;                             // over full scale in the last
  // Band 300 falls in bar 9 (bands 288 to 319); its negative value is expected to give a height of
  // 0.
  bands[300] = -7;                                // below zero
  spectrum.setBands(bands);
  EXPECT_DOUBLE_EQ(spectrum.barHeight(0), 1.0);
  EXPECT_NEAR(spectrum.barHeight(1), 0.5, 0.01);
  EXPECT_DOUBLE_EQ(spectrum.barHeight(15), 1.0);
  EXPECT_DOUBLE_EQ(spectrum.barHeight(9), 0.0);
  EXPECT_DOUBLE_EQ(spectrum.barHeight(5), 0.0);

  // Peaks fall back slowly when the sound stops; clear() drops them.
  spectrum.setBands(std::vector<int>(512, 0));
  EXPECT_DOUBLE_EQ(spectrum.barHeight(0), 0.0);
  // After silence the bar drops to 0 at once, while the peak has only begun to fall from 1.0.
  EXPECT_GT(spectrum.peakHeight(0), 0.9);
  EXPECT_LT(spectrum.peakHeight(0), 1.0);
  spectrum.clear();
  EXPECT_DOUBLE_EQ(spectrum.peakHeight(0), 0.0);
}

TEST(BandDisplay, DrawsBarsWhereTheSoundIs) {
  BandDisplay spectrum;
  spectrum.resize(160, 80);
  spectrum.setBarCount(8);
  std::vector<int> bands(64, 0);
  // 64 bands over 8 bars puts bands 0 to 7 in bar 0. The bright pixels must exceed 60 rows of its
  // width, out of 80.
  for (int i = 0; i < 8; ++i) bands[i] = 32768;  // bar 0 only
  spectrum.setBands(bands);
  const QImage image = Render(spectrum);
  EXPECT_GT(CountPixels(image, spectrum.barRect(0), IsBright), spectrum.barRect(0).width() * 60);
  // From bar 1's left edge to the right, nothing may be lit, and a silent bar's rect has height 0.
  EXPECT_EQ(CountPixels(image, QRect(spectrum.barRect(1).left(), 0, 160, 80), IsBright), 0);
  EXPECT_EQ(spectrum.barRect(3).height(), 0);
}

// --- recording indicator ----------------------------------------------------------------------

TEST(RecordingIndicator, BlinksWhileAskedAndStaysDarkAfter) {
  RecordingIndicator lamp;
  lamp.resize(30, 14);
  // A new lamp draws no red.
  EXPECT_EQ(CountPixels(Render(lamp), lamp.rect(), IsRed), 0);
  QSignalSpy lit(&lamp, &RecordingIndicator::litChanged);
  lamp.setBlinkInterval(20);
  // Turning blinking on lights the lamp at once. At a 20 ms interval, four litChanged signals
  // should come well within the 2 s wait.
  lamp.setBlinking(true);
  EXPECT_TRUE(lamp.isLit());
  EXPECT_GT(CountPixels(Render(lamp), lamp.rect(), IsRed), 10);
  ASSERT_TRUE(QTest::qWaitFor([&] { return lit.count() >= 4; }, 2000));
  lamp.setBlinking(false);
  EXPECT_FALSE(lamp.isLit());
  // After stopping, 80 ms spans four intervals without a further litChanged, and the lamp stays
  // dark.
  const int after_stop = lit.count();
  QTest::qWait(80);
  EXPECT_EQ(lit.count(), after_stop);
  EXPECT_FALSE(lamp.isLit());
}

TEST(RecordingIndicator, IsAButton) {
  RecordingIndicator lamp;
  lamp.resize(30, 14);
  lamp.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&lamp));
  QSignalSpy clicked(&lamp, &QAbstractButton::clicked);
  QTest::mouseClick(&lamp, Qt::LeftButton);
  EXPECT_EQ(clicked.count(), 1);
  // toggleLit turns the lamp on when it is dark.
  lamp.toggleLit();
  EXPECT_TRUE(lamp.isLit());
}

}  // namespace
