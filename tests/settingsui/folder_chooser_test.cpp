/*
 * Exercises the folder dialog as callers run it, modally, with a zero-delay timer that waits for
 * the dialog to show and then presses its buttons. After exec returns, each test reads Applied and
 * SelectedPath. The tests expect Apply to report the tree's current folder, Cancel or close to
 * report no choice, and a path longer than kMaxPathLength to raise one message box while the
 * dialog stays open.
 */
#include "settingsui/folder_chooser.h"
#include "uikit/message_box.h"
#include "support/wait_until.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// Runs the dialog modally as a caller does and lets `act` press its buttons once it is up.
bool RunModal(TfrmGetDirectoryPath& dialog, const std::function<void()>& act) {
  // The zero-delay timer fires only once exec below has started its event loop, so act runs while
  // the dialog is modal.
  QTimer::singleShot(0, &dialog, [&] {
    EXPECT_TRUE(WaitUntil([&] { return dialog.isVisible(); }));
    act();
  });
  return dialog.exec() == QDialog::Accepted;
}

TEST(FolderChooser, ApplyReportsThePreselectedFolder) {
  QTemporaryDir dir;
  QDir(dir.path()).mkpath("a/b");
  TfrmGetDirectoryPath dialog;
  dialog.SetBaseFolder(dir.path());
  dialog.SetSelectedFolder(dir.path() + "/a/b");
  // The selection reaches the tree later, so the test waits until the tree shows the folder before
  // applying.
  ASSERT_TRUE(WaitUntil([&] { return dialog.CurrentTreePath() == dir.path() + "/a/b"; }));
  RunModal(dialog, [&] { dialog.findChild<QPushButton*>("bcmdApply")->click(); });
  EXPECT_TRUE(dialog.Applied());
  EXPECT_EQ(dialog.SelectedPath(), dir.path() + "/a/b");
  EXPECT_EQ(dialog.findChild<QLabel*>("labPath")->text(), dir.path() + "/a/b");
}

TEST(FolderChooser, CancelAndCloseReportNoChoice) {
  QTemporaryDir dir;
  TfrmGetDirectoryPath dialog;
  dialog.SetSelectedFolder(dir.path());
  RunModal(dialog, [&] { dialog.findChild<QPushButton*>("bcmdCancel")->click(); });
  EXPECT_FALSE(dialog.Applied());
  EXPECT_TRUE(dialog.SelectedPath().isEmpty());
  RunModal(dialog, [&] { dialog.close(); });
  EXPECT_FALSE(dialog.Applied());
}

TEST(FolderChooser, ShowingAgainClearsAnEarlierChoiceAndNoSelectionAppliesEmpty) {
  TfrmGetDirectoryPath dialog;
  // With no current index, Apply still applies but reports an empty path. The second run checks
  // that showing the dialog again resets Applied.
  dialog.findChild<QTreeView*>("stTree")->setCurrentIndex({});
  RunModal(dialog, [&] { dialog.bcmdApplyClick(); });
  EXPECT_TRUE(dialog.Applied());
  EXPECT_TRUE(dialog.SelectedPath().isEmpty());
  RunModal(dialog, [&] { dialog.bcmdCancelClick(); });
  EXPECT_FALSE(dialog.Applied());
}

TEST(FolderChooser, APathTooLongIsRefusedNotCut) {
  QTemporaryDir dir;
  QString deep = dir.path();
  while (deep.size() <= TfrmGetDirectoryPath::kMaxPathLength) deep += "/" + QString(40, 'd');
  ASSERT_TRUE(QDir().mkpath(deep));
  TfrmGetDirectoryPath dialog;
  dialog.SetBaseFolder(dir.path());
  dialog.SetSelectedFolder(deep);
  ASSERT_TRUE(WaitUntil([&] { return dialog.CurrentTreePath() == deep; }));
  // TakeShown first empties the record of shown boxes; the queued Ok then answers the one box the
  // refused Apply raises.
  message_box::TakeShown();
  message_box::QueueAnswer(QMessageBox::Ok);
  RunModal(dialog, [&] {
    dialog.bcmdApplyClick();
    // The refused Apply leaves the dialog open, so Cancel is what ends exec.
    EXPECT_TRUE(dialog.isVisible());
    dialog.bcmdCancelClick();
  });
  EXPECT_FALSE(dialog.Applied());
  EXPECT_EQ(message_box::TakeShown().size(), 1);
}

}  // namespace
