#include "app/window_geometry.h"

#include <gtest/gtest.h>

namespace {

using namespace window_geometry;

TEST(WindowGeometry, PlacesAtTheBottomRightAndKeepsTheTopWhenShrinking) {
  const QRect work(0, 0, 1280, 984);
  const QPoint full = PlaceForSize(work, {}, kFullHeight, true);
  EXPECT_EQ(full, QPoint(1280 - 410 - 4, 984 - 600 - 4));
  // Base size keeps the top.
  EXPECT_EQ(PlaceForSize(work, full, kBaseHeight, false), full);
}

TEST(WindowGeometry, GrowingOnAShortWorkAreaMovesTheWindowUp) {
  const QRect work(0, 0, 1024, 700);
  const QPoint base(500, 400);  // 400 + 600 > 700
  EXPECT_EQ(PlaceForSize(work, base, kFullHeight, false), QPoint(500, 700 - 600 - 4));
  // A work area that does not start at 0,0 (a panel at the top).
  const QRect shifted(0, 30, 1024, 670);
  EXPECT_EQ(PlaceForSize(shifted, {0, 0}, kFullHeight, true), QPoint(1024 - 414, 30 + 670 - 604));
}

TEST(WindowGeometry, DragStopsAtTheLimitsOnEachAxisAlone) {
  const QRect work(0, 0, 1280, 984);
  const QPoint at(100, 100);
  const QPoint origin(10, 10);
  EXPECT_EQ(DragTo(work, at, origin, {60, 40}), QPoint(150, 130));
  // Far left: left would be 100 - 600 = -500 < -405: stays; the top still moves.
  EXPECT_EQ(DragTo(work, at, origin, {-590, 20}), QPoint(100, 110));
  EXPECT_EQ(DragTo(work, at, origin, {-494, 10}), QPoint(-404, 100));  // just inside
  EXPECT_EQ(DragTo(work, at, origin, {-495, 10}), QPoint(100, 100));   // -405 is not greater than -405
  // Up: the top must stay greater than 5.
  EXPECT_EQ(DragTo(work, at, origin, {10, -84}), QPoint(100, 6));
  EXPECT_EQ(DragTo(work, at, origin, {10, -85}), QPoint(100, 100));
  // Right and bottom edges.
  EXPECT_EQ(DragTo(work, at, origin, {1184, 10}), QPoint(1274, 100));
  EXPECT_EQ(DragTo(work, at, origin, {1185, 10}), QPoint(100, 100));
}

}  // namespace
