/*
 * Fills the whole panel with a raised bevel in a darker face, painting every pixel itself.
 */
#include "skin/skin_panel.h"

#include "skin/skin_paint.h"

#include <QPainter>

SkinPanel::SkinPanel(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void SkinPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  skin::DrawBevel(painter, rect(), false, skin::kFace.darker(115));
}
