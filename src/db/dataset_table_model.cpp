/*
 * Adapts a db::DataSet to QAbstractTableModel. The constructor subscribes to the dataset's signals
 * and turns each into the matching Qt insert, remove, change or reset notification, so rows_
 * follows the number of rows the dataset has fetched. Rebuild recomputes columns_, the dataset
 * field index behind each model column, from either the visible fields or the names given to
 * SetColumns, and runs again on open and close. data and headerData map a column to a field
 * through FieldIndexOfColumn. fetchMore asks the dataset for another block and leaves the row
 * insertion to the rowsFetched handler.
 */
#include "db/dataset_table_model.h"

#include "config/cp949.h"

DataSetTableModel::DataSetTableModel(db::DataSet& dataset, QObject* parent)
    : QAbstractTableModel(parent), dataset_(dataset) {
  connect(&dataset_, &db::DataSet::opened, this, [this] { Rebuild(); });
  connect(&dataset_, &db::DataSet::closed, this, [this] { Rebuild(); });
  // Rows the dataset fetched by itself (Next, Locate, MoveTo) become visible at once.
  connect(&dataset_, &db::DataSet::rowsFetched, this, [this](int, int last) {
    // Only rows past the current count are announced. A fetch ending at or below rows_ (for
    // example last = 9 with rows_ = 10) inserts nothing, so no row is counted twice.
    if (last >= rows_) {
      beginInsertRows(QModelIndex(), rows_, last);
      rows_ = last + 1;
      endInsertRows();
    }
  });
  // Each dataset insert adds exactly one row at its own position, and the view's later rows shift
  // down by one.
  connect(&dataset_, &db::DataSet::rowInserted, this, [this](int row) {
    beginInsertRows(QModelIndex(), row, row);
    ++rows_;
    endInsertRows();
  });
  connect(&dataset_, &db::DataSet::rowRemoved, this, [this](int row) {
    // A row the view was never told about (row >= rows_) must not reach beginRemoveRows, because
    // it would be out of the view's range.
    if (row >= rows_) return;
    beginRemoveRows(QModelIndex(), row, row);
    --rows_;
    endRemoveRows();
  });
  connect(&dataset_, &db::DataSet::rowChanged, this, [this](int row) {
    // With no columns, columnCount() - 1 is -1 and the end index would be invalid, so the change
    // is only emitted when a column exists.
    if (row < rows_ && !columns_.empty()) emit dataChanged(index(row, 0), index(row, columnCount() - 1));
  });
  connect(&dataset_, &db::DataSet::currentRowChanged, this, &DataSetTableModel::currentRowChanged);
  Rebuild();
}

void DataSetTableModel::SetColumns(const std::vector<std::string>& field_names) {
  requested_ = field_names;
  Rebuild();
}

void DataSetTableModel::Rebuild() {
  // The reset wraps both lists so attached views drop every cached index. An inactive dataset
  // leaves the model with no rows and no columns.
  beginResetModel();
  columns_.clear();
  rows_ = 0;
  if (dataset_.Active()) {
    if (requested_.empty()) {
      for (int i = 0; i < dataset_.FieldCount(); ++i)
        if (dataset_.FieldAt(i).Visible()) columns_.push_back(i);
    } else {
      // Requested names the dataset does not know are skipped, so there can be fewer columns than
      // names.
      for (const std::string& name : requested_)
        if (db::Field* f = dataset_.FindField(name)) columns_.push_back(f->Index());
    }
    // Only rows already fetched are counted. The rest arrive through fetchMore and the rowsFetched
    // handler.
    rows_ = dataset_.FetchedCount();
  }
  endResetModel();
}

int DataSetTableModel::FieldIndexOfColumn(int column) const {
  return column >= 0 && column < static_cast<int>(columns_.size()) ? columns_[static_cast<std::size_t>(column)] : -1;
}

int DataSetTableModel::ColumnOfField(std::string_view field_name) const {
  if (!dataset_.Active()) return -1;
  db::Field* f = dataset_.FindField(field_name);
  if (!f) return -1;
  for (std::size_t i = 0; i < columns_.size(); ++i)
    if (columns_[i] == f->Index()) return static_cast<int>(i);
  return -1;
}

bool DataSetTableModel::MakeCurrent(int row) {
  if (!dataset_.Active()) return false;
  return dataset_.MoveTo(row);
}

int DataSetTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int DataSetTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant DataSetTableModel::data(const QModelIndex& index, int role) const {
  // Only the display and edit roles carry values. Every other role, and any row past rows_, gets
  // an invalid QVariant.
  if (!index.isValid() || index.row() >= rows_ || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
  const int field = FieldIndexOfColumn(index.column());
  if (field < 0) return {};
  const db::Value value = dataset_.RowValue(index.row(), field);
  switch (value.kind()) {
    // A null cell shows as an empty string rather than as an invalid variant.
    case db::Value::Kind::Null: return QString();
    case db::Value::Kind::Integer: return QVariant::fromValue<qlonglong>(value.AsInteger());
    case db::Value::Kind::Float: return value.AsFloat();
    case db::Value::Kind::Text: return cp949::ToQString(value.AsString());
  }
  return {};
}

QVariant DataSetTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  // Row headers are one-based, so row 0 is titled 1.
  if (orientation == Qt::Vertical) return section + 1;
  const int field = FieldIndexOfColumn(section);
  if (field < 0) return {};
  const db::Field& f = dataset_.FieldAt(field);
  // An empty DisplayLabel falls back to the field's own name.
  return f.DisplayLabel().isEmpty() ? QString::fromStdString(f.Name()) : f.DisplayLabel();
}

bool DataSetTableModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role) {
  if (orientation != Qt::Horizontal || (role != Qt::EditRole && role != Qt::DisplayRole)) return false;
  const int field = FieldIndexOfColumn(section);
  if (field < 0) return false;
  dataset_.FieldAt(field).SetDisplayLabel(value.toString());
  emit headerDataChanged(orientation, section, section);
  return true;
}

bool DataSetTableModel::canFetchMore(const QModelIndex& parent) const {
  // The view keeps calling fetchMore while the dataset is open and still has unread rows.
  return !parent.isValid() && dataset_.Active() && !dataset_.AllFetched();
}

void DataSetTableModel::fetchMore(const QModelIndex& parent) {
  if (parent.isValid()) return;
  dataset_.FetchMore(fetch_block_);  // rowsFetched inserts the rows
}
