#pragma once
// Pixels of a painted widget, for checks that something is drawn where it belongs.

#include <QColor>
#include <QImage>
#include <QRect>
#include <QWidget>

#include <functional>

inline QImage Render(QWidget& widget) { return widget.grab().toImage().convertToFormat(QImage::Format_RGB32); }

inline int CountPixels(const QImage& image, const QRect& area, const std::function<bool(QColor)>& match) {
  int n = 0;
  const QRect r = area.intersected(image.rect());
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (match(image.pixelColor(x, y))) ++n;
  return n;
}

inline bool Near(const QColor& a, const QColor& b, int tolerance = 40) {
  return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue()) <= tolerance;
}

// Bright and saturated: a lit LED or a red glyph, not a dim segment or the background.
inline bool IsBright(const QColor& c) { return c.value() > 180 && c.saturation() > 120; }
inline bool IsRed(const QColor& c) { return c.red() > 180 && c.green() < 90 && c.blue() < 90; }
