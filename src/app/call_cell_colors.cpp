/*
 * Picks the colours of one recent-list cell. The current row overrides everything; otherwise the
 * column name picks a tint. The direction column colours only its two known texts, and anything
 * else stays black on white.
 */
#include "app/call_cell_colors.h"

CellColors RecentListCellColors(const std::string& field, const QString& text, bool current_row) {
  if (current_row) return {QColor(0xB1, 0xCB, 0xD6), Qt::white};
  CellColors c{Qt::white, Qt::black};
  if (field == "TELNO") {
    c.background = QColor(0xDF, 0xF1, 0xFB);
  } else if (field == "RECFILE") {
    c.background = QColor(0xFE, 0xF5, 0xEF);
  } else if (field == "STIME") {
    c.text = Qt::blue;
  } else if (field == "INOUT") {
    if (text == QStringLiteral("수신")) {
      c = {QColor(0x64, 0xC2, 0xF0), Qt::white};
    } else if (text == QStringLiteral("발신")) {
      c = {QColor(0xFC, 0xBF, 0x32), Qt::white};
    }
  }
  return c;
}
