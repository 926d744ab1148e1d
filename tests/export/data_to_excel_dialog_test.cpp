// The export dialog offscreen, over a real dataset shown in a grid.

#include "export/data_to_excel_dialog.h"
#include "export/export_table.h"
#include "export/spreadsheet_launcher.h"

#include "call_dataset_fixture.h"
#include "db/dataset_table_model.h"
#include "settingsui/folder_chooser.h"
#include "support/wait_until.h"
#include "uikit/message_box.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace {

// The fixture gives each test a private home folder with a Korean-named desktop, and the three
// fixture calls shown in a grid of four columns. One export dialog is fed from that grid. Opening
// a file is replaced by recording its path in opened_, and message boxes are read back through
// message_box.
class DataToExcelDialog : public CallDataSetTest {
 protected:
  void SetUp() override {
    CallDataSetTest::SetUp();
    // A home of its own whose desktop the desktop's setting names (a Korean folder name, as
    // xdg-user-dirs gives it on a Korean desktop).
    ASSERT_TRUE(home_.isValid());
    // qputenv changes HOME and XDG_CONFIG_HOME for the whole process and any later test, so both
    // are saved here and restored in TearDown.
    saved_home_ = qgetenv("HOME");
    saved_config_ = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(home_.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home_.filePath(".config")));
    desktop_ = home_.filePath(QString::fromUtf8("바탕화면"));
    ASSERT_TRUE(QDir().mkpath(desktop_));
    // The setting uses $HOME, so the dialog has to expand it against the replaced home.
    SetDesktopSetting("$HOME/" + QString::fromUtf8("바탕화면"));

    AddThreeCalls();
    OpenCalls();
    model_ = std::make_unique<DataSetTableModel>(*ds_);
    model_->SetColumns({"NAME", "TELNO", "VIEWSIZEKB", "MEMO1"});
    view_.setModel(model_.get());
    // The dialog takes its columns from the grid, so only the four model columns are exported, not
    // CALCMEMO.
    dialog_.SetSource(GridExportColumns(view_, *ds_), ds_.get());
    dialog_.SetTitle("RECORDING INFO");
    // Recording paths instead of launching a program keeps the test offscreen and lets it check
    // which file would be opened.
    dialog_.open_file = [this](const QString& path) { opened_ << path; };
    // Drops any message recorded before the test starts, so later TakeShown calls see only this
    // test's messages.
    message_box::TakeShown();
  }
  void TearDown() override {
    dialog_.hide();
    qputenv("HOME", saved_home_);
    // An unset XDG_CONFIG_HOME is saved as a null QByteArray and must be unset again rather than
    // set to empty.
    if (saved_config_.isNull()) qunsetenv("XDG_CONFIG_HOME"); else qputenv("XDG_CONFIG_HOME", saved_config_);
  }

  void SetDesktopSetting(const QString& value) {
    QDir().mkpath(home_.filePath(".config"));
    QFile dirs(home_.filePath(".config/user-dirs.dirs"));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Writes one line in the user-dirs format, for example XDG_DESKTOP_DIR="$HOME/바탕화면"; Truncate
    // replaces any earlier setting.
    dirs.write(("XDG_DESKTOP_DIR=\"" + value + "\"\n").toUtf8());
  }

  // These helpers look widgets up by object name.
  QString Text(const char* label) { return dialog_.findChild<QLabel*>(label)->text(); }
  bool Shown(const char* label) { return !dialog_.findChild<QLabel*>(label)->isHidden(); }
  void Click(const char* button) { dialog_.findChild<QAbstractButton*>(button)->click(); }

  // Presses a button of the folder chooser once it is up, then waits for the dialog's handler.
  void ChooseFolder(const std::function<void(TfrmGetDirectoryPath&)>& act) {
    bool acted = false;
    // Click runs the chooser modally and returns only after it closes, so the action is queued
    // first. The zero timer fires inside the chooser's event loop and waits there until the
    // chooser is the visible active modal widget.
    QTimer::singleShot(0, &dialog_, [&] {
      TfrmGetDirectoryPath* chooser = nullptr;
      EXPECT_TRUE(WaitUntil([&] {
        chooser = qobject_cast<TfrmGetDirectoryPath*>(QApplication::activeModalWidget());
        return chooser && chooser->isVisible();
      }));
      if (chooser) act(*chooser);
      acted = true;
    });
    Click("sbPhoto_path_option");
    // acted shows that the queued action ran before the click returned.
    EXPECT_TRUE(acted);
  }

  QTemporaryDir home_;
  QByteArray saved_home_, saved_config_;
  QString desktop_;
  std::unique_ptr<DataSetTableModel> model_;
  QTableView view_;
  TfrmDataToExcel dialog_;
  QStringList opened_;
};

