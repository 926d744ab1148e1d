#include "app/main_window.h"
#include "main_window_fixture.h"
#include "calllog/tel_history_edit_window.h"
#include "calllog/tel_history_window.h"
#include "config/cp949.h"
#include "config/date_time.h"
#include "config/ini_file.h"
#include "db/data_module.h"
#include "db/record_id.h"
#include "db/table_statements.h"
#include "recorder/fake_devices.h"
#include "skin/skin_slider.h"
#include "stats/statistics_window.h"
#include "support/db/test_database.h"
#include "support/line_signals.h"
#include "support/wait_until.h"
#include "uikit/message_box.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QPointer>
#include <QFile>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTableView>
#include <QToolButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

using MainWindowTest = MainWindowFixture;

TEST_F(MainWindowTest, FirstShowLoadsTheListFillsTheStatusBarAndStampsTheProfile) {
  AddCalls(3);
  tdb_.folder().WriteFile("System/version.ini", "[VERSION]\r\nversion=Ver:02.00_2026/12/01:1\r\n");
  tdb_.folder().WriteFile("System/vespermallow.ini",
                          "[PROGRAM_INFO]\r\nhomepage=http://office.test\r\n[USER_INFO]\r\nname=x\r\n"
                          "upgrade_lastcheckdate=2001-01-01\r\n");
  ReadSettingsFiles();
  auto window = MakeWindow();
  ShowAndWait(*window);
  EXPECT_EQ(window->recentList().model()->rowCount(), 3);
  EXPECT_EQ(window->findChild<QLabel*>("sbStatePanel0")->text(), "Ver:02.00_2026/12/01:1");
  EXPECT_EQ(window->findChild<QLabel*>("sbStatePanel1")->text(), QString::fromUtf8("주)Orvandel"));
  EXPECT_EQ(window->findChild<QLabel*>("sbStatePanel2")->text(), "http://office.test");
  EXPECT_EQ(window->findChild<QLabel*>("labSound_base_value")->text(), "20.7");
  // The office profile is stamped with today and written back at once.
  ASSERT_TRUE(WaitUntil([&] {
    return Settings().ReadString("USER_INFO", "upgrade_lastcheckdate", "") == FormatDate(QDateTime::currentDateTime()).toStdString();
  }));
  EXPECT_EQ(Settings().ReadString("USER_INFO", "name", "?"), "");
  // Full size at the bottom right of the work area.
  const QRect work = window->screen()->availableGeometry();
  EXPECT_EQ(window->height(), 600);
  EXPECT_EQ(window->pos(), QPoint(work.right() + 1 - 410 - 4, work.bottom() + 1 - 600 - 4));
}

// The records come from the data module, which read them at the start: the window reads no
// settings file again (a file changed since is not what the window goes by).
TEST_F(MainWindowTest, TheWindowGoesByTheRecordsOfTheDataModule) {
  tdb_.folder().WriteFile("System/vespermallow.ini", "[PROGRAM_INFO]\r\nhomepage=http://file.test\r\n"
                                                     "[SECTION_BASE]\r\nFORM_FULL_SIZE=1\r\n");
  dm_->office_profile.homepage = "http://module.test";
  dm_->app_settings.FORM_FULL_SIZE = 0;
  auto window = MakeWindow();
  ShowAndWait(*window);
  EXPECT_EQ(window->findChild<QLabel*>("sbStatePanel2")->text(), "http://module.test");
  EXPECT_FALSE(window->FullSize());
}

TEST_F(MainWindowTest, TheStatusBarShowsItsTextsWhole) {
  // The defaults: the version text and the maker's home page.
  auto window = MakeWindow();
  ShowAndWait(*window);
  QApplication::processEvents();
  for (const char* name : {"sbStatePanel0", "sbStatePanel1", "sbStatePanel2"}) {
    auto* panel = window->findChild<QLabel*>(name);
    ASSERT_FALSE(panel->text().isEmpty()) << name;
    EXPECT_LE(QFontMetrics(panel->font()).horizontalAdvance(panel->text()), panel->contentsRect().width())
        << name << " " << panel->text().toStdString();
    EXPECT_LE(panel->mapTo(window.get(), QPoint(panel->width(), 0)).x(), window->width()) << name;
  }
}

