#pragma once
// The recent call list under the recorder: the newest rows of the call table, newest first, in
// the grid rdgTel with its title panel pnList. Its dataset fqrTel is also where the recorder
// inserts the row of every new take, so takes appear at the top as they start.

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

class RecentCallList : public QWidget {
  Q_OBJECT

 public:
  explicit RecentCallList(db::Database& database, QWidget* parent = nullptr);
  ~RecentCallList() override;

  db::DataSet& fqrTel() { return *fqrTel_; }
  QTableView* rdgTel() const { return rdgTel_; }
  CallGridModel* model() const { return model_; }

  // (Re)loads the newest `limit` rows; leaves the list as it is when the database is unreachable.
  void RefreshRecentList(int limit);

  // Playing the current row's recording: the main window supplies the recorder's hooks.
  PlaybackHooks playback;

  void nnPlayClick();
  void rdgTelDblClick();
  // Ctrl+Delete: asks, then deletes the current row (the recording file is left alone).
  void DeleteCurrentRow();

 signals:
  // Double click on a row: the main window opens the call record editor on it.
  void editRequested(const QString& oid);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void fqrTelBeforeEdit(db::DataSet& ds);
  void fqrTelBeforePost(db::DataSet& ds);
  void ConfigureColumns();

  std::unique_ptr<db::DataSet> fqrTel_;
  CallGridModel* model_ = nullptr;
  QWidget* pnList_ = nullptr;
  QToolButton* sbResult_ = nullptr;
  QTableView* rdgTel_ = nullptr;
  QMenu* pmResult_ = nullptr;
  std::string savedEndTime_;
  int limit_ = 80;
};
