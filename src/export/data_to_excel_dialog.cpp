/*
 * Runs the modal export of a dataset-backed list or an in-memory table. A caller builds the
 * dialog, gives it one source through SetSource and the presets, then calls exec. Pressing start
 * does the rest in order: it picks the file name from the mode (Html instead if the user accepts
 * that for a long list), resolves the folder and disables the controls. It then runs one of the
 * two writers, whose per-record callback goes through a ProgressPacer into ShowProgress.
 * ShowProgress pumps the event loop, so exporting_ is the shared state that stops reject from
 * closing the window mid-write. Afterwards the file goes to open_file or a warning is shown, and
 * the dialog closes either way.
 */
#include "export/data_to_excel_dialog.h"

#include "config/cp949.h"
#include "db/dataset_table_model.h"
#include "export/dataset_worksheet_source.h"
#include "export/export_table.h"
#include "export/html_table_writer.h"
#include "export/spreadsheet_launcher.h"
#include "export/worksheet_writer.h"
#include "settingsui/folder_chooser.h"
#include "uikit/message_box.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <climits>
#include <memory>

namespace {

// Progress label text before any record is counted; StartProgress puts it back at the start of
// each write, and ShowProgress replaces it with written / total.
const QString kIdle = QStringLiteral("진행상태:");

// Restores the cursor and lets the window catch up however the writer ends.
class BusyCursor {
 public:
  BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() {
    QCoreApplication::processEvents();
    QApplication::restoreOverrideCursor();
  }
};

}  // namespace

// Returns without any dialog for a null grid. The dialog is a stack object and exec blocks, so
// `data` only has to live for this call. The presets are applied before exec so the check boxes
// show them when the window opens.
void ExportGridToExcel(QTableView* grid, db::DataSet& data, const QString& title, bool include_memo,
                       bool include_title_row) {
  if (!grid) return;
  TfrmDataToExcel dialog;  // no owner, as the export is a window of its own
  dialog.SetSource(GridExportColumns(*grid, data), &data);
  dialog.SetIncludeTitleRow(include_title_row);
  dialog.SetIncludeMemo(include_memo);
  if (!title.isEmpty()) dialog.SetTitle(title);
  dialog.exec();
}

// Walks header sections in visual order and maps each to its logical column, so a moved column is
// exported where it is seen, and hidden ones are skipped. When the model is not a
// DataSetTableModel, or the field index is outside the dataset, the column keeps field_index -1
// and an empty field_name. Such columns stay in this list with their caption, and IsExportedColumn
// drops them later.
std::vector<ExportColumn> GridExportColumns(const QTableView& grid, db::DataSet& data) {
  std::vector<ExportColumn> columns;
  const QAbstractItemModel* model = grid.model();
  if (!model) return columns;
  const auto* table = qobject_cast<const DataSetTableModel*>(model);
  const QHeaderView* header = grid.horizontalHeader();
  for (int visual = 0; visual < header->count(); ++visual) {
    const int logical = header->logicalIndex(visual);
    if (logical < 0 || header->isSectionHidden(logical)) continue;
    ExportColumn column;
    column.caption = cp949::FromQStringLossy(model->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString());
    const int field_index = table ? table->FieldIndexOfColumn(logical) : -1;
    if (field_index >= 0 && field_index < data.FieldCount()) {
      const db::Field& field = data.FieldAt(field_index);
      column.field_name = field.Name();
      column.field_index = field_index;
      column.type = field.type();
      column.calculated = field.IsCalculated();
    }
    columns.push_back(std::move(column));
  }
  return columns;
}

QString DesktopFolder() {
  const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
  return desktop.isEmpty() ? QDir::homePath() : desktop;
}