TEST_F(MainWindowTest, ExitAsksFirstCancelKeepsRunningOkSavesTheLiveDeviceValues) {
  auto window = MakeWindow();
  ShowAndWait(*window);
  window->findChild<SkinSlider*>("mmsMicvolume")->setValue(30000);
  window->findChild<QAbstractButton*>("mmbRecord")->click();  // a take in progress
  ASSERT_TRUE(window->recorder().Recording());
  input_->Push(std::vector<std::uint8_t>(8000, 200));

  message_box::QueueAnswer(QMessageBox::Cancel);
  window->mmbExitClick();
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(window->recorder().Recording());
  EXPECT_FALSE(Settings().Value("SECTION_BASE", "wavein_volume").has_value());

  message_box::QueueAnswer(QMessageBox::Ok);
  window->mmbExitClick();
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(message_box::TakeShown(), QStringList(2, QString::fromUtf8("확인|프로그램을 종료하시겠습니까 ?")));
  EXPECT_EQ(Settings().ReadInteger("SECTION_BASE", "wavein_volume", 0), 30000);
  EXPECT_EQ(Settings().ReadString("SECTION_BASE", "RECORD_WAVEIN_DEVICENAME", ""), "manual input");
  // The take was completed: its row has an end time and the size of its audio.
  db::DataSet ds(dm_->fdbTel);
  ApplyTableStatements(ds, CallTableStatements());
  ds.Open();
  ASSERT_FALSE(ds.Eof());
  EXPECT_GT(ds.FieldByName("RECFILESIZE").AsInteger(), 0);
  EXPECT_TRUE(QFile::exists(tdb_.folder().File("DataVoice/") + ds.FieldByName("RECFILE").AsQString()));
}

// As the program starts: the window is built while the database opens on a thread of its own; its
// first show has the list, and this desk's field titles (which it does not show) are read right after.
TEST_F(MainWindowTest, BuiltWhileTheDatabaseOpensItsFirstShowHasTheListAndTheTitles) {
  AddCalls(3);
  dm_->fdbTel.ExecuteImmediate("UPDATE FTITLE SET FTITLE1 = 'deal'");
  dm_.reset();
  dm_ = std::make_unique<TDm>(TDm::kOpenInBackground);
  auto window = MakeWindow();
  std::string titles_when_shown = "?";
  QObject::connect(window.get(), &TfrmVespermallow::firstShown, window.get(),
                   [&] { titles_when_shown = dm_->app_settings.field_titles[0].str(); });
  ShowAndWait(*window);
  EXPECT_EQ(window->recentList().model()->rowCount(), 3);
  EXPECT_EQ(titles_when_shown, "");
  ASSERT_TRUE(WaitUntil([&] { return dm_->app_settings.field_titles[0].str() == "deal"; }, 5000));
  EXPECT_TRUE(dm_->fdbTel.Connected());
}

TEST_F(MainWindowTest, SettingsDialogCancelSavesNothingAndConfirmSavesTheCopy) {
  auto window = MakeWindow();
  window->RunSettingsDialog = [](QWidget*, AppSettings& working) {
    working.sound_level_base = 77;
    return false;  // Cancel
  };
  ShowAndWait(*window);
  window->findChild<QCheckBox*>("cbAuto")->click();  // Auto on (its handler saves that)
  ASSERT_TRUE(window->recorder().AutoChecked());
  const QString ini = tdb_.folder().File("System/vespermallow.ini");
  const QByteArray before = [&] { QFile f(ini); return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray(); }();
  // Another workstation renames a free field meanwhile: a Cancel here must not put ours back.
  dm_->fdbTel.ExecuteImmediate("UPDATE FTITLE SET FTITLE1 = 'elsewhere'");

  window->mmbConfigClick();
  QFile after(ini);
  ASSERT_TRUE(after.open(QIODevice::ReadOnly));
  EXPECT_EQ(after.readAll(), before);
  EXPECT_EQ(ScalarText("SELECT FTITLE1 FROM FTITLE"), "elsewhere");
  EXPECT_TRUE(window->findChild<QCheckBox*>("cbAuto")->isChecked());
  EXPECT_TRUE(window->recorder().AutoActionDue());  // listening resumes

  window->RunSettingsDialog = [](QWidget*, AppSettings& working) {
    working.sound_level_base = 77;
    working.sound_auto_recording = 0;
    return true;  // OK
  };
  window->mmbConfigClick();
  EXPECT_EQ(Settings().ReadInteger("SECTION_BASE", "sound_level_base", 0), 77);
  EXPECT_EQ(Settings().ReadInteger("SECTION_BASE", "sound_auto_recording", 1), 0);
  EXPECT_FALSE(window->findChild<QCheckBox*>("cbAuto")->isChecked());
  EXPECT_FALSE(window->recorder().AutoActionDue());
}

