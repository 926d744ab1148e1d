#pragma once
// TfrmDataToExcel: the export dialog. It writes every record of a list window's dataset, in the
// order of the grid's columns, as an HTML table ("Html") or a binary worksheet ("Excel v1.00")
// into a temporary folder (the desktop by default), then opens the file in the desktop's
// spreadsheet program.
//
//   ExportGridToExcel(rdgTel, *fqrTel, "RECORDING INFO", false, false);

#include "db/dataset.h"
#include "export/export_columns.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <vector>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTableView;
class QToolButton;
struct ExportTable;

// Creates the dialog for the grid and its dataset, shows it modally and destroys it.
void ExportGridToExcel(QTableView* grid, db::DataSet& data, const QString& title, bool include_memo,
                       bool include_title_row);

// The grid's visible columns in their visual order, with their headings and dataset fields.
std::vector<ExportColumn> GridExportColumns(const QTableView& grid, db::DataSet& data);

// The user's desktop folder as the desktop names it (xdg-user-dirs); the home folder when the
// desktop names none.
QString DesktopFolder();

class TfrmDataToExcel : public QDialog {
  Q_OBJECT

 public:
  static constexpr const char* kHtmlFileName = "excel_temp.htm";
  static constexpr const char* kWorksheetFileName = "excel_temp.xls";

  explicit TfrmDataToExcel(QWidget* parent = nullptr);

  // The list to export: its columns and the dataset they read.
  void SetSource(std::vector<ExportColumn> columns, db::DataSet* dataset);
  // Or a table held in memory (export_table.h), which must outlive the dialog.
  void SetSource(const ExportTable* table);
  void SetTitle(const QString& title);  // kept to 79 bytes in CP949
  void SetIncludeMemo(bool on);         // preset of cbTomemo
  void SetIncludeTitleRow(bool on);     // preset of cbTitle

  QString TempFolder() const;
  // The file the last bcmdOkClick wrote (or tried to); empty before.
  QString OutputPath() const { return output_path_; }

  // Opens the written file; the desktop's program for it by default. Tests replace it.
  std::function<void(const QString& path)> open_file;

  void rgModeClick();
  void sbPhoto_path_optionClick();
  void bcmdOkClick();
  void bcmdCancelClick();

 protected:
  void showEvent(QShowEvent* event) override;
  void reject() override;  // ignored while an export runs (close box, Escape)

 private:
  enum class LongWorksheetChoice { Worksheet, Html, Cancel };
  // Past the rows common readers take, asks whether to write Html instead.
  LongWorksheetChoice AskAboutLongWorksheet();
  bool WorksheetMode() const;
  ExportResult WriteHtmlTable(const QString& path);
  ExportResult WriteWorksheet(const QString& path);
  void ShowProgress(qint64 written, qint64 total);
  void StartProgress(qint64 total);

  std::vector<ExportColumn> columns_;
  db::DataSet* data_ = nullptr;
  const ExportTable* table_ = nullptr;
  std::string title_;  // CP949
  QString output_path_;
  bool exporting_ = false;
  bool placed_ = false;  // the first show has set the folder

  QLabel* Label3_;
  QCheckBox* cbTitle_;
  QCheckBox* cbTomemo_;
  QLabel* labMemo255_;
  QLabel* Label2_;
  QProgressBar* cgIng_;
  QLabel* labIng_;
  QToolButton* sbPhoto_path_option_;
  QLabel* labTemppath_;
  QRadioButton* rbHtml_;
  QRadioButton* rbExcel_;
  QLabel* Label1_;
  QPushButton* bcmdOk_;
  QPushButton* bcmdCancel_;
};
