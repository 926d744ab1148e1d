/*
 * Sets up a QTableView over a DataSetTableModel for the call lists. SetUpCallGrid tells the model
 * its fields and installs CallCellDelegate, which colours and aligns each cell by its field name.
 * ApplyCallGridColumns then sets the titles, from the settings when given, through CallGridModel,
 * and sets the widths, widening time and phone columns to fit their text. FitRowNumberHeader keeps
 * the row-number header wide enough as rows come and go.
 */
#include "calllog/call_grid.h"

#include "calllog/call_cell_colors.h"
#include "config/app_settings.h"
#include "db/field_titles.h"

#include <QHeaderView>
#include <QTableView>

#include <algorithm>

CallCellDelegate::CallCellDelegate(DataSetTableModel* model, std::vector<CallGridColumn> columns, QObject* parent)
    : QStyledItemDelegate(parent), model_(model), columns_(std::move(columns)) {}

void CallCellDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
  QStyledItemDelegate::initStyleOption(option, index);
  // A column with no field (-1) gets an empty name, so it keeps the default colours and alignment.
  const int field = model_->FieldIndexOfColumn(index.column());
  const std::string name = field >= 0 ? model_->dataset().FieldAt(field).Name() : std::string();
  // A cell that is selected or has focus gets the current-row colours.
  const bool current = option->state & (QStyle::State_Selected | QStyle::State_HasFocus);
  const CallCellColor colors = CallCellColors(name, index.data().toString(), current);
  option->backgroundBrush = colors.background;
  option->palette.setColor(QPalette::Text, colors.text);
  // Highlight and HighlightedText take the same pair, so a selected cell shows the chosen colours
  // rather than the style's selection colours.
  option->palette.setColor(QPalette::HighlightedText, colors.text);
  option->palette.setColor(QPalette::Highlight, colors.background);
  // If two entries share a field, the last one sets the alignment.
  for (const CallGridColumn& c : columns_)
    if (name == c.field) option->displayAlignment = c.alignment;
}

void SetUpCallGrid(QTableView* view, DataSetTableModel* model, const std::vector<CallGridColumn>& columns) {
  std::vector<std::string> fields;
  for (const CallGridColumn& c : columns) fields.push_back(c.field);
  model->SetColumns(fields);
  view->setModel(model);
  // The view owns the delegate, so the delegate is destroyed with it.
  view->setItemDelegate(new CallCellDelegate(model, columns, view));
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setShowGrid(true);
  view->verticalHeader()->setDefaultSectionSize(18);
  view->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
  view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
}

void FitRowNumberHeader(QTableView* view) {
  QAbstractItemModel* model = view->model();
  if (!model) return;
  const auto fit = [view] {
    QHeaderView* header = view->verticalHeader();
    const int rows = view->model() ? view->model()->rowCount() : 0;
    // At least two digits wide; e.g. 1234 rows give "8888", measured in the header's font.
    const QString widest(QString::number(std::max(rows, 99)).size(), QLatin1Char('8'));
    // The section's own margins and frame come on top of the text.
    header->setFixedWidth(header->fontMetrics().horizontalAdvance(widest) + 12);
  };
  QObject::connect(model, &QAbstractItemModel::rowsInserted, view, fit);
  QObject::connect(model, &QAbstractItemModel::rowsRemoved, view, fit);
  QObject::connect(model, &QAbstractItemModel::modelReset, view, fit);
  // Run once now, for the rows already present before any signal arrives.
  fit();
}

void CallGridModel::SetTitles(const QStringList& titles) {
  titles_ = titles;
  // Only with columns present, since an empty model would give a last section of -1.
  if (columnCount() > 0) emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

QVariant CallGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Sections beyond the title list fall back to the base class's header.
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < titles_.size())
    return titles_[section];
  return DataSetTableModel::headerData(section, orientation, role);
}

namespace {

// The widest value of a column whose values all have one form (times, phone numbers), or empty.
QString FixedFormSample(const std::string& field) {
  if (field == "STIME" || field == "ETIME") return QStringLiteral("0000-00-00 00:00:00");
  if (field == "TELNO") return QStringLiteral("0000)0000-0000");
  return {};
}

}  // namespace

void ApplyCallGridColumns(QTableView* view, CallGridModel* model, const std::vector<CallGridColumn>& columns,
                          const AppSettings* settings) {
  QStringList titles;
  for (const CallGridColumn& c : columns) titles << c.title;
  model->SetTitles(settings ? ApplyFieldTitles(columns, *settings) : titles);
  // The widths suit a small font; with a larger one a time or a phone number would be cut, so such
  // a column is at least as wide as its values in the grid's own font.
  constexpr int kCellPadding = 12;
  // Stops at the shorter of the column list and the model's columns.
  for (int i = 0; i < static_cast<int>(columns.size()) && i < model->columnCount(); ++i) {
    const CallGridColumn& c = columns[static_cast<std::size_t>(i)];
    // A width of zero or less leaves the column as the view sizes it.
    if (c.width <= 0) continue;
    const QString sample = FixedFormSample(c.field);
    const int fitted = sample.isEmpty() ? 0 : view->fontMetrics().horizontalAdvance(sample) + kCellPadding;
    view->setColumnWidth(i, std::max(c.width, fitted));
  }
}

QStringList ApplyFieldTitles(const std::vector<CallGridColumn>& columns, const AppSettings& settings) {
  QStringList titles;
  for (const CallGridColumn& c : columns) {
    // The settings may rename a column; without a name there, the column's own title stays.
    const auto title = FieldTitleForColumn(QString::fromStdString(c.field), c.title, settings);
    titles << (title ? *title : c.title);
  }
  return titles;
}
