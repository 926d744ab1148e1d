#pragma once
// Cell colours of the recent call list, by column and by the call's direction.

#include <QColor>
#include <QString>

#include <string>

struct CellColors {
  QColor background;
  QColor text;
};

CellColors RecentListCellColors(const std::string& field, const QString& text, bool current_row);