TEST_F(MainWindowTest, ATakeInProgressWhenTheWindowEndsWithoutItsCloseStepsIsCompleted) {
  auto window = MakeWindow();
  ShowAndWait(*window);
  window->findChild<QAbstractButton*>("mmbRecord")->click();
  ASSERT_TRUE(window->recorder().Recording());
  input_->Push(std::vector<std::uint8_t>(8000, 200));
  window.reset();  // message 1234 or an accepted update: no close steps

  ASSERT_TRUE(dm_->ConnectDatabase());
  db::DataSet ds(dm_->fdbTel);
  ApplyTableStatements(ds, CallTableStatements());
  ds.Open();
  ASSERT_FALSE(ds.Eof());
  EXPECT_GT(ds.FieldByName("RECFILESIZE").AsInteger(), 0);  // set only when the row is completed
}

// Without a tray the minimised window stays minimised; hidden or minimised, nobody sees the levels
// and the clock, so the recorder is told to rest them (and to hand on the line's blocks in batches).
TEST_F(MainWindowTest, TheRecorderShowsItsDisplayOnlyWhileTheWindowIsSeen) {
  auto window = MakeWindow();
  ShowAndWait(*window);
  Recorder& recorder = window->recorder();
  EXPECT_TRUE(recorder.DisplayShown());
  window->showMinimized();
  ASSERT_TRUE(WaitUntil([&] { return window->isMinimized(); }));
  EXPECT_FALSE(recorder.DisplayShown());
  window->showNormal();
  ASSERT_TRUE(WaitUntil([&] { return !window->isMinimized(); }));
  EXPECT_TRUE(recorder.DisplayShown());
  window->hide();
  EXPECT_FALSE(recorder.DisplayShown());
  window->show();
  EXPECT_TRUE(recorder.DisplayShown());
}

TEST_F(MainWindowTest, SizeToggleKeepsTheTopAndGrowingMovesUpOnAShortScreen) {
  auto window = MakeWindow();
  ShowAndWait(*window);
  auto* toggle = window->findChild<QToolButton*>("rsbTelhistory");
  const QPoint full_at = window->pos();
  toggle->click();
  EXPECT_EQ(window->height(), 188);
  EXPECT_EQ(window->pos(), full_at);
  EXPECT_EQ(dm_->app_settings.FORM_FULL_SIZE, 0);
  toggle->click();
  EXPECT_EQ(window->height(), 600);
  EXPECT_EQ(dm_->app_settings.FORM_FULL_SIZE, 1);
  // From base size low on the screen, growing moves the window up to stay in the work area.
  toggle->click();
  const QRect work = window->screen()->availableGeometry();
  window->move(window->x(), work.bottom() - 190);
  toggle->click();
  EXPECT_EQ(window->y(), work.top() + work.height() - 600 - 4);
}