TEST_F(DataToExcelDialog, OpensOnTheDesktopAndTheModeShowsTheMemoNote) {
  dialog_.show();
  // The title is the Korean for "confirm", and the progress label reads the Korean for "progress
  // state" followed by a colon.
  EXPECT_EQ(dialog_.windowTitle(), QString::fromUtf8("확인"));
  EXPECT_EQ(Text("labTemppath"), desktop_);
  EXPECT_EQ(Text("labIng"), QString::fromUtf8("진행상태:"));
  // HTML is the default mode, and the memo note shows only while the worksheet mode is chosen.
  EXPECT_TRUE(dialog_.findChild<QRadioButton*>("rgModeHtml")->isChecked());
  EXPECT_FALSE(Shown("labMemo255"));
  Click("rgModeExcel");
  EXPECT_TRUE(Shown("labMemo255"));
  Click("rgModeHtml");
  EXPECT_FALSE(Shown("labMemo255"));
}

TEST_F(DataToExcelDialog, TheModeMovesNoControlAndTheDialogKeepsItsSize) {
  dialog_.show();
  QApplication::processEvents();
  // Records each named widget's position in dialog coordinates together with its size, so the test
  // can check that showing the memo note shifts nothing.
  const auto places = [&] {
    QList<QRect> out;
    for (const char* name : {"bcmdOk", "bcmdCancel", "rgModeHtml", "rgModeExcel", "cgIng", "labTemppath", "Label2"})
    {
      QWidget* w = dialog_.findChild<QWidget*>(name);
      out << QRect(w->mapTo(&dialog_, QPoint(0, 0)), w->size());
    }
    return out;
  };
  const QList<QRect> before = places();
  Click("rgModeExcel");
  QApplication::processEvents();
  EXPECT_TRUE(Shown("labMemo255"));
  EXPECT_EQ(places(), before);
  // Equal minimum and maximum sizes mean the dialog cannot be resized.
  EXPECT_EQ(dialog_.minimumSize(), dialog_.maximumSize());
  EXPECT_GE(dialog_.width(), 461);
  EXPECT_GE(dialog_.height(), 315);
}

TEST_F(DataToExcelDialog, FolderChooserCancelKeepsTheFolderAndApplySetsIt) {
  dialog_.show();
  const QString other = home_.filePath("other");
  ASSERT_TRUE(QDir().mkpath(other));
  ChooseFolder([&](TfrmGetDirectoryPath& chooser) {
    // The current folder is preselected.
    EXPECT_TRUE(WaitUntil([&] { return chooser.CurrentTreePath() == desktop_; }));
    chooser.SetSelectedFolder(other);
    chooser.findChild<QPushButton*>("bcmdCancel")->click();
  });
  // Cancel leaves the dialog's folder as it was, even though another folder was selected in the
  // chooser.
  EXPECT_EQ(Text("labTemppath"), desktop_);
  ChooseFolder([&](TfrmGetDirectoryPath& chooser) {
    chooser.SetSelectedFolder(other);
    EXPECT_TRUE(WaitUntil([&] { return chooser.CurrentTreePath() == other; }));
    chooser.findChild<QPushButton*>("bcmdApply")->click();
  });
  EXPECT_EQ(Text("labTemppath"), other);
  // Minimised and brought back: the chosen folder stays.
  dialog_.hide();
  // Hiding and showing again must not reset the folder to the desktop.
  dialog_.show();
  EXPECT_EQ(dialog_.TempFolder(), other);
}

