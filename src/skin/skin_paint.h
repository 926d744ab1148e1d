#pragma once
// The look shared by the painted controls: one palette and the drawing of bevels and glyphs, so
// every control of the skin is drawn from the same few colours.

#include <QColor>
#include <QRectF>

class QPainter;

namespace skin {

// Colours of the skin: a dark blue-grey face with light bevels, and LED colours on black.
inline const QColor kFace{0x3A, 0x44, 0x52};
inline const QColor kFaceLight{0x5C, 0x6A, 0x7E};
inline const QColor kFaceDark{0x1E, 0x24, 0x2C};
inline const QColor kGlyph{0xE8, 0xEE, 0xF4};
inline const QColor kGlyphDisabled{0x7A, 0x84, 0x90};
inline const QColor kRecordRed{0xE8, 0x20, 0x20};
inline const QColor kLedBackground{0x08, 0x0C, 0x08};
inline const QColor kLedGreen{0x30, 0xFF, 0x40};
inline const QColor kLedYellow{0xFF, 0xE0, 0x30};
inline const QColor kLedRed{0xFF, 0x30, 0x30};
inline const QColor kTrack{0x10, 0x14, 0x1A};
inline const QColor kTrackFill{0x40, 0xA0, 0xFF};
// Threshold marks on the level bar: where a take starts, and where it ends.
inline const QColor kStartMark{0xFF, 0x60, 0xFF};
inline const QColor kEndMark{0x40, 0xC0, 0xFF};

// An unlit LED segment: the lit colour, faint on the black background.
QColor Unlit(const QColor& lit);

// A raised (or, pressed, sunken) face with a one-pixel bevel and a soft vertical gradient.
void DrawBevel(QPainter& painter, const QRectF& rect, bool sunken, const QColor& face = kFace);

enum class Glyph {
  None,
  Record,    // filled circle, red
  Stop,      // filled square
  Pause,     // two bars
  Play,      // triangle pointing right
  Minimize,  // bar at the bottom
  Close,     // diagonal cross
  List,      // three lines
  People,    // head and shoulders
  Settings,  // cog
  Home,      // house
  Info,      // "i" in a circle
  Chart,     // three bars rising
};

// Draws `glyph` centred in `rect`, as large as fits with a small margin. Record keeps its red
// unless `color` is the disabled colour.
void DrawGlyph(QPainter& painter, const QRectF& rect, Glyph glyph, const QColor& color);

}  // namespace skin
