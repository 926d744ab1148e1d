/*
 * Paints each cell itself. A selected cell or any cell of the current row gets the colours given
 * at construction, and the rest get white with black text. The base delegate then draws the
 * content over that fill.
 */
#include "items/row_highlight_delegate.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QPainter>

RowHighlightDelegate::RowHighlightDelegate(QColor current_background, QColor current_text, QObject* parent)
    : QStyledItemDelegate(parent), background_(current_background), text_(current_text) {}

void RowHighlightDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
  QStyleOptionViewItem opt(option);
  initStyleOption(&opt, index);
  bool current = opt.state & QStyle::State_Selected;
  if (auto* view = qobject_cast<const QAbstractItemView*>(opt.widget))
    if (view->selectionModel()) current = current || view->selectionModel()->currentIndex().row() == index.row();
  const QColor back = current ? background_ : QColor(Qt::white);
  const QColor fore = current ? text_ : QColor(Qt::black);
  painter->fillRect(opt.rect, back);
  // Drawn the standard way on top, with the selection colours replaced by ours.
  opt.state &= ~QStyle::State_Selected;
  // With both flags cleared, the style paints neither its own selection colour nor a focus frame
  // over the fill.
  opt.state &= ~QStyle::State_HasFocus;
  opt.backgroundBrush = back;
  opt.palette.setColor(QPalette::Text, fore);
  opt.palette.setColor(QPalette::WindowText, fore);
  QStyledItemDelegate::paint(painter, opt, index);
}