TEST(SpreadsheetLauncher, StartsASpreadsheetProgramRatherThanTheBrowserAnHtmlFileWouldGet) {
  struct Case {
    QStringList installed;
    std::optional<ProgramCall> expected;
  };
  const QString file = QStringLiteral("/home/kim/바탕화면/excel_temp.htm");
  // The cases run from most to least preferred: localc wins when present, then libreoffice or
  // soffice with --calc, then gnumeric. With none of them, no call is returned.
  const Case cases[] = {
      {{"localc", "libreoffice", "gnumeric"}, ProgramCall{"/usr/bin/localc", {file}}},
      {{"libreoffice", "gnumeric"}, ProgramCall{"/usr/bin/libreoffice", {"--calc", file}}},
      {{"soffice"}, ProgramCall{"/usr/bin/soffice", {"--calc", file}}},
      {{"gnumeric"}, ProgramCall{"/usr/bin/gnumeric", {file}}},
      {{"firefox"}, std::nullopt},  // the desktop's choice then
  };
  for (const Case& c : cases) {
    // The lookup answers /usr/bin/<name> for the names listed in the case and an empty string for
    // any other name.
    const auto call = SpreadsheetCall(file, [&](const QString& name) {
      return c.installed.contains(name) ? QStringLiteral("/usr/bin/") + name : QString();
    });
    ASSERT_EQ(call.has_value(), c.expected.has_value()) << c.installed.join(',').toStdString();
    if (call) {
      EXPECT_EQ(call->program, c.expected->program);
      EXPECT_EQ(call->arguments, c.expected->arguments);
    }
  }
}

TEST_F(DataToExcelDialog, ExportReplacesAnExistingFileShowsProgressAndOpensIt) {
  const QString path = desktop_ + "/excel_temp.xls";
  {
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // The old file of 50000 x bytes is far larger than three exported rows, so any leftover run of
    // x would show that it was written over in place instead of replaced.
    old.write(QByteArray(50000, 'x'));
  }
  dialog_.show();
  Click("rgModeExcel");
  Click("bcmdOk");
  EXPECT_EQ(opened_, QStringList{path});
  EXPECT_TRUE(message_box::TakeShown().isEmpty());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  // The file must start and end with the byte sequences the test expects of the worksheet format.
  EXPECT_TRUE(bytes.startsWith(QByteArray::fromHex("090808000000100000000000")));
  EXPECT_TRUE(bytes.endsWith(QByteArray::fromHex("0a000000")));
  EXPECT_FALSE(bytes.contains("xxxx"));
  // Progress counts data rows: three calls give 3 / 3.
  EXPECT_EQ(Text("labIng"), "3 / 3");
  EXPECT_EQ(dialog_.findChild<QProgressBar*>("cgIng")->value(), 3);
  // After a successful export, the dialog accepts and hides.
  EXPECT_EQ(dialog_.result(), QDialog::Accepted);
  EXPECT_FALSE(dialog_.isVisible());
}

// Figures a window worked out, held in memory, go through the same dialog in both forms: numbers
// as number cells in the HTML table, every cell a label in the worksheet.
TEST_F(DataToExcelDialog, ATableHeldInMemoryIsExportedInBothForms) {
  ExportTable table;
  // Columns pair a field name with a CP949 caption; the rows mix a date-like string, text with
  // angle brackets, and integers.
  table.columns = {{"DAY", cp949::FromQStringLossy(QString::fromUtf8("날짜"))}, {"CALLS", cp949::FromQStringLossy(QString::fromUtf8("통화 수"))}};
  table.rows.push_back({db::Value("2024-03-31"), db::Value(12)});
  table.rows.push_back({db::Value(cp949::FromQStringLossy(QString::fromUtf8("<합계>"))), db::Value(1234567)});
  // SetSource with a table replaces the grid and dataset set in SetUp.
  dialog_.SetSource(&table);
  dialog_.SetIncludeTitleRow(true);
  dialog_.show();
  Click("bcmdOk");
  QFile html(desktop_ + "/excel_temp.htm");
  ASSERT_TRUE(html.open(QIODevice::ReadOnly));
  const QByteArray page = html.readAll();
  // In HTML, captions are centred, integers are right-aligned, and < and > in text are escaped.
  EXPECT_TRUE(page.contains("<td align='Center'>DAY</td>")) << page.constData();
  EXPECT_TRUE(page.contains(QByteArray::fromStdString("<td align='Center'>" + cp949::FromQStringLossy(QString::fromUtf8("통화 수")) + "</td>")));
  EXPECT_TRUE(page.contains("<td>2024-03-31</td>\n<td align='Right'>12</td>"));
  EXPECT_TRUE(page.contains(QByteArray::fromStdString("<td>&lt;" + cp949::FromQStringLossy(QString::fromUtf8("합계")) + "&gt;</td>\n<td align='Right'>1234567</td>")));

  // A second dialog is used so that the first one's SetIncludeTitleRow(true) does not carry over;
  // its open_file is silenced as well.
  TfrmDataToExcel again;
  again.open_file = [](const QString&) {};
  again.SetSource(&table);
  again.show();
  again.findChild<QAbstractButton*>("rgModeExcel")->click();
  again.findChild<QAbstractButton*>("bcmdOk")->click();
  QFile xls(desktop_ + "/excel_temp.xls");
  ASSERT_TRUE(xls.open(QIODevice::ReadOnly));
  const QByteArray sheet = xls.readAll();
  // Row 2 (no title row), column 1: the number's digits.
  EXPECT_TRUE(sheet.contains(QByteArray::fromHex("04020f000200010000000700") + "1234567"));
  EXPECT_EQ(again.findChild<QLabel*>("labIng")->text(), "2 / 2");
}

