#pragma once
// Grid cells drawn white with black text, and the cells of the current row in the given colours,
// whether or not the grid has the focus.
//
//   view->setItemDelegate(new RowHighlightDelegate(QColor(226, 239, 209), Qt::black, view));

#include <QColor>
#include <QStyledItemDelegate>

class RowHighlightDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  RowHighlightDelegate(QColor current_background, QColor current_text, QObject* parent = nullptr);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  QColor background_;
  QColor text_;
};