TEST_F(MainWindowTest, DraggingTheRecorderAreaStopsAtTheLimits) {
  auto window = MakeWindow();
  ShowAndWait(*window);
  QWidget* center = window->findChild<QWidget*>("mmpCenter");
  const QPoint start = window->pos();
  QTest::mousePress(center, Qt::LeftButton, {}, QPoint(100, 100));
  QMouseEvent move(QEvent::MouseMove, QPointF(60, 80), center->mapToGlobal(QPointF(60, 80)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(center, &move);
  EXPECT_EQ(window->pos(), start + QPoint(-40, -20));
  // Far up and left: each axis stops by itself.
  QMouseEvent far(QEvent::MouseMove, QPointF(-5000, 100), center->mapToGlobal(QPointF(-5000, 100)), Qt::NoButton,
                  Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(center, &far);
  EXPECT_EQ(window->pos().x(), start.x() - 40);
  QTest::mouseRelease(center, Qt::LeftButton, {}, QPoint(100, 100));
}

// Each take's row goes to the top of the list, which keeps to its limit.
TEST_F(MainWindowTest, TakesGoToTheTopOfTheListWhichKeepsItsLimit) {
  AddCalls(100);
  auto window = MakeWindow();
  ShowAndWait(*window);
  db::DataSet& ds = window->recentList().fqrTel();
  EXPECT_EQ(ds.FetchedCount(), 80);
  for (int i = 0; i < 3; ++i) {
    window->recorder().RecordPressed();
    window->recorder().StopPressed();
  }
  const QString last = QFileInfo(window->recorder().PlayerFile()).fileName();
  ASSERT_TRUE(WaitUntil([&] {
    ds.First();
    return ds.FieldByName("RECFILE").AsQString() == last;
  }));
  EXPECT_EQ(ds.FieldByName("INOUT").AsString(), Cp("수신"));
  EXPECT_EQ(ds.FetchedCount(), 80);
}

// The user highlights a row, then a take starts (its row goes to the top and the dataset's cursor
// with it): play, double click and Ctrl+Delete still act on the highlighted row, and the take's
// own row cannot be deleted while it is being recorded.
TEST_F(MainWindowTest, TheRecentListActsOnTheHighlightedRowWhileATakeStarts) {
  AddCalls(3);  // listed newest first: old_3, old_2, old_1
  const std::string chosen_oid = ScalarText("SELECT OID FROM VESPERMALLOW WHERE RECFILE = 'old_2.wav'");
  QFile chosen_file(tdb_.folder().File("DataVoice/old_2.wav"));
  ASSERT_TRUE(chosen_file.open(QIODevice::WriteOnly));
  chosen_file.close();
  auto window = MakeWindow();
  QString opened_oid;
  window->OpenCallEditor = [&](QWidget*, const QString& oid, db::DataSet*) { opened_oid = oid; };
  ShowAndWait(*window);
  RecentCallList& list = window->recentList();
  QString played;
  list.playback.IsOwnPlayerRunning = [] { return false; };
  list.playback.StopPlayback = [] {};
  list.playback.PlayInExternalPlayer = [&](const QString& path) { played = path; };
  list.playback.RecordingFolder = [&] { return tdb_.folder().File("DataVoice"); };
  QTableView* grid = list.rdgTel();
  auto row_centre = [&](int row) { return grid->visualRect(list.model()->index(row, 1)).center(); };
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, row_centre(1));
  ASSERT_EQ(grid->currentIndex().row(), 1);

  auto start_take = [&] {
    window->findChild<QAbstractButton*>("mmbRecord")->click();
    ASSERT_TRUE(window->recorder().Recording());
    input_->Push(std::vector<std::uint8_t>(8000, 200));
  };
  start_take();
  ASSERT_EQ(list.model()->rowCount(), 4);
  EXPECT_EQ(grid->currentIndex().row(), 2);  // the highlight stayed on old_2
  list.nnPlayClick();
  EXPECT_TRUE(played.endsWith(QStringLiteral("/old_2.wav"))) << played.toStdString();
  window->recorder().StopPressed();

  start_take();
  // The list was read again as the take started: the first press after that selects only.
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, row_centre(3));
  QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, row_centre(3));
  EXPECT_EQ(opened_oid, QString::fromStdString(chosen_oid));
  window->recorder().StopPressed();

  start_take();
  const std::string take_file = QFileInfo(window->recorder().CurrentTakePath()).fileName().toStdString();
  ASSERT_EQ(grid->currentIndex().row(), 4);
  message_box::TakeShown();
  message_box::QueueAnswer(QMessageBox::Ok);
  QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(message_box::TakeShown(), QStringList(QString::fromUtf8("확인|레코드를 삭제하시겠습니까?")));
  EXPECT_EQ(ScalarText("SELECT COUNT(*) FROM VESPERMALLOW WHERE RECFILE = 'old_2.wav'"), "0");
  EXPECT_EQ(ScalarText("SELECT COUNT(*) FROM VESPERMALLOW WHERE RECFILE = '" + take_file + "'"), "1");
  EXPECT_EQ(ScalarText("SELECT COUNT(*) FROM VESPERMALLOW"), "5");
  EXPECT_EQ(list.model()->rowCount(), 5);

  // The take's own row, highlighted: refused while the take lasts.
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, row_centre(0));
  QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
  const QStringList shown = message_box::TakeShown();
  ASSERT_EQ(shown.size(), 1);
  EXPECT_TRUE(shown[0].contains(QString::fromUtf8("녹음 중인 통화는 삭제할 수 없습니다"))) << shown[0].toStdString();
  EXPECT_EQ(ScalarText("SELECT COUNT(*) FROM VESPERMALLOW WHERE RECFILE = '" + take_file + "'"), "1");
  window->recorder().StopPressed();
  EXPECT_NE(ScalarText("SELECT RECFILESIZE FROM VESPERMALLOW WHERE RECFILE = '" + take_file + "'"), "0");
}

