/*
 * Painting helpers shared by the skin widgets. Unlit makes a faint copy of a colour for dark LED
 * parts. DrawBevel paints a gradient face with a one-pixel raised or sunken edge. DrawGlyph draws
 * small vector icons centred in a rectangle. DrawBevel and DrawGlyph save and restore the painter,
 * so the caller's pen, brush and render hints are unchanged afterwards.
 */
#include "skin/skin_paint.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace skin {

QColor Unlit(const QColor& lit) {
  QColor c = lit;
  // Keeps the hue at 14% opacity, so it shows dimly over whatever lies below.
  c.setAlphaF(0.14);
  return c;
}

void DrawBevel(QPainter& painter, const QRectF& rect, bool sunken, const QColor& face) {
  painter.save();
  QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
  // A raised face runs from light at the top to dark at the bottom; a sunken face starts dark at
  // the top instead.
  gradient.setColorAt(0, sunken ? face.darker(130) : face.lighter(125));
  gradient.setColorAt(1, sunken ? face.darker(105) : face.darker(120));
  painter.setPen(Qt::NoPen);
  painter.setBrush(gradient);
  painter.drawRect(rect);
  // A half-pixel inset puts the 1-pixel edge lines on pixel centres.
  const QRectF edge = rect.adjusted(0.5, 0.5, -0.5, -0.5);
  // Sunken swaps the light and dark edges, so the light falls on the bottom and right.
  const QColor light = sunken ? kFaceDark : kFaceLight.lighter(120);
  const QColor dark = sunken ? kFaceLight : kFaceDark;
  painter.setPen(QPen(light, 1));
  painter.drawLine(edge.topLeft(), edge.topRight());
  painter.drawLine(edge.topLeft(), edge.bottomLeft());
  painter.setPen(QPen(dark, 1));
  painter.drawLine(edge.bottomLeft(), edge.bottomRight());
  painter.drawLine(edge.topRight(), edge.bottomRight());
  painter.restore();
}

namespace {

QPainterPath CogPath(const QPointF& c, qreal r) {
  QPainterPath path;
  constexpr int kTeeth = 8;
  // There are 16 steps of pi/8 around the circle: even steps at full radius form the teeth, odd
  // steps at 0.72 r form the gaps. Each step adds two points 0.18 rad apart, which flattens the
  // tooth tops.
  for (int i = 0; i < kTeeth * 2; ++i) {
    const qreal angle = M_PI * i / kTeeth;
    const qreal radius = (i % 2 == 0) ? r : r * 0.72;
    const QPointF a = c + QPointF(radius * qCos(angle - 0.18), radius * qSin(angle - 0.18));
    const QPointF b = c + QPointF(radius * qCos(angle + 0.18), radius * qSin(angle + 0.18));
    if (i == 0)
      path.moveTo(a);
    else
      path.lineTo(a);
    path.lineTo(b);
  }
  path.closeSubpath();
  // Under the odd-even fill rule the inner circle of 0.3 r is left as a hole.
  path.addEllipse(c, r * 0.3, r * 0.3);
  path.setFillRule(Qt::OddEvenFill);
  return path;
}

}  // namespace

void DrawGlyph(QPainter& painter, const QRectF& rect, Glyph glyph, const QColor& color) {
  if (glyph == Glyph::None) return;
  // The icon takes a square of 62% of the rectangle's smaller side, at least 2 pixels.
  const qreal side = qMax<qreal>(2, qMin(rect.width(), rect.height()) * 0.62);
  const QRectF box(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
  const QPointF c = box.center();
  // The stroke width is a seventh of the side, at least 1.2.
  const qreal stroke = qMax<qreal>(1.2, side / 7);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  switch (glyph) {
    case Glyph::None:
      break;
    case Glyph::Record:
      // Record is always red, except when the caller passes the disabled glyph colour.
      painter.setBrush(color == kGlyphDisabled ? color : kRecordRed);
      painter.drawEllipse(c, side * 0.45, side * 0.45);
      break;
    case Glyph::Stop:
      painter.drawRect(box.adjusted(side * 0.1, side * 0.1, -side * 0.1, -side * 0.1));
      break;
    case Glyph::Pause:
      painter.drawRect(QRectF(box.left() + side * 0.12, box.top() + side * 0.05, side * 0.28, side * 0.9));
      painter.drawRect(QRectF(box.right() - side * 0.4, box.top() + side * 0.05, side * 0.28, side * 0.9));
      break;
    case Glyph::Play: {
      const QPointF points[] = {{box.left() + side * 0.12, box.top()},
                                {box.right(), c.y()},
                                {box.left() + side * 0.12, box.bottom()}};
      painter.drawPolygon(points, 3);
      break;
    }
    case Glyph::Minimize:
      // A bar 1.5 strokes thick along the bottom of the box.
      painter.drawRect(QRectF(box.left(), box.bottom() - stroke * 1.5, side, stroke * 1.5));
      break;
    case Glyph::Close:
      painter.setPen(QPen(color, stroke * 1.3, Qt::SolidLine, Qt::RoundCap));
      painter.drawLine(box.topLeft(), box.bottomRight());
      painter.drawLine(box.topRight(), box.bottomLeft());
      break;
    case Glyph::List:
      for (int i = 0; i < 3; ++i)
        painter.drawRect(QRectF(box.left(), box.top() + side * (0.1 + 0.33 * i), side, stroke));
      break;
    case Glyph::Chart:
      for (int i = 0; i < 3; ++i) {
        const double height = side * (0.35 + 0.3 * i);
        painter.drawRect(QRectF(box.left() + side * (0.05 + 0.33 * i), box.top() + side - height, side * 0.24, height));
      }
      break;
    case Glyph::People:
      painter.drawEllipse(QPointF(c.x(), box.top() + side * 0.28), side * 0.22, side * 0.22);
      // Qt measures angles in sixteenths of a degree, so this is the upper half of a circle, drawn
      // as shoulders below the head.
      painter.drawChord(QRectF(box.left() + side * 0.08, box.top() + side * 0.56, side * 0.84, side * 0.84), 0,
                        180 * 16);
      break;
    case Glyph::Settings:
      painter.drawPath(CogPath(c, side * 0.5));
      break;
    case Glyph::Home: {
      const QPointF roof[] = {{c.x(), box.top()}, {box.right(), c.y()}, {box.left(), c.y()}};
      painter.drawPolygon(roof, 3);
      painter.drawRect(QRectF(box.left() + side * 0.18, c.y(), side * 0.64, side * 0.5));
      break;
    }
    case Glyph::Info:
      painter.setPen(QPen(color, stroke));
      painter.setBrush(Qt::NoBrush);
      painter.drawEllipse(c, side * 0.46, side * 0.46);
      painter.setPen(Qt::NoPen);
      painter.setBrush(color);
      // The dot and the stem of the "i" are filled again after the outlined ring.
      painter.drawEllipse(QPointF(c.x(), box.top() + side * 0.27), stroke * 0.6, stroke * 0.6);
      painter.drawRect(QRectF(c.x() - stroke / 2, c.y() - side * 0.08, stroke, side * 0.36));
      break;
  }
  painter.restore();
}

}  // namespace skin