TEST_F(DataToExcelDialog, AMissingFolderSendsTheFileHome) {
  // The setting names a folder that is never created.
  SetDesktopSetting("$HOME/" + QString::fromUtf8("없는폴더"));
  dialog_.show();
  // The dialog still shows the configured folder even though it does not exist.
  ASSERT_EQ(Text("labTemppath"), home_.filePath(QString::fromUtf8("없는폴더")));
  Click("bcmdOk");
  // On writing, the file goes to the home folder instead, and that path is the one opened.
  EXPECT_EQ(opened_, QStringList{home_.filePath("excel_temp.htm")});
  QFile file(home_.filePath("excel_temp.htm"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.readAll().endsWith("</html>\n"));
}

TEST_F(DataToExcelDialog, AFileThatCannotBeWrittenIsReportedAndNotOpened) {
  // A folder where the file should be: it can be neither removed nor replaced.
  ASSERT_TRUE(QDir().mkpath(desktop_ + "/excel_temp.htm/keep"));
  dialog_.show();
  // The failure box is answered in advance with Ok so the click returns; shown messages are
  // recorded as title|text, here the Korean for "confirm" and "Excel save failed".
  message_box::QueueAnswer(QMessageBox::Ok);
  Click("bcmdOk");
  const QStringList shown = message_box::TakeShown();
  ASSERT_EQ(shown.size(), 1);
  EXPECT_TRUE(shown[0].startsWith(QString::fromUtf8("확인|엑셀저장이 실패했습니다"))) << shown[0].toStdString();
  EXPECT_TRUE(opened_.isEmpty());
  // After a failure, nothing is opened and the dialog still closes.
  EXPECT_FALSE(dialog_.isVisible());
}

TEST_F(DataToExcelDialog, ALongExportKeepsTheWindowAliveAndShowsProgress) {
  // 20000 extra rows make the export long enough for progress to be seen midway; with the three
  // calls that is 20003 rows.
  fdb_.ExecuteImmediate(
      "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 20000) DO BEGIN "
      "INSERT INTO VESPERMALLOW (OID, NAME, TELNO, RECFILESIZE) VALUES ('9' || LPAD(:I, 6, '0'), 'n', '02)1', :I); "
      "I = I + 1; END END");
  // Reopen makes the dataset see the rows added behind it.
  ds_->Reopen();
  dialog_.show();
  // A timer of the window's own runs during the export, and sees the progress move.
  QStringList seen;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { seen << Text("labIng"); });
  // A 1 ms timer fires during the export only if the export lets the event loop run; each tick
  // records the progress label.
  timer.start(1);
  Click("bcmdOk");
  timer.stop();
  EXPECT_EQ(Text("labIng"), "20003 / 20003");
  ASSERT_FALSE(seen.isEmpty());
  // Some recorded label must show a count below the total, which shows the progress moved before
  // the end.
  const bool midway = std::any_of(seen.begin(), seen.end(), [](const QString& text) {
    return text.endsWith(" / 20003") && text != "20003 / 20003";
  });
  EXPECT_TRUE(midway) << seen.join(", ").toStdString();
  EXPECT_EQ(opened_.size(), 1);
}

