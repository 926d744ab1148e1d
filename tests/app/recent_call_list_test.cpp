/*
 * Runs RecentCallList against a test database and checks what it loads, shows, deletes and plays.
 * Each test first writes call rows through a DataSet opened with the call table statements, then
 * builds the list over the shared TDm and calls RefreshRecentList(80). Only after that call are
 * the list's data set (fqrTel), its model and its grid (rdgTel) checked, and a second call reloads
 * them after edits. Playback is watched by replacing the list's playback callbacks, editing
 * through editRequested, and message boxes are answered from a queue and read back with TakeShown.
 */
#include "app/recent_call_list.h"
#include "config/cp949.h"
#include "db/data_module.h"
#include "db/record_id.h"
#include "db/table_statements.h"
#include "support/db/test_database.h"
#include "uikit/message_box.h"

#include <QFile>
#include <QKeyEvent>
#include <QTableView>
#include <QtTest/QTest>

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Turns UTF-8 text into the CP949 bytes the string fields hold, so Korean values compare equal to
// what AsString returns.
std::string Cp(const char* utf8) { return cp949::FromQStringLossy(QString::fromUtf8(utf8)); }

class RecentCallListTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(tdb_.ok()) << tdb_.error().toStdString(); }

  // Rows with ascending ids; the list shows them newest first. Returns the ids.
  std::vector<std::string> AddCalls(int count, const char* inout = "수신") {
    std::vector<std::string> ids;
    db::DataSet ds(dm_.fdbTel);
    ApplyTableStatements(ds, CallTableStatements(), "WHERE 1 = 0");
    ds.Open();
    for (int i = 0; i < count; ++i) {
      ds.Append();
      ids.push_back(MakeRecordId(++counter_));
      ds.FieldByName("OID").SetAsString(ids.back());
      ds.FieldByName("INOUT").SetAsString(Cp(inout));
      ds.FieldByName("STIME").SetAsString("2026-12-16 10:00:00");
      ds.FieldByName("ETIME").SetAsString("2026-12-16 10:05:00");
      ds.FieldByName("RECFILE").SetAsString("take_" + std::to_string(counter_) + ".wav");
      ds.Post();
    }
    return ids;
  }

  TestDatabase tdb_;
  TDm dm_;
  // Feeds both MakeRecordId and the RECFILE name, and is also taken for rows the tests insert
  // themselves.
  int counter_ = 0;
};

TEST_F(RecentCallListTest, LoadsTheNewestRowsFirstUpToTheLimit) {
  // 90 rows against a limit of 80: the ten oldest are left out and the first row is the last id
  // added.
  const auto ids = AddCalls(90);
  RecentCallList list(dm_);
  list.RefreshRecentList(80);
  db::DataSet& ds = list.fqrTel();
  ASSERT_TRUE(ds.Active());
  EXPECT_EQ(ds.RecordCount(), 80);
  EXPECT_EQ(list.model()->rowCount(), 80);
  ds.First();
  EXPECT_EQ(ds.FieldByName("OID").AsString(), ids.back());
  EXPECT_EQ(list.model()->headerData(0, Qt::Horizontal).toString(), QString::fromUtf8("수/발"));
  EXPECT_EQ(list.model()->headerData(6, Qt::Horizontal).toString(), QString::fromUtf8("파일 Size"));
  EXPECT_EQ(list.rdgTel()->columnWidth(4), 206);
}

TEST_F(RecentCallListTest, EditingThroughTheListNeverChangesTheEndTime) {
  AddCalls(1);
  RecentCallList list(dm_);
  list.RefreshRecentList(80);
  db::DataSet& ds = list.fqrTel();
  // ETIME is changed together with NAME; after the reload only the NAME change is there.
  ds.Edit();
  ds.FieldByName("ETIME").SetAsString("2000-01-01 00:00:00");
  ds.FieldByName("NAME").SetAsString(Cp("홍길동"));
  ds.Post();
  list.RefreshRecentList(80);
  EXPECT_EQ(ds.FieldByName("ETIME").AsString(), "2026-12-16 10:05:00");
  EXPECT_EQ(ds.FieldByName("NAME").AsString(), Cp("홍길동"));
  // A new row keeps the end time it is given.
  ds.First();
  ds.Insert();
  ds.FieldByName("OID").SetAsString(MakeRecordId(++counter_));
  ds.FieldByName("ETIME").SetAsString("2026-12-16 11:00:00");
  ds.Post();
  list.RefreshRecentList(80);  // the highlighted (older) row stays highlighted
  ds.First();
  EXPECT_EQ(ds.FieldByName("ETIME").AsString(), "2026-12-16 11:00:00");
}

