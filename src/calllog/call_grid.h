#pragma once
// What the call grids share: a column list (field, design title, width, alignment) applied to a
// QTableView over a DataSetTableModel, and the delegate that paints each cell in its colours.

#include "db/dataset_table_model.h"

#include <QStringList>
#include <QStyledItemDelegate>

#include <string>
#include <vector>

class QTableView;
struct AppSettings;

struct CallGridColumn {
  std::string field;
  QString title;
  int width = 0;  // 0: the grid's default
  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

// The grid's model: the dataset's rows with titles of its own, which may be empty (an empty free
// field title shows as an empty column title, not as the field's name).
class CallGridModel : public DataSetTableModel {
 public:
  using DataSetTableModel::DataSetTableModel;
  void SetTitles(const QStringList& titles);
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 private:
  QStringList titles_;
};

class CallCellDelegate : public QStyledItemDelegate {
 public:
  CallCellDelegate(DataSetTableModel* model, std::vector<CallGridColumn> columns, QObject* parent);

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

 private:
  DataSetTableModel* model_;
  std::vector<CallGridColumn> columns_;
};

// Sets the view up as a call grid: whole-row single selection, no editing, centred titles,
// resizable columns, the delegate; the model shows exactly these fields.
void SetUpCallGrid(QTableView* view, DataSetTableModel* model, const std::vector<CallGridColumn>& columns);

// Keeps the row header of a grid that numbers its rows as wide as its largest number (at least
// two digits), following the rows as they are fetched.
void FitRowNumberHeader(QTableView* view);

// Titles and widths (again, after each open: the columns exist only while the dataset is open).
// The BIGO columns take the user's field titles (ApplyFieldTitles) when `settings` is given.
void ApplyCallGridColumns(QTableView* view, CallGridModel* model, const std::vector<CallGridColumn>& columns,
                          const AppSettings* settings);

// The grid's free-field titles: each column bound to BIGO1..BIGO3 whose design title is not empty
// takes field_titles entry 1..3, also when that is empty.
QStringList ApplyFieldTitles(const std::vector<CallGridColumn>& columns, const AppSettings& settings);
