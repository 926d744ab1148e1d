/*
 * Decides which list columns are exported and builds a column from a dataset field found by name.
 */
#include "export/export_columns.h"

#include "config/cp949.h"

bool IsExportedColumn(const ExportColumn& column) {
  if (column.field_name.empty() || column.field_index < 0) return false;
  if (!column.calculated) return true;
  using Type = db::Field::Type;
  // So a calculated Blob column is dropped while a stored one is kept.
  return column.type == Type::Text || column.type == Type::Integer || column.type == Type::Float;
}

ExportColumn ColumnOfField(db::DataSet& data, const std::string& field_name, const QString& caption) {
  const db::Field& field = data.FieldByName(field_name);
  ExportColumn column;
  column.field_name = field.Name();
  QString heading = caption;
  if (heading.isEmpty()) heading = field.DisplayLabel();
  // The name is CP949, so it goes through ToQString before the whole heading is converted back to
  // bytes.
  if (heading.isEmpty()) heading = cp949::ToQString(field.Name());
  column.caption = cp949::FromQStringLossy(heading);
  column.field_index = field.Index();
  column.type = field.type();
  column.calculated = field.IsCalculated();
  return column;
}
