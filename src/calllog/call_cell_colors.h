#pragma once
// Cell colours of the call grids (the recent list and the history browser): by the column's field
// and, for INOUT, by the call's direction; the current row overrides both.

#include <QColor>
#include <QString>

#include <string>

struct CallCellColor {
  QColor background;
  QColor text;
};

CallCellColor CallCellColors(const std::string& field, const QString& text, bool current_row);
