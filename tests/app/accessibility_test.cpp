// Every window read the way a screen reader reads it: each button, field, list and grid has a
// name, and each can be reached with the Tab key. Qt's own texts are Korean.

#include "app/logo_window.h"
#include "app/main_window.h"
#include "calllog/tel_history_edit_window.h"
#include "calllog/tel_history_window.h"
#include "customers/member_list_window.h"
#include "export/data_to_excel_dialog.h"
#include "items/item_list_window.h"
#include "items/item_picker.h"
#include "main_window_fixture.h"
#include "settingsui/folder_chooser.h"
#include "settingsui/format_chooser.h"
#include "settingsui/tel_device_window.h"
#include "stats/statistics_window.h"
#include "support/accessibility_walk.h"
#include "uikit/korean_translation.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTabWidget>
#include <QTableView>

namespace {

class AccessibilityTest : public MainWindowFixture {
 protected:
  void TearDown() override { message_box::SetInspector({}); }

  // The unnamed controls of a shown window; and every named control must take the focus by Tab.
  static void ExpectReadable(QWidget& window) {
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(a11y::UnnamedControls(&window).join("\n").toStdString(), "") << window.objectName().toStdString();
    for (QWidget* w : window.findChildren<QWidget*>()) {
      if (!w->isVisibleTo(&window) || !w->isEnabled()) continue;
      // The parts of a grid or list (its corner button) are reached through it.
      bool inside_view = false;
      for (QWidget* up = w->parentWidget(); up && up != &window; up = up->parentWidget())
        if (qobject_cast<QAbstractItemView*>(up)) inside_view = true;
      if (inside_view) continue;
      // The editor's name and state lists: Tab and Enter pass them by (the call's own order).
      if (w->objectName() == "dbcbName" || w->objectName() == "dbcbState") continue;
      const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                           qobject_cast<QComboBox*>(w) || qobject_cast<QTableView*>(w);
      if (!control || (qobject_cast<QLineEdit*>(w) && qobject_cast<QComboBox*>(w->parentWidget()))) continue;
      EXPECT_TRUE(w->focusPolicy() & Qt::TabFocus)
          << window.objectName().toStdString() << "/" << w->objectName().toStdString() << " cannot be reached by Tab";
    }
  }
};

TEST_F(AccessibilityTest, EveryWindowNamesEveryControl) {
  AddCalls(1);
  auto window = MakeWindow();
  ShowAndWait(*window);
  ExpectReadable(*window);

  // Windows that delete themselves when closed live on the heap.
  QPointer<TfrmTelHistory> history = new TfrmTelHistory(*dm_);
  ExpectReadable(*history);
  delete history.data();

  QPointer<TfrmTelHistoryEdit> editor = new TfrmTelHistoryEdit(*dm_);
  editor->CallOid = QString::fromStdString(MakeRecordId(1));
  ExpectReadable(*editor);
  delete editor.data();

  QPointer<TfrmStatistics> stats = new TfrmStatistics(*dm_);
  auto* chart_tabs = stats->findChild<QTabWidget*>("pcCharts");
  for (int i = 0; i < chart_tabs->count(); ++i) {
    chart_tabs->setCurrentIndex(i);
    ExpectReadable(*stats);
  }
  delete stats.data();

  QPointer<TfrmMember> members = new TfrmMember(*dm_);
  ExpectReadable(*members);
  delete members.data();

  PrepareItemPicker(dm_->state_picker, 2);
  TfrmGetgubun items(nullptr, dm_->fdbTel, dm_->state_picker);
  ExpectReadable(items);

  ManualInput input;
  ManualOutput output;
  TfrmTelDevice settings(input, output, {"pulse", {"USB Audio"}}, {"pulse", {"Speakers"}});
  auto* tabs = settings.findChild<QTabWidget*>();
  ASSERT_NE(tabs, nullptr);
  for (int i = 0; i < tabs->count(); ++i) {
    tabs->setCurrentIndex(i);
    ExpectReadable(settings);
  }

  TfrmDataToExcel export_dialog;
  ExpectReadable(export_dialog);
  TfrmGetDirectoryPath folders;
  ExpectReadable(folders);
  FormatChooser formats(QStringLiteral("형식"), AudioFormat{});
  ExpectReadable(formats);
  TfrmLogo logo;
  ExpectReadable(logo);
}

// The exit question as it is shown: Korean buttons a screen reader reads as "확인" and "취소".
TEST_F(AccessibilityTest, TheExitQuestionReadsOkAndCancelInKorean) {
  uikit::InstallKoreanTranslation(*qApp);
  auto window = MakeWindow();
  ShowAndWait(*window);
  QStringList names;
  message_box::SetInspector([&](QMessageBox& box) {
    for (QAbstractButton* button : box.buttons()) {
      QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(button);
      names << button->text() + "=" + iface->text(QAccessible::Name);
    }
    names.sort();
    return QMessageBox::Cancel;
  });
  window->findChild<QAbstractButton*>("mmbExit")->click();
  EXPECT_EQ(names, (QStringList{"취소=취소", "확인=확인"}));
  EXPECT_TRUE(window->isVisible());
}

// Qt's own dialogs and menus speak Korean once the catalogue is loaded, whatever the locale.
TEST_F(AccessibilityTest, QtsOwnTextsAreKorean) {
  ASSERT_TRUE(uikit::InstallKoreanTranslation(*qApp));
  QLineEdit edit;
  edit.setText("x");
  std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
  QStringList items;
  for (QAction* action : menu->actions())
    if (!action->isSeparator()) items << action->text();
  EXPECT_TRUE(items.join(' ').contains(QString::fromUtf8("붙여넣기"))) << items.join(' ').toStdString();

  QFileDialog dialog(nullptr, QStringLiteral("열기"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  QStringList buttons;
  for (QAbstractButton* b : dialog.findChildren<QAbstractButton*>()) buttons << b->text();
  EXPECT_TRUE(buttons.contains(QString::fromUtf8("취소"))) << buttons.join(' ').toStdString();
}

}  // namespace
