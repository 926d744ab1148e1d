#pragma once
// Where the frameless main window goes: its two sizes, its place at the bottom right of the work
// area, and how far a drag may take it. Pure arithmetic, so it is tested without a screen.

#include <QPoint>
#include <QRect>

namespace window_geometry {

inline constexpr int kFullHeight = 600;
inline constexpr int kBaseHeight = 188;
inline constexpr int kRecorderWidth = 410;  // width of the recorder area, mmpMain

// Top-left for a window of `height` after a size change. `place` puts it at the bottom-right
// corner of the work area, 4 pixels in; in any case a window that would reach below the work
// area moves up so its bottom is 4 pixels above the work area's bottom.
QPoint PlaceForSize(const QRect& work_area, QPoint top_left, int height, bool place);

// The window's new top-left when the mouse, pressed at `origin` (in the dragged panel's
// coordinates), is now at `pos` (same coordinates). Left and top move independently and only
// within the limits, so the window slides along an edge.
QPoint DragTo(const QRect& work_area, QPoint top_left, QPoint origin, QPoint pos);

}  // namespace window_geometry
