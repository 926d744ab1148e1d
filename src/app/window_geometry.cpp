#include "app/window_geometry.h"

namespace window_geometry {

// The work area's position is added to the arithmetic, which is written for a work area at 0,0.
QPoint PlaceForSize(const QRect& work_area, QPoint top_left, int height, bool place) {
  QPoint p = top_left - work_area.topLeft();
  if (place) {
    p.setX(work_area.width() - kRecorderWidth - 4);
    p.setY(work_area.height() - height - 4);
  }
  if (work_area.height() < p.y() + height) p.setY(work_area.height() - height - 4);
  return p + work_area.topLeft();
}

QPoint DragTo(const QRect& work_area, QPoint top_left, QPoint origin, QPoint pos) {
  QPoint p = top_left - work_area.topLeft();
  const int left = p.x() + pos.x() - origin.x();
  if (left > 5 - kRecorderWidth && left < work_area.width() - 5) p.setX(left);
  const int top = p.y() + pos.y() - origin.y();
  if (top > 5 && top < work_area.height() - 5) p.setY(top);
  return p + work_area.topLeft();
}

}  // namespace window_geometry