TEST_F(MainWindowTest, WithoutADatabaseTheWindowStartsEmptyAndStillRecordsToFiles) {
  dm_.reset();
  QFile::remove(tdb_.DatabasePath());
  dm_ = std::make_unique<TDm>();
  auto window = MakeWindow();
  ShowAndWait(*window);
  EXPECT_EQ(window->recentList().model()->rowCount(), 0);
  window->recorder().RecordPressed();
  input_->Push(std::vector<std::uint8_t>(4096, 100));
  window->recorder().StopPressed();
  const QStringList files = QDir(tdb_.folder().File("DataVoice")).entryList(QDir::Files);
  ASSERT_EQ(files.size(), 1);
  EXPECT_TRUE(files[0].endsWith("_000001.wav"));
}

// The statistics window opens from the chart button, once at a time, and from the history with the
// history's search as its starting filter.
TEST_F(MainWindowTest, StatisticsOpenFromTheMainWindowAndFromTheHistorysSearch) {
  auto window = MakeWindow();
  ShowAndWait(*window);
  auto shown = [] {
    std::vector<TfrmStatistics*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* s = qobject_cast<TfrmStatistics*>(w); s && s->isVisible()) found.push_back(s);
    return found;
  };
  window->findChild<QAbstractButton*>("mmbStats")->click();
  window->findChild<QAbstractButton*>("mmbStats")->click();
  ASSERT_EQ(shown().size(), 1u);
  QPointer<TfrmStatistics> stats = shown().front();
  EXPECT_EQ(stats->findChild<QComboBox*>("cbPeriod")->currentText(), QString::fromUtf8("이번 달"));

  window->findChild<QAbstractButton*>("mmbTels")->click();
  TfrmTelHistory* history = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* h = qobject_cast<TfrmTelHistory*>(w); h && h->isVisible()) history = h;
  ASSERT_NE(history, nullptr);
  const QDateTime from(QDate(2024, 3, 31), QTime(9, 30)), to(QDate(2024, 4, 6), QTime(23, 59, 59));
  history->findChild<QDateTimeEdit*>("dtpStart")->setDateTime(from);
  history->findChild<QDateTimeEdit*>("dtpEnd")->setDateTime(to);
  history->findChild<QLineEdit*>("edTel")->setText("1234");
  history->findChild<QAbstractButton*>("bcmdStats")->click();
  ASSERT_EQ(shown().size(), 1u);
  EXPECT_EQ(shown().front(), stats.data());
  const HistorySearchFilter filter = stats->CurrentFilter();
  EXPECT_EQ(filter.from, from);
  EXPECT_EQ(filter.to, to);
  EXPECT_EQ(filter.tel, "1234");
  EXPECT_EQ(stats->findChild<QComboBox*>("cbPeriod")->currentText(), QString::fromUtf8("기간 지정"));
  ASSERT_TRUE(WaitUntil([&] { return !stats->Running(); }, 20000));
}

