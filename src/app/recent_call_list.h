#pragma once
// The recent call list under the recorder: the newest rows of the call table, newest first, in
// the grid rdgTel with its title panel pnList. The rows of takes are written by the call-row
// writer on a connection of its own; the main window reads the list again when they have been.

#include "calllog/recording_playback.h"
#include "db/dataset.h"
#include "calllog/call_grid.h"
#include "db/dataset_table_model.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class QLabel;
class QMenu;
class QTableView;
class QToolButton;
class TDm;

class RecentCallList : public QWidget {
  Q_OBJECT

 public:
  // Lists from the data module's connection (opened first when it is not) and plays with its settings.
  explicit RecentCallList(TDm& dm, QWidget* parent = nullptr);
  ~RecentCallList() override;

  db::DataSet& fqrTel() { return *fqrTel_; }
  QTableView* rdgTel() const { return rdgTel_; }
  CallGridModel* model() const { return model_; }

  // (Re)loads the newest `limit` rows; leaves the list as it is when the database is unreachable.
  void RefreshRecentList(int limit);

  // Playing the current row's recording: the main window supplies the recorder's hooks.
  PlaybackHooks playback;

  // Every action is on the highlighted row: the recorder's new rows and an editor's save move the
  // dataset's cursor, which goes back to the highlight before anything acts on it.
  void nnPlayClick();
  void rdgTelDblClick();
  // Ctrl+Delete: asks, then deletes the highlighted row (the recording file is left alone). The row
  // of the take being recorded is refused with a message.
  void DeleteCurrentRow();

  // The row of the take being recorded (its identifier, the top-most row that has it), or none
  // with an empty text. That row is not deleted while the take lasts.
  void SetTakeInProgress(const QString& oid);

 signals:
  // Double click on a row: the main window opens the call record editor on it.
  void editRequested(const QString& oid);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void fqrTelBeforeEdit(db::DataSet& ds);
  void fqrTelBeforePost(db::DataSet& ds);
  void ConfigureColumns();
  void LoadGridFonts();
  // Moves the dataset's cursor to the grid's highlighted row, or highlights the cursor's row when
  // nothing is highlighted. False when there is no row to act on.
  bool FollowHighlight();
  void ScheduleFollowHighlight();
  bool IsTakeRow();

  TDm& dm_;
  std::unique_ptr<db::DataSet> fqrTel_;
  CallGridModel* model_ = nullptr;
  QWidget* pnList_ = nullptr;
  QToolButton* sbResult_ = nullptr;
  QTableView* rdgTel_ = nullptr;
  QMenu* pmResult_ = nullptr;
  std::string savedEndTime_;
  std::string take_key_;  // DB_KEY of the take's row while a take is being recorded
  bool follow_pending_ = false;
  int limit_ = 80;
};
