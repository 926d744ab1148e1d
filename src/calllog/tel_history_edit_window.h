#pragma once
// TfrmTelHistoryEdit, "통화 내용 수정": the editor of one call row. Choosing or typing a customer's
// name, or leaving the phone field with a mobile number, fills the caller's details from MEMBER.
// Opened anew for every call by the recent list, the history browser and the recorder (at the
// start of a take); several may be open at once. It deletes itself when closed.
//
//   auto* editor = new TfrmTelHistoryEdit(dm, owner);
//   editor->CallOid = oid;  editor->CallerDataSet = &recentList.fqrTel();  editor->playback = hooks;
//   editor->show();          // loads the row; closes at once when it is gone
//
// Saving writes back only the columns the editor shows, so the end time and the size that the
// recorder writes when a take ends are never overwritten by the values read at its start.

#include "calllog/recording_playback.h"
#include "db/member_pick.h"
#include "db/dataset.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class ClickLabel;
class FieldBinder;
class QButtonGroup;
class QComboBox;
class QFocusEvent;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class TDm;

class TfrmTelHistoryEdit : public QWidget {
  Q_OBJECT

 public:
  // Works on the data module's connection, its field titles, pick-list records and playback settings.
  explicit TfrmTelHistoryEdit(TDm& dm, QWidget* owner = nullptr);
  ~TfrmTelHistoryEdit() override;

  // Set by the opener before show.
  QString CallOid;
  // The record handle (DB_KEY) of the opener's row, when known: of rows sharing CallOid, the one
  // this window shows and saves.
  std::string CallKey;
  QPointer<db::DataSet> CallerDataSet;
  PlaybackHooks playback;

  db::DataSet& fqrTel() { return *fqrTel_; }

  // Opens the row of CallOid; false when the id is too short, the database unreachable, the query
  // fails or the row is gone.
  bool LoadCallRecord();
  // The row was changed elsewhere (the recorder filled in the caller read on the line): it is read
  // again, unless the user has begun changing it here.
  void RowChangedElsewhere();

  // Handlers.
  void dbeTelnoExit();
  static bool LeavesForAnotherControl(const QFocusEvent& event);
  void FillFromMemberName();
  void labSosockClick();
  void labStateClick();
  void sbPlayClick();
  void bcmdSaveClick();
  void bcmdCloseClick();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildWindow();
  void FillLists();
  void UpdateButtons();
  void UpdatePlayButton();
  void ShowInout();
  void SetInout(const QString& text);
  void CopyMember(const MemberPick& pick);
  bool PostRow();
  void fqrTelAfterPost();
  // The opener's copy of this row, read again (a row gone leaves the opener's list).
  void RefreshCallerRow();

  TDm& dm_;
  std::unique_ptr<db::DataSet> fqrTel_;
  FieldBinder* binder_ = nullptr;
  QLabel* DBText1_ = nullptr;
  QToolButton* sbPlay_ = nullptr;
  QButtonGroup* rdbrbInout_ = nullptr;
  QComboBox* dbcbName_ = nullptr;
  QLineEdit* dbeTelno_ = nullptr;
  ClickLabel* labSosock_ = nullptr;
  QComboBox* dbcbGroup1_ = nullptr;
  QLineEdit* dbeOffice_ = nullptr;
  QLabel* labFname_[3] = {};
  QLineEdit* dbeBigo_[3] = {};
  ClickLabel* labState_ = nullptr;
  QComboBox* dbcbState_ = nullptr;
  QPlainTextEdit* dbmmMemo1_ = nullptr;
  QPushButton* bcmdSave_ = nullptr;
  QPushButton* bcmdClose_ = nullptr;
  bool loaded_ = false;
  bool filling_ = false;
};
