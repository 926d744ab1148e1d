#pragma once
// A push or toggle button in the look of the skin: a bevelled face, sunken while pressed or
// checked, with a glyph drawn by code and/or a short text.

#include "skin/skin_paint.h"

#include <QAbstractButton>

class SkinButton : public QAbstractButton {
  Q_OBJECT

 public:
  explicit SkinButton(QWidget* parent = nullptr);
  SkinButton(skin::Glyph glyph, QWidget* parent = nullptr);

  void setGlyph(skin::Glyph glyph);
  skin::Glyph glyph() const { return glyph_; }
  // The face colour; the glyph and text stay light on it.
  void setFaceColor(const QColor& color);
  QColor faceColor() const { return face_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  skin::Glyph glyph_ = skin::Glyph::None;
  QColor face_ = skin::kFace;
  bool hovered_ = false;
};
