/*
 * Gives a cell's background and text colour. The current row is always white on grey-blue;
 * otherwise the field name picks a tint, and INOUT cells turn blue or amber from their text.
 */
#include "calllog/call_cell_colors.h"

CallCellColor CallCellColors(const std::string& field, const QString& text, bool current_row) {
  if (current_row) return {QColor(177, 203, 214), Qt::white};
  CallCellColor c{Qt::white, Qt::black};
  if (field == "TELNO") {
    c.background = QColor(223, 241, 251);
  } else if (field == "RECFILE") {
    c.background = QColor(254, 245, 239);
  } else if (field == "STIME") {
    c.text = Qt::blue;
  } else if (field == "VIEWTIMES") {
    c.text = Qt::red;
  } else if (field == "INOUT") {
    // Any other INOUT text keeps white on black.
    if (text == QStringLiteral("수신"))
      c = {QColor(100, 194, 240), Qt::white};
    else if (text == QStringLiteral("발신"))
      c = {QColor(252, 191, 50), Qt::white};
  }
  return c;
}
