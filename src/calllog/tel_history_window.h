#pragma once
// TfrmTelHistory, "녹음 내역 확인": the search over the whole call log. The search bar (date range,
// name or office, phone digits, direction, state) builds the query; the grid rdgTel shows the
// result, newest call first, fetching rows only as they are scrolled into view, so a search of a
// million calls opens at once. From the grid the user opens calls in the call record editor,
// plays and deletes them and exports the list.
//
// The main window keeps at most one (a QPointer: the window deletes itself when closed) and gives
// it the recorder's playback hooks and the export entry:
//
//   auto* w = new TfrmTelHistory(dm, mainWindow);
//   w->playback = recorderHooks;  w->ExportGridToExcel = [](QTableView* grid, db::DataSet& ds, ...) {...};
//   w->show();   // searches with the default range: 30 days back to the end of today

#include "calllog/form_placement.h"
#include "calllog/history_filter_fields.h"
#include "calllog/recording_playback.h"
#include "db/dataset.h"
#include "db/dataset_table_model.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class CallGridModel;
class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;
class QToolButton;
class TDm;
class TfrmTelHistoryEdit;

class TfrmTelHistory : public QWidget {
  Q_OBJECT

 public:
  // The window works on the data module's connection and settings, and hands it to its editors.
  explicit TfrmTelHistory(TDm& dm, QWidget* owner = nullptr);
  ~TfrmTelHistory() override;

  db::DataSet& fqrTel() { return *fqrTel_; }
  CallGridModel* model() const { return model_; }
  QTableView* rdgTel() const { return rdgTel_; }

  // Set by the opener.
  PlaybackHooks playback;
  // Set by the opener, which owns the export dialog: the grid and its dataset, with the title
  // "RECORDING INFO", memo export off and title row off. Without it the export commands do nothing.
  std::function<void(QTableView* grid, db::DataSet& data, const QString& title, bool export_memo, bool title_row)>
      ExportGridToExcel;
  // Asks where to save a copy of a recording; empty when the user cancels. Default: a file dialog.
  std::function<QString(QWidget* parent, const QString& proposed)> ChooseSaveFileName;
  // Set by the opener: the statistics window over the search bar's search. Without it "통계" does
  // nothing.
  std::function<void(const HistorySearchFilter& filter)> OpenStatistics;
  // The record id of the take being recorded on this desk (empty when none): its row is not deleted.
  std::function<QString()> TakeInProgressId;

  std::string SavedEndTime;

  // The search bar as it stands now.
  HistorySearchFilter CurrentFilter() const;
  void RunSearch();

  // Commands (buttons, menu items, keys).
  void bcmdSeekClick() { RunSearch(); }
  TfrmTelHistoryEdit* OpenEditor();  // bcmdEdit, nnEdit, a double click; nullptr when the list is empty
  void bcmdDeleteClick();
  void bcmdSaveClick();
  void sbPlayClick();
  void nnRenameClick();
  void bcmdExcelClick();
  void bcmdStatsClick();
  void nnPositionsaveClick();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool CurrentRowIsTakeInProgress();
  void BuildWindow();
  void UpdateButtons(db::DataSetState state);
  void FollowCurrentRow(int row);
  void ShowError(const QString& text);
  // A save or delete reached no row: says so, and searches again.
  void RowGone(bool deleting);

  TDm& dm_;
  std::unique_ptr<db::DataSet> fqrTel_;
  CallGridModel* model_ = nullptr;
  HistoryFilterFields filter_;
  QPushButton* bcmdSeek_ = nullptr;
  QTableView* rdgTel_ = nullptr;
  QToolButton* sbPlay_ = nullptr;
  QPushButton* bcmdEdit_ = nullptr;
  QPushButton* bcmdSave_ = nullptr;
  QPushButton* bcmdDelete_ = nullptr;
  QPushButton* bcmdExcel_ = nullptr;
  QPushButton* bcmdStats_ = nullptr;
  QMenu* pmGrid_ = nullptr;
  FormPlacementStore fsData_;
  bool placed_ = false;
};