TEST_F(MainWindowTest, OneHistoryBrowserAtATimeAndAnEditorPerDoubleClick) {
  AddCalls(2);
  auto window = MakeWindow();
  ShowAndWait(*window);
  window->findChild<QAbstractButton*>("mmbTels")->click();
  auto browsers = QApplication::topLevelWidgets();
  QPointer<QWidget> first;
  for (QWidget* w : browsers)
    if (qobject_cast<TfrmTelHistory*>(w) && w->isVisible()) first = w;
  ASSERT_TRUE(first);
  window->findChild<QAbstractButton*>("mmbTels")->click();
  int visible = 0;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<TfrmTelHistory*>(w) && w->isVisible()) ++visible;
  EXPECT_EQ(visible, 1);
  first->close();
  ASSERT_TRUE(WaitUntil([&] { return first.isNull(); }));
  window->findChild<QAbstractButton*>("mmbTels")->click();
  bool again = false;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<TfrmTelHistory*>(w) && w->isVisible()) again = true;
  EXPECT_TRUE(again);

  // A double click on the recent list opens an editor on that row.
  window->recentList().rdgTelDblClick();
  QWidget* editor = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<TfrmTelHistoryEdit*>(w) && w->isVisible()) editor = w;
  ASSERT_NE(editor, nullptr);
  editor->close();
}

TEST_F(MainWindowTest, TheMainWindowOwnsItsEditorsAndTakesThemAlongWhenItEnds) {
  AddCalls(1);
  auto window = MakeWindow();
  ShowAndWait(*window);
  window->recentList().rdgTelDblClick();  // from the recent list
  QPointer<TfrmTelHistoryEdit> editor = window->findChild<TfrmTelHistoryEdit*>();
  ASSERT_TRUE(editor);
  EXPECT_TRUE(editor->isWindow());
  ASSERT_TRUE(WaitUntil([&] { return editor && editor->fqrTel().Active(); }));
  window.reset();  // the editor works on the list's dataset: it must not outlive the window
  EXPECT_TRUE(editor.isNull());
}

TEST_F(MainWindowTest, ACallerIdReadOnTheLineFillsTheTakeTheListTheEditorAndTheStatusBar) {
  dm_->fdbTel.ExecuteImmediate(
      "INSERT INTO MEMBER (OID, NAME, OFFICE, GROUP1, TELNO) VALUES ('20261216100000000001', '" + Cp("홍길동") +
      "', '" + Cp("한빛상사") + "', '', '010)1234-5678')");
  auto window = MakeWindow();
  ShowAndWait(*window);
  dm_->app_settings.member_auto_edit = 1;
  dm_->app_settings.sound_level_base = 100;  // the burst alone starts no take
  window->findChild<QCheckBox*>("cbAuto")->click();
  ASSERT_TRUE(WaitUntil([&] { return input_->Started(); }));
  QLabel* number = window->findChild<QLabel*>("sbLineNumber");
  ASSERT_NE(number, nullptr);
  EXPECT_FALSE(number->isVisible());

  std::vector<float> line = line_signals::Tone(0.3, 0, 0, 11025);
  line_signals::Append(line, line_signals::FskBurst(line_signals::SingleDataMessage("12161030", "01012345678"),
                                                    line_signals::Modem::kBell202, 11025, 0.2));
  line_signals::Append(line, line_signals::Tone(0.5, 0, 0, 11025));
  input_->Push(line_signals::ToUnsigned8(line));
  ASSERT_TRUE(WaitUntil([&] { return number->isVisible(); }));
  EXPECT_EQ(number->text(), QStringLiteral("발신번호: 010)1234-5678"));

  // The call is answered and a take starts (the record button is disabled while listening): its row
  // and the editor opened for it have the caller.
  window->recorder().RecordPressed();
  ASSERT_TRUE(window->recorder().Recording());
  db::DataSet& list = window->recentList().fqrTel();
  EXPECT_EQ(list.FieldByName("TELNO").AsString(), "010)1234-5678");
  EXPECT_EQ(list.FieldByName("NAME").AsString(), Cp("홍길동"));
  EXPECT_EQ(list.FieldByName("INOUT").AsString(), Cp("수신"));
  QWidget* editor = nullptr;
  ASSERT_TRUE(WaitUntil([&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<TfrmTelHistoryEdit*>(w) && w->isVisible()) editor = w;
    return editor != nullptr;
  }));
  EXPECT_EQ(editor->findChild<QComboBox*>("dbcbName")->currentText(), QStringLiteral("홍길동"));
  EXPECT_EQ(editor->findChild<QLineEdit*>("dbeOffice")->text(), QStringLiteral("한빛상사"));
  EXPECT_EQ(editor->findChild<QLineEdit*>("dbeTelno")->text(), QStringLiteral("010)1234-5678"));
  editor->close();
  window->findChild<QAbstractButton*>("mmbStop")->click();
}

}  // namespace