// Rows numbered 0..count-1 after the three calls of the fixture.
void AddNumberedCalls(db::Database& fdb, int count) {
  // OIDs are '9' followed by six zero-padded digits, for example 9000000 for I = 0, so they sort
  // after the fixture's 1, 2 and 3.
  fdb.ExecuteImmediate("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < " + std::to_string(count) +
                       ") DO BEGIN INSERT INTO VESPERMALLOW (OID, NAME, TELNO, RECFILESIZE) "
                       "VALUES ('9' || LPAD(:I, 6, '0'), 'n', '02)1', :I); I = I + 1; END END");
}

TEST_F(DataToExcelDialog, PastWhatCommonReadersTakeTheWorksheetIsOfferedAsHtml) {
  AddNumberedCalls(fdb_, 16381);  // with the three calls and the heading row: 16,385 rows
  ds_->Reopen();
  const QString xls = desktop_ + "/excel_temp.xls";
  const QString htm = desktop_ + "/excel_temp.htm";
  dialog_.show();
  Click("rgModeExcel");

  // Asking for the worksheet past the threshold shows one question whose text names the row count,
  // 16,385, with or without the comma.
  message_box::QueueAnswer(QMessageBox::Cancel);  // nothing written, the dialog stays
  Click("bcmdOk");
  QStringList shown = message_box::TakeShown();
  ASSERT_EQ(shown.size(), 1);
  EXPECT_TRUE(shown[0].contains(QRegularExpression(QStringLiteral("16,?385행")))) << shown[0].toStdString();
  EXPECT_TRUE(dialog_.isVisible());
  EXPECT_FALSE(QFile::exists(xls));
  EXPECT_FALSE(QFile::exists(htm));

  // Yes writes HTML instead; only the one question is shown.
  message_box::QueueAnswer(QMessageBox::Yes);  // Html instead
  Click("bcmdOk");
  EXPECT_EQ(opened_, QStringList{htm});
  EXPECT_FALSE(QFile::exists(xls));
  EXPECT_EQ(message_box::TakeShown().size(), 1);

  // One row fewer is asked nothing.
  fdb_.ExecuteImmediate("DELETE FROM VESPERMALLOW WHERE OID = '9000000'");
  // With 9000000 gone there are 16,384 rows counting the heading, and the worksheet is written
  // straight away. The dialog keeps the worksheet mode chosen earlier, as the opened .xls path
  // shows.
  ds_->Reopen();
  opened_.clear();
  dialog_.show();
  Click("bcmdOk");
  EXPECT_TRUE(message_box::TakeShown().isEmpty());
  EXPECT_EQ(opened_, QStringList{xls});
}

TEST_F(DataToExcelDialog, ARefusedWorksheetLeavesThePreviousFileAsItWas) {
  // 65536 added rows, plus the three calls and the heading, make 65,540 rows.
  AddNumberedCalls(fdb_, 65536);
  ds_->Reopen();
  const QString xls = desktop_ + "/excel_temp.xls";
  {
    QFile old(xls);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("previous export");
  }
  dialog_.show();
  Click("rgModeExcel");
  // No answers the HTML offer by keeping the worksheet, and Ok then dismisses the failure message
  // that follows.
  message_box::QueueAnswer(QMessageBox::No);  // the worksheet all the same
  message_box::QueueAnswer(QMessageBox::Ok);
  Click("bcmdOk");
  const QStringList shown = message_box::TakeShown();
  ASSERT_EQ(shown.size(), 2);
  EXPECT_TRUE(shown[1].startsWith(QString::fromUtf8("확인|엑셀저장이 실패했습니다"))) << shown[1].toStdString();
  EXPECT_TRUE(opened_.isEmpty());
  QFile file(xls);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The failed write leaves the earlier file exactly as it was.
  EXPECT_EQ(file.readAll(), "previous export");
}

