#pragma once
// TfrmStatistics, "통계": the call log at a glance. A period (today, this week, this month or a
// chosen range) and the history's filters (name or office, number, direction, state) select the
// calls; the database sums them (call_statistics.h) on a thread of its own (statistics_runner.h)
// and each chart fills in as its sums arrive, with progress and a stop button for a long range.
// Every chart has its figures in a table beside it, for a screen reader and for the export; each
// chart saves as a PNG image. Nothing is stored by this window.
//
//   auto* w = new TfrmStatistics(dm);     // deletes itself when closed
//   w->SetFilter(history->CurrentFilter());   // or, when shown first, the default: this month
//   w->show();

#include "calllog/history_filter_fields.h"
#include "export/export_table.h"
#include "stats/call_statistics.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QChart;
class QChartView;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStandardItemModel;
class QTabWidget;
class QTableView;
class StatisticsRunner;
class TDm;

class TfrmStatistics : public QWidget {
  Q_OBJECT

 public:
  explicit TfrmStatistics(TDm& dm, QWidget* parent = nullptr);
  ~TfrmStatistics() override;

  // Takes the history's search as it stands (a chosen range) and sums it anew.
  void SetFilter(const HistorySearchFilter& filter);
  HistorySearchFilter CurrentFilter() const;
  // Sets the dates of a period (Chosen leaves them) and sums anew.
  void SetPeriod(StatisticsPeriod period);

  void RunStatistics();       // bcmdSeek
  void StopStatistics();      // bcmdStop
  void SaveChartImage();      // bcmdSaveImage: the chart of the current tab
  void ExportCurrentTable();  // bcmdExcel: the table of the current tab
  bool Running() const;

  // Asks where to save the chart; empty when the user cancels. Default: a file dialog.
  std::function<QString(QWidget* parent, const QString& proposed)> ChooseSaveFileName;
  // Hands a table to the export dialog. Default: ExportTableToExcel.
  std::function<void(const ExportTable& table, const QString& title)> ExportToExcel;
  // The time the periods are worked out from (tests fix it).
  std::function<QDateTime()> Now;

  // One tab: a chart, its table and the figures behind both.
  struct Page {
    QString key;    // file names and object names: "Calls", "WeekHour", ...
    QString title;  // the tab's text
    QChartView* view = nullptr;
    QTableView* table = nullptr;
    QStandardItemModel* model = nullptr;
    ExportTable data;
  };
  const std::vector<Page>& Pages() const { return pages_; }

 signals:
  // A run ended (all charts in, stopped, or failed).
  void statisticsFinished();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildWindow();
  Page& AddPage(const QString& key, const QString& title);
  void ShowChart(Page& page, QChart* chart, ExportTable table, const QString& summary);
  void ClearCharts(const QString& text);
  void ShowHover(const QString& text);
  void ShowRunning(bool running);

  TDm& dm_;
  std::unique_ptr<StatisticsRunner> runner_;
  std::vector<Page> pages_;
  bool applying_period_ = false;
  QComboBox* cbPeriod_ = nullptr;
  HistoryFilterFields filter_;
  QPushButton* bcmdSeek_ = nullptr;
  QProgressBar* pbProgress_ = nullptr;
  QLabel* labProgress_ = nullptr;
  QPushButton* bcmdStop_ = nullptr;
  QTabWidget* pcCharts_ = nullptr;
  QLabel* labHover_ = nullptr;
  QPushButton* bcmdSaveImage_ = nullptr;
  QPushButton* bcmdExcel_ = nullptr;
  QPushButton* bcmdClose_ = nullptr;
  HistorySearchFilter shown_;  // the filter the charts show
  bool ran_ = false;  // the first show sums the period unless a run came before it
};
