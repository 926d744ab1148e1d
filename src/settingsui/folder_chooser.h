#pragma once
// TfrmGetDirectoryPath: a small modal window in which the user picks a folder from a tree. It only
// reports the choice; the caller decides what to do with it.

#include <QDialog>
#include <QString>

class QFileSystemModel;
class QLabel;
class QPushButton;
class QTreeView;

class TfrmGetDirectoryPath : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kMaxPathLength = 254;

  explicit TfrmGetDirectoryPath(QWidget* parent = nullptr);

  // The top of the tree (the file system's root by default).
  void SetBaseFolder(const QString& folder);
  // Selects a folder in the tree (before showing: the caller's current folder).
  void SetSelectedFolder(const QString& folder);
  // The folder selected in the tree now; empty when none.
  QString CurrentTreePath() const;

  // Result flag: true when the user applied a folder.
  bool Applied() const { return applied_; }
  // The folder applied; empty when nothing was selected.
  QString SelectedPath() const { return selected_path_; }

  void bcmdApplyClick();
  void bcmdCancelClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void stTreeChange();

  QFileSystemModel* model_;
  QTreeView* stTree_;
  QLabel* labPath_;
  QPushButton* bcmdApply_;
  QPushButton* bcmdCancel_;
  bool applied_ = false;
  QString selected_path_;
};
