#pragma once
// A read-only Qt table model over a bidirectional db::DataSet, for QTableView grids. Rows are
// fetched as the view asks (canFetchMore / fetchMore), so a search of a million rows opens at
// once; texts are CP949 in the dataset and QString here. The model follows the dataset (open,
// close, inserted, deleted, posted, refreshed rows); the current row is the dataset's cursor.
//
//   DataSetTableModel model(ds);  view->setModel(&model);
//   model.SetColumns({"STIME", "TELNO", "NAME"});   // optional: which fields, in which order
//   connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged,
//           [&](const QModelIndex& i) { model.MakeCurrent(i.row()); });
//
// Column titles are the fields' DisplayLabel (or names); setHeaderData changes them too.
// The dataset must outlive the model.

#include "db/dataset.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <string>
#include <vector>

class DataSetTableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit DataSetTableModel(db::DataSet& dataset, QObject* parent = nullptr);

  db::DataSet& dataset() const { return dataset_; }

  // The fields shown, by name; empty shows every visible field in dataset order.
  void SetColumns(const std::vector<std::string>& field_names);
  // The dataset field shown in a model column, or -1.
  int FieldIndexOfColumn(int column) const;
  int ColumnOfField(std::string_view field_name) const;

  // Rows fetched per fetchMore.
  void SetFetchBlock(int rows) { fetch_block_ = rows > 0 ? rows : 1; }

  // Moves the dataset to the row (fetching up to it); false when there is no such row.
  bool MakeCurrent(int row);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                     int role = Qt::EditRole) override;
  bool canFetchMore(const QModelIndex& parent = QModelIndex()) const override;
  void fetchMore(const QModelIndex& parent = QModelIndex()) override;

 signals:
  // The dataset's cursor moved to this row (after a locate, a post, a reopen...).
  void currentRowChanged(int row);

 private:
  void Rebuild();

  db::DataSet& dataset_;
  std::vector<std::string> requested_;
  std::vector<int> columns_;  // dataset field index per model column
  int rows_ = 0;              // rows known to the view
  int fetch_block_ = 256;
};