TfrmDataToExcel::TfrmDataToExcel(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TfrmDataToExcel"));
  setWindowTitle(QStringLiteral("확인"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  QFont font;
  font.setFamilies({QStringLiteral("굴림체"), QStringLiteral("NanumGothicCoding"), QStringLiteral("NanumGothic")});
  font.setPixelSize(12);
  setFont(font);

  // Default opener. Callers may reassign the public member before pressing start, and a null value
  // makes bcmdOkClick skip opening.
  open_file = &OpenInSpreadsheet;

  auto named = [](QWidget* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
  };
  Label3_ = new QLabel(QStringLiteral("현재 검색된 모든 자료를 엑셀로 저장합니다.\n"
                                      "자료의 량에 따라 시간이 걸릴 수 있습니다.\n"
                                      "Ms-Excel 로 자료를 저장 하시겠습니까 ?"),
                       this);
  named(Label3_, "Label3");
  cbTitle_ = new QCheckBox(QStringLiteral("제목을 출력합니다"), this);
  named(cbTitle_, "cbTitle");
  cbTomemo_ = new QCheckBox(QStringLiteral("메모란의 내용도 엑셀로 전환 합니다."), this);
  named(cbTomemo_, "cbTomemo");
  labMemo255_ = new QLabel(QStringLiteral("(메모란은 최대 250 글자만 전환됩니다)"), this);
  named(labMemo255_, "labMemo255");
  labMemo255_->setStyleSheet(QStringLiteral("color: magenta;"));
  // The note has a place of its own: showing it moves no other control.
  QSizePolicy memo_policy = labMemo255_->sizePolicy();
  memo_policy.setRetainSizeWhenHidden(true);
  labMemo255_->setSizePolicy(memo_policy);
  labMemo255_->setVisible(false);
  Label2_ = new QLabel(QStringLiteral("엑셀에서 \"다른이름으로 저장\" 을 선택하신 후 원하는 이름으로 저장하세요!"), this);
  named(Label2_, "Label2");
  Label2_->setWordWrap(true);
  cgIng_ = new QProgressBar(this);
  named(cgIng_, "cgIng");
  cgIng_->setRange(0, 0);
  cgIng_->setRange(0, 1);
  cgIng_->setValue(0);
  labIng_ = new QLabel(kIdle, this);
  named(labIng_, "labIng");
  labIng_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  sbPhoto_path_option_ = new QToolButton(this);
  named(sbPhoto_path_option_, "sbPhoto_path_option");
  sbPhoto_path_option_->setText(QStringLiteral("임시파일 경로:"));
  sbPhoto_path_option_->setToolTip(QStringLiteral("고객\n폴더\n지정"));
  sbPhoto_path_option_->setAutoRaise(true);
  labTemppath_ = new QLabel(this);
  named(labTemppath_, "labTemppath");
  labTemppath_->setTextInteractionFlags(Qt::TextSelectableByMouse);

  auto* rgMode = new QGroupBox(this);
  named(rgMode, "rgMode");
  rbHtml_ = new QRadioButton(QStringLiteral("Html"), rgMode);
  named(rbHtml_, "rgModeHtml");
  rbExcel_ = new QRadioButton(QStringLiteral("Excel v1.00"), rgMode);
  named(rbExcel_, "rgModeExcel");
  rbHtml_->setChecked(true);
  auto* modes = new QButtonGroup(rgMode);
  modes->addButton(rbHtml_, 0);
  modes->addButton(rbExcel_, 1);
  auto* modeLayout = new QVBoxLayout(rgMode);
  modeLayout->addWidget(rbHtml_);
  modeLayout->addWidget(rbExcel_);
  // Any click in the group re-evaluates the memo note from the radio buttons themselves, not from
  // the id passed.
  connect(modes, &QButtonGroup::idClicked, this, [this] { rgModeClick(); });
  Label1_ = new QLabel(QStringLiteral("Excel 버젼 10.00 이상 사용자는 Html 방식을 선택해 주세요."), this);
  named(Label1_, "Label1");
  Label1_->setStyleSheet(QStringLiteral("color: grey;"));
  Label1_->setWordWrap(true);

  bcmdOk_ = new QPushButton(QStringLiteral("시작"), this);
  named(bcmdOk_, "bcmdOk");
  bcmdCancel_ = new QPushButton(QStringLiteral("취소"), this);
  named(bcmdCancel_, "bcmdCancel");
  connect(bcmdOk_, &QPushButton::clicked, this, &TfrmDataToExcel::bcmdOkClick);
  connect(bcmdCancel_, &QPushButton::clicked, this, &TfrmDataToExcel::bcmdCancelClick);
  connect(sbPhoto_path_option_, &QToolButton::clicked, this, &TfrmDataToExcel::sbPhoto_path_optionClick);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label3_);
  layout->addWidget(cbTitle_);
  layout->addWidget(cbTomemo_);
  layout->addWidget(labMemo255_);
  layout->addWidget(Label2_);
  auto* progress = new QHBoxLayout;
  progress->addWidget(cgIng_, 1);
  progress->addWidget(labIng_);
  layout->addLayout(progress);
  auto* folder = new QHBoxLayout;
  folder->addWidget(sbPhoto_path_option_);
  folder->addWidget(labTemppath_, 1);
  layout->addLayout(folder);
  auto* bottom = new QHBoxLayout;
  auto* modeColumn = new QVBoxLayout;
  modeColumn->addWidget(rgMode);
  modeColumn->addWidget(Label1_);
  bottom->addLayout(modeColumn, 1);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(bcmdOk_);
  buttons->addWidget(bcmdCancel_);
  buttons->addStretch();
  bottom->addLayout(buttons);
  layout->addLayout(bottom);
  // A fixed dialog: its size does not change, by the user or by the mode.
  setFixedSize(layout->sizeHint().expandedTo(QSize(461, 315)));
}

// Selects a dataset source and clears any table source, so at most one of data_ and table_ is set
// after either overload; bcmdOkClick tests table_ first.
void TfrmDataToExcel::SetSource(std::vector<ExportColumn> columns, db::DataSet* dataset) {
  columns_ = std::move(columns);
  data_ = dataset;
  table_ = nullptr;
}

void TfrmDataToExcel::SetSource(const ExportTable* table) {
  columns_.clear();
  data_ = nullptr;
  table_ = table;
}

// Converted to CP949 bytes before the cut, so the 79 is a byte count; the HTML head cuts to the
// same limit again.
void TfrmDataToExcel::SetTitle(const QString& title) {
  title_ = std::string(cp949::CutToBytes(cp949::FromQStringLossy(title), 79));
}

void TfrmDataToExcel::SetIncludeMemo(bool on) { cbTomemo_->setChecked(on); }
void TfrmDataToExcel::SetIncludeTitleRow(bool on) { cbTitle_->setChecked(on); }
QString TfrmDataToExcel::TempFolder() const { return labTemppath_->text(); }
bool TfrmDataToExcel::WorksheetMode() const { return rbExcel_->isChecked(); }

void TfrmDataToExcel::showEvent(QShowEvent* event) {
  // Only the first show: a restore from minimised must not undo a folder the user chose.
  if (!placed_) {
    placed_ = true;
    labTemppath_->setText(DesktopFolder());
  }
  QDialog::showEvent(event);
}

// Shows the memo length note only while the worksheet mode is checked.
void TfrmDataToExcel::rgModeClick() { labMemo255_->setVisible(WorksheetMode()); }

void TfrmDataToExcel::sbPhoto_path_optionClick() {
  // The chooser's tree starts at the file system's root, which holds every folder (as the
  // desktop's namespace does where folders hang under the desktop).
  QPointer<TfrmGetDirectoryPath> chooser = new TfrmGetDirectoryPath(this);
  // The chooser runs its own event loop, and the QPointer turns null if it is deleted meanwhile,
  // so it is checked after exec before being read or deleted.
  chooser->SetSelectedFolder(labTemppath_->text());
  chooser->exec();
  if (!chooser) return;
  // The label only changes when the chooser reports Applied, so closing it otherwise keeps the
  // previous folder.
  if (chooser->Applied()) labTemppath_->setText(chooser->SelectedPath());
  delete chooser;
}

// Counts the worksheet's rows as the records plus one, plus one more with the title row: 1,000
// records with cbTitle checked give 1,002. At or under kWorksheetCommonReaderRowLimit nothing is
// asked. Over it, Yes switches to Html, No keeps the worksheet, and Cancel or closing the box
// aborts. Only called with data_ set.
TfrmDataToExcel::LongWorksheetChoice TfrmDataToExcel::AskAboutLongWorksheet() {
  qint64 rows = 0;
  try {
    rows = data_->RecordCount() + (cbTitle_->isChecked() ? 2 : 1);
  } catch (const std::exception&) {
    return LongWorksheetChoice::Worksheet;  // the writer reports the read error
  }
  if (rows <= kWorksheetCommonReaderRowLimit) return LongWorksheetChoice::Worksheet;
  const QString text =
      QStringLiteral("저장할 자료가 제목을 포함해 %L1행입니다. Excel v1.00 방식의 파일은 %L2행이 넘으면 "
                     "열지 못하는 프로그램이 많습니다.\nHtml 방식으로 저장하시겠습니까?\n\n"
                     "예: Html 방식으로 저장\n아니요: Excel v1.00 방식으로 저장\n취소: 저장하지 않음")
          .arg(rows)
          .arg(kWorksheetCommonReaderRowLimit);
  switch (message_box::Ask(this, QStringLiteral("확인"), text,
                           QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes)) {
    case QMessageBox::Yes:
      return LongWorksheetChoice::Html;
    case QMessageBox::No:
      return LongWorksheetChoice::Worksheet;
    default:
      return LongWorksheetChoice::Cancel;
  }
}

// A table source skips the long-list question, since AskAboutLongWorksheet reads data_.
void TfrmDataToExcel::bcmdOkClick() {
  bool worksheet = WorksheetMode();
  if (worksheet && data_) {
    const LongWorksheetChoice choice = AskAboutLongWorksheet();
    if (choice == LongWorksheetChoice::Cancel) return;
    worksheet = choice == LongWorksheetChoice::Worksheet;
  }
  const QString name = QString::fromLatin1(worksheet ? kWorksheetFileName : kHtmlFileName);
  QString folder = labTemppath_->text();
  // An empty or vanished folder falls back to the home folder rather than failing. output_path_ is
  // set before writing, so OutputPath reports the target even when the write fails.
  if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::homePath();
  output_path_ = QDir(folder).filePath(name);
  // The worksheet writer replaces its file only once the list is known to fit, so a refused
  // export leaves the previous worksheet as it was.
  if (!worksheet && QFile::exists(output_path_)) QFile::remove(output_path_);

  // The window processes events while writing: nothing may start a second export or close it.
  exporting_ = true;
  // The same list is re-enabled after the write; it holds the controls that start, cancel or
  // change the export.
  const QList<QWidget*> controls{bcmdOk_, bcmdCancel_, sbPhoto_path_option_, rbHtml_, rbExcel_, cbTitle_, cbTomemo_};
  for (QWidget* control : controls) control->setEnabled(false);
  ExportResult result;
  // A table source wins over a dataset; with neither, the result fails with a message and no write
  // is attempted.
  if (table_) {
    result = worksheet ? WriteWorksheet(output_path_) : WriteHtmlTable(output_path_);
  } else if (!data_) {
    result.error = QStringLiteral("저장할 자료가 없습니다.");
  } else {
    // The grid over the dataset neither follows nor repaints (nor announces to a screen reader)
    // every row of the walk; afterwards it is back on the row it was on.
    const int row = data_->RecNo();
    db::ControlsDisabled quiet(*data_);
    result = worksheet ? WriteWorksheet(output_path_) : WriteHtmlTable(output_path_);
    try {
      if (row >= 0 && data_->Active()) data_->MoveTo(row);
    } catch (const db::DbError&) {
      // The export's own outcome stands; the grid keeps the row the walk ended on.
    }
  }
  // Cleared before the opener or message box runs, so the dialog can close again from there on.
  exporting_ = false;
  for (QWidget* control : controls) control->setEnabled(true);
  if (result.ok) {
    if (open_file) open_file(output_path_);
  } else {
    QString text = QStringLiteral("엑셀저장이 실패했습니다");
    if (!result.error.isEmpty()) text += QStringLiteral("\n\n") + result.error;
    message_box::Warn(this, QStringLiteral("확인"), text);
  }
  // The dialog closes after every attempt, whether the write succeeded, failed or had no source.
  accept();
}

// Goes through reject, so the exporting_ guard applies to this button as well as to Escape and the
// close box.
void TfrmDataToExcel::bcmdCancelClick() { reject(); }

void TfrmDataToExcel::reject() {
  if (!exporting_) QDialog::reject();
}

// Clamps the maximum into 1..INT_MAX. A total of 0 (the Html writer's start) gives a range of
// 0..1, and a failed dataset count of -1 also gives 1.
void TfrmDataToExcel::StartProgress(qint64 total) {
  labIng_->setText(kIdle);
  cgIng_->setRange(0, static_cast<int>(qBound<qint64>(1, total, qint64{INT_MAX})));
  cgIng_->setValue(0);
}

// Raises the maximum when a report's total exceeds it, which is how the Html path learns its
// total. After StartProgress(0) the maximum is 1, and a first report of 37 of 500 sets it to 500.
// processEvents lets the bar and label repaint during the write.
void TfrmDataToExcel::ShowProgress(qint64 written, qint64 total) {
  if (total > cgIng_->maximum()) cgIng_->setMaximum(static_cast<int>(qMin<qint64>(total, INT_MAX)));
  cgIng_->setValue(static_cast<int>(qMin<qint64>(written, cgIng_->maximum())));
  labIng_->setText(QStringLiteral("%1 / %2").arg(written).arg(total));
  QCoreApplication::processEvents();
}

// The pacer and options live on this stack frame and the writer runs synchronously, so the
// on_record lambda's reference to the pacer stays valid for the whole write.
ExportResult TfrmDataToExcel::WriteHtmlTable(const QString& path) {
  BusyCursor busy;
  StartProgress(0);  // the writer counts the records; the first progress shown sets the maximum
  ProgressPacer pacer([this](qint64 written, qint64 total) { ShowProgress(written, total); });
  HtmlTableOptions options;
  options.title = title_;
  options.include_memo = cbTomemo_->isChecked();
  options.include_title_row = cbTitle_->isChecked();
  options.on_record = [&pacer](qint64 written, qint64 total) { pacer.Record(written, total); };
  if (table_) return ::WriteHtmlTable(path, *table_, options);
  return ::WriteHtmlTable(path, *data_, columns_, options);
}

ExportResult TfrmDataToExcel::WriteWorksheet(const QString& path) {
  BusyCursor busy;
  // The locale's decimal separator as one Latin-1 byte, handed to either source for floating-point
  // cells.
  const char decimal_point = QLocale().decimalPoint().at(0).toLatin1();
  std::unique_ptr<WorksheetSource> owned;
  if (table_)
    owned = std::make_unique<ExportTableWorksheetSource>(*table_, decimal_point);
  else
    owned = std::make_unique<DataSetWorksheetSource>(*data_, columns_, cbTomemo_->isChecked(), decimal_point);
  WorksheetSource& source = *owned;
  // The source counted its records when built, so the bar has its real maximum from the start; a
  // failed count of -1 clamps to 1.
  StartProgress(source.RecordCount());
  ProgressPacer pacer([this](qint64 written, qint64 total) { ShowProgress(written, total); });
  WorksheetOptions options;
  options.include_title_row = cbTitle_->isChecked();
  options.on_record = [&pacer](qint64 written, qint64 total) { pacer.Record(written, total); };
  const WorksheetResult written = ::WriteWorksheet(path, source, options);
  // Copies the worksheet result into the common ExportResult that bcmdOkClick handles for both
  // modes.
  ExportResult result;
  result.ok = written.ok;
  result.error = written.error;
  result.records_written = written.records_written;
  return result;
}
