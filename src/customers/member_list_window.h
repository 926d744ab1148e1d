#pragma once
// TfrmMember: the customer list (table MEMBER): search by name/office and group, add, edit and
// delete customers, and, when opened for choosing, hand one over in a MemberPick.
//
// The window destroys itself when it is closed (Qt::WA_DeleteOnClose); keep it in a QPointer.
//   Main window (one instance, no choosing):
//     if (!member_) member_ = new TfrmMember(dm);   // QPointer<TfrmMember> member_
//     member_->show(); member_->raise(); member_->activateWindow();
//   Choosing a customer: PickTarget set before show; the select button (or a double click on a
//   row) fills it, sets pick.chosen and closes the window.

#include "db/member_pick.h"
#include "db/dataset.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <string>

class DataSetTableModel;
class FieldBinder;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class ClickLabel;
class TDm;

class TfrmMember : public QWidget {
  Q_OBJECT

 public:
  // Works on the data module's connection and its customer-group picker record.
  explicit TfrmMember(TDm& dm, QWidget* parent = nullptr);
  ~TfrmMember() override;

  // Set before the window is shown; the select button shows only then.
  MemberPick* PickTarget = nullptr;

  db::DataSet& fqrMember() { return *fqrMember_; }

  // Lists the customers matching edName and cbGroup, by name. Runs on show and on bcmdSeek.
  void RunSearch();

  void bcmdAppendClick();
  void bcmdSaveClick();
  void bcmdDeleteClick();  // asks first
  void bcmdSelectClick();  // also a double click on a row
  void labGubunClick();
  void dbeNameExit();      // numbers a duplicate name of a new row
  void dbeTelExit();       // formats the phone number
  // A new row holding `number` (any form; stored formatted), the name field ready to type into.
  // A change being made to another row is saved first.
  void AppendCustomerWithNumber(const QString& number);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // A change being typed is saved first (false when that failed, and was said).
  bool SettlePendingChange();
  void UpdateButtons();
  void ReportError(const std::exception& error);
  void RefillGroupLists();
  void SyncGrid();

  TDm& dm_;
  std::unique_ptr<db::DataSet> fqrMember_;
  DataSetTableModel* model_ = nullptr;
  FieldBinder* binder_ = nullptr;
  QComboBox* cbGroup_ = nullptr;
  QLineEdit* edName_ = nullptr;
  QPushButton* bcmdSeek_ = nullptr;
  QTableView* rdgMember_ = nullptr;
  QLineEdit* dbeName_ = nullptr;
  QLineEdit* dbeTel_ = nullptr;
  QComboBox* dbcbGroup_ = nullptr;
  ClickLabel* labGubun_ = nullptr;
  QPushButton* bcmdSelect_ = nullptr;
  QPushButton* bcmdAppend_ = nullptr;
  QPushButton* bcmdSave_ = nullptr;
  QPushButton* bcmdDelete_ = nullptr;
  // A new name whose number did not fit (CP949), and why: such a row is not saved.
  std::optional<std::string> unnumbered_name_;
  QString unnumbered_reason_;
};