TEST_F(RecentCallListTest, CtrlDeleteAsksAndLeavesTheRecordingFile) {
  AddCalls(2);
  tdb_.folder().WriteFile("DataVoice/take_2.wav", "RIFF");
  RecentCallList list(dm_);
  list.RefreshRecentList(80);
  // Clears boxes shown earlier, so the count below covers just the two delete questions.
  message_box::TakeShown();
  message_box::QueueAnswer(QMessageBox::Cancel);
  QTest::keyClick(list.rdgTel(), Qt::Key_Delete, Qt::ControlModifier);
  // Cancel leaves both rows.
  EXPECT_EQ(list.fqrTel().RecordCount(), 2);
  message_box::QueueAnswer(QMessageBox::Ok);
  QTest::keyClick(list.rdgTel(), Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(message_box::TakeShown().size(), 2);
  list.RefreshRecentList(80);
  // Ok removed the newest row (take_2), but its recording file is still on disk.
  EXPECT_EQ(list.fqrTel().RecordCount(), 1);
  EXPECT_EQ(list.fqrTel().FieldByName("RECFILE").AsString(), "take_1.wav");
  EXPECT_TRUE(QFile::exists(tdb_.folder().File("DataVoice/take_2.wav")));
}

TEST_F(RecentCallListTest, PlayAndOpenActOnlyOnARowWithAFile) {
  RecentCallList list(dm_);
  QStringList played;
  int stops = 0;
  bool player_running = true;
  // The callbacks are replaced so the test can count stops and see paths without playing anything.
  list.playback.IsOwnPlayerRunning = [&] { return player_running; };
  list.playback.StopPlayback = [&] { ++stops; };
  list.playback.PlayInExternalPlayer = [&](const QString& path) { played << path; };
  list.playback.RecordingFolder = [&] { return tdb_.folder().File("DataVoice"); };
  QStringList opened;
  QObject::connect(&list, &RecentCallList::editRequested, [&](const QString& oid) { opened << oid; });

  list.RefreshRecentList(80);  // empty list
  list.nnPlayClick();
  list.rdgTelDblClick();
  EXPECT_TRUE(played.isEmpty());
  EXPECT_TRUE(opened.isEmpty());
  EXPECT_EQ(stops, 0);

  const auto ids = AddCalls(1);
  list.RefreshRecentList(80);
  message_box::TakeShown();
  message_box::QueueAnswer(QMessageBox::Ok);
  list.nnPlayClick();  // the file does not exist: the own player still stops, nothing plays
  EXPECT_EQ(stops, 1);
  EXPECT_TRUE(played.isEmpty());
  // The user is told which file was looked for, and where.
  const QStringList told = message_box::TakeShown();
  ASSERT_EQ(told.size(), 1);
  EXPECT_TRUE(told[0].contains(QStringLiteral("take_1.wav"))) << told[0].toStdString();
  // The absolute path of a file inside DataVoice gives the folder's absolute path as the message
  // shows it.
  EXPECT_TRUE(told[0].contains(QFileInfo(tdb_.folder().File("DataVoice/x")).absolutePath())) << told[0].toStdString();
  tdb_.folder().WriteFile("DataVoice/take_1.wav", "RIFF");
  // With the own player not running, StopPlayback is not called again, so stops stays at 1.
  player_running = false;
  list.nnPlayClick();
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(played, QStringList{tdb_.folder().File("DataVoice/take_1.wav")});
  list.rdgTelDblClick();
  EXPECT_EQ(opened, QStringList{QString::fromStdString(ids[0])});
}

TEST_F(RecentCallListTest, WithoutADatabaseTheListStaysEmpty) {
  // With the file removed and the connection closed, the refresh, play and double-click calls
  // below must not fail.
  QFile::remove(tdb_.DatabasePath());
  dm_.DisconnectDatabase();
  RecentCallList list(dm_);
  list.RefreshRecentList(80);
  EXPECT_FALSE(list.fqrTel().Active());
  EXPECT_EQ(list.model()->rowCount(), 0);
  list.nnPlayClick();
  list.rdgTelDblClick();
}

TEST_F(RecentCallListTest, TheGridPaintsTheDirectionColours) {
  AddCalls(1, "발신");
  AddCalls(1, "수신");
  RecentCallList list(dm_);
  list.resize(900, 300);
  list.RefreshRecentList(80);
  // No current cell and no selection, so the grab shows each cell's own colour rather than a
  // highlight.
  list.rdgTel()->setCurrentIndex({});
  list.rdgTel()->clearSelection();
  list.show();
  const QImage shot = list.rdgTel()->viewport()->grab().toImage();
  // Three pixels into each cell keeps the sample away from grid lines.
  const int y0 = list.rdgTel()->rowViewportPosition(0) + 3;
  const int y1 = list.rdgTel()->rowViewportPosition(1) + 3;
  const int x = list.rdgTel()->columnViewportPosition(0) + 3;
  EXPECT_EQ(shot.pixelColor(x, y0), QColor(0x64, 0xC2, 0xF0));  // newest first: 수신
  EXPECT_EQ(shot.pixelColor(x, y1), QColor(0xFC, 0xBF, 0x32));  // 발신
  const int xt = list.rdgTel()->columnViewportPosition(1) + 3;
  EXPECT_EQ(shot.pixelColor(xt, y0), QColor(0xDF, 0xF1, 0xFB));
}

}  // namespace