// The grid over the exported dataset does not follow the walk (each step would move its current
// row, scroll, repaint and, with a screen reader running, be announced): it hears of the rows
// fetched once, and stays on the row it was on.
TEST_F(DataToExcelDialog, TheGridNeitherFollowsNorHearsEveryRowOfTheWalk) {
  AddNumberedCalls(fdb_, 500);
  ds_->Reopen();
  view_.show();
  // The dataset sits on row 5 before the export and must be back there after each one.
  ASSERT_TRUE(ds_->MoveTo(5));
  int moves = 0, inserts = 0, scrolls = 0;
  QObject::connect(model_.get(), &DataSetTableModel::currentRowChanged, [&] { ++moves; });
  QObject::connect(model_.get(), &QAbstractItemModel::rowsInserted, [&] { ++inserts; });
  // Counts the dataset's scroll callbacks during the export.
  ds_->AfterScroll = [&](db::DataSet&) { ++scrolls; };
  for (const char* mode : {"rgModeHtml", "rgModeExcel"}) {
    SCOPED_TRACE(mode);
    moves = inserts = scrolls = 0;
    dialog_.show();
    Click(mode);
    Click("bcmdOk");
    // opened_ keeps growing across the two modes, so it holds one path after HTML and two after
    // the worksheet.
    EXPECT_EQ(opened_.size(), mode == std::string("rgModeHtml") ? 1 : 2);
    // At most one move, one insert notice and one scroll are allowed per export, however many of
    // the 503 rows are walked.
    EXPECT_LE(moves, 1);
    EXPECT_LE(scrolls, 1);
    EXPECT_LE(inserts, 1);
    EXPECT_EQ(ds_->RecNo(), 5);
    // The 500 numbered rows and the three fixture calls are all fetched by the export.
    EXPECT_EQ(model_->rowCount(), 503);
  }
}

// The entry the history browser calls: a modal dialog with the caller's options, nothing
// written when the user cancels.
TEST_F(DataToExcelDialog, ExportGridToExcelShowsTheCallersOptionsAndCancelWritesNothing) {
  bool checked = false;
  // ExportGridToExcel blocks in a modal dialog, so the checks are queued to run inside its event
  // loop once it is showing.
  QTimer::singleShot(0, [&] {
    TfrmDataToExcel* shown = nullptr;
    EXPECT_TRUE(WaitUntil([&] {
      shown = qobject_cast<TfrmDataToExcel*>(QApplication::activeModalWidget());
      return shown && shown->isVisible();
    }));
    if (!shown) return;
    // With the flags false and true, the memo option is off, the title option is on, and the
    // folder is the desktop.
    EXPECT_TRUE(shown->findChild<QCheckBox*>("cbTitle")->isChecked());
    EXPECT_FALSE(shown->findChild<QCheckBox*>("cbTomemo")->isChecked());
    EXPECT_EQ(shown->TempFolder(), desktop_);
    checked = true;
    shown->findChild<QPushButton*>("bcmdCancel")->click();
  });
  ExportGridToExcel(&view_, *ds_, "RECORDING INFO", false, true);
  EXPECT_TRUE(checked);
  // Cancelling writes nothing to the desktop or to the home fallback.
  EXPECT_TRUE(QDir(desktop_).entryList(QDir::Files).isEmpty());
  EXPECT_FALSE(QFile::exists(home_.filePath("excel_temp.htm")));
}

TEST_F(DataToExcelDialog, GridColumnsInVisualOrderWithTheirHeadings) {
  model_->setHeaderData(0, Qt::Horizontal, QString::fromUtf8("이름"));
  // moveSection changes only the visual order, and the export must follow it, starting with
  // VIEWSIZEKB.
  view_.horizontalHeader()->moveSection(2, 0);  // VIEWSIZEKB first
  view_.setColumnHidden(1, true);               // TELNO not shown
  // The hidden TELNO column is dropped, leaving three columns. The renamed heading comes back in
  // CP949, and calculated fields are marked as such and keep their types.
  const std::vector<ExportColumn> columns = GridExportColumns(view_, *ds_);
  ASSERT_EQ(columns.size(), 3u);
  EXPECT_EQ(columns[0].field_name, "VIEWSIZEKB");
  EXPECT_TRUE(columns[0].calculated);
  EXPECT_EQ(columns[0].type, db::Field::Type::Integer);
  EXPECT_EQ(columns[1].field_name, "NAME");
  EXPECT_EQ(columns[1].caption, Cp949("이름"));
  EXPECT_EQ(columns[2].field_name, "MEMO1");
  EXPECT_EQ(columns[2].type, db::Field::Type::Blob);
}

}  // namespace
