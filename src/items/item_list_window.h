#pragma once
// TfrmGetgubun: the modal window in which the user adds, renames, deletes and reorders the entries
// of one kind of pick list (table ITEMS). Callers use OpenItemPicker (items/item_picker.h); tests
// may create it directly:
//
//   TfrmGetgubun w(nullptr, database, picker);  w.show();   // LoadItems runs on show
//   w.findChild<QPushButton*>("sbAppend")->click();

#include "db/dataset.h"
#include "db/item_picker_record.h"

#include <QDialog>

#include <memory>

class DataSetTableModel;
class FieldBinder;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QToolButton;

class TfrmGetgubun : public QDialog {
  Q_OBJECT

 public:
  TfrmGetgubun(QWidget* owner, db::Database& database, const ItemPickerSpec& picker);
  ~TfrmGetgubun() override;

  const ItemPickerSpec& picker() const { return picker_; }
  db::DataSet& fqrItems() { return *fqrItems_; }
  int LastSortNo() const { return last_sort_no_; }

  // Sizes and places the window and (re)reads the kind's rows, renumbering them when every row
  // has SORTNO 1 or less. Runs when the window is shown.
  void LoadItems();

  void sbAppendClick();
  void sbSaveClick();    // also Enter in dbeDoc
  void sbDeleteClick();  // asks first
  void bcmdCloseClick();
  void sbUpClick();
  void sbDownClick();

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void MoveCurrent(bool up);
  void UpdateButtons();
  void ReportError(const std::exception& error);
  void SyncGridToDataset();

  ItemPickerSpec picker_;
  db::Database& database_;
  std::unique_ptr<db::DataSet> fqrItems_;
  DataSetTableModel* model_ = nullptr;
  FieldBinder* binder_ = nullptr;
  QLabel* labTitle_ = nullptr;
  QTableView* rxdbgItems_ = nullptr;
  QLineEdit* dbeDoc_ = nullptr;
  QToolButton* sbUp_ = nullptr;
  QToolButton* sbDown_ = nullptr;
  QPushButton* sbAppend_ = nullptr;
  QPushButton* sbDelete_ = nullptr;
  QPushButton* sbSave_ = nullptr;
  QPushButton* bcmdClose_ = nullptr;
  int last_sort_no_ = 2;
  int pending_sort_no_ = 0;
};
