// What takes do to their call rows, on their own: a writer that records what it was asked and a
// hand-driven clock.

#include "config/app_settings.h"
#include "recorder/take_rows.h"
#include "recorder_fixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

const QDateTime kStart(QDate(2026, 12, 16), QTime(10, 0, 0));

// An analysis block whose only line signal is a caller ID carrying `number`.
BlockAnalysis CallerIdBlock(const std::string& number) {
  BlockAnalysis block;
  LineSignal signal;
  signal.kind = LineSignal::Kind::kCallerId;
  signal.caller.number = number;
  block.line_signals.push_back(signal);
  return block;
}

class TakeRowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings = DefaultAppSettings();
    take_rows.SetWriter(&rows);
  }
  AppSettings settings;
  ListRows rows;
  // TakeRows keeps a pointer to settings, which SetUp fills after construction, so the values it
  // reads are the ones assigned in SetUp and in the tests.
  TakeRows take_rows{&settings};
};

TEST_F(TakeRowsTest, ATakeGetsItsRowAtItsStartAndItIsCompletedByItsId) {
  // Editing on makes each take that gets a row request the record editor with that row's id.
  settings.member_auto_edit = 1;
  QSignalSpy count(&take_rows, &TakeRows::takesCountChanged);
  QSignalSpy started(&take_rows, &TakeRows::takeStarted);
  QSignalSpy editor(&take_rows, &TakeRows::recordEditorRequested);
  QSignalSpy ended(&take_rows, &TakeRows::takeEnded);
  take_rows.Begin(QStringLiteral("/calls/DataVoice/a.wav"), kStart, 1000);
  ASSERT_EQ(rows.inserted.size(), 1u);
  EXPECT_EQ(rows.inserted[0].when, kStart);
  EXPECT_EQ(rows.inserted[0].file_name, "a.wav");
  EXPECT_EQ(take_rows.RecordId(), "id1");
  ASSERT_EQ(started.count(), 1);
  EXPECT_EQ(started[0][0].toString(), "/calls/DataVoice/a.wav");
  EXPECT_EQ(started[0][1].toString(), "id1");
  ASSERT_EQ(editor.count(), 1);
  EXPECT_EQ(editor[0][0].toString(), "id1");
  EXPECT_EQ(count.last().at(0).toString(), "recordfiles : 1");

  const QDateTime end = kStart.addSecs(95);
  take_rows.Complete(QStringLiteral("/calls/DataVoice/a.wav"), kStart, end, 4096);
  ASSERT_EQ(rows.completed.size(), 1u);
  EXPECT_EQ(rows.completed[0].record_id, "id1");
  EXPECT_EQ(rows.completed[0].end, end);
  EXPECT_EQ(rows.completed[0].size, 4096);
  ASSERT_EQ(ended.count(), 1);
  EXPECT_EQ(ended[0][1].toDateTime(), kStart);
  EXPECT_EQ(ended[0][2].toDateTime(), end);
  EXPECT_EQ(ended[0][3].toLongLong(), 4096);
  EXPECT_TRUE(take_rows.RecordId().isEmpty());

  // No row can be added: the take is still counted and started, without a row or an editor.
  rows.open = false;
  // The closed writer makes no row: takeStarted carries an empty id and no editor is asked for,
  // yet the run's take count reaches 2.
  take_rows.Begin(QStringLiteral("/calls/DataVoice/b.wav"), kStart, 2000);
  EXPECT_EQ(rows.inserted.size(), 1u);
  EXPECT_EQ(started.last().at(1).toString(), "");
  EXPECT_EQ(editor.count(), 1);
  EXPECT_EQ(take_rows.TakesThisRun(), 2);
  // Resetting zeroes the count and announces it with the count signal.
  take_rows.ResetTakesThisRun();
  EXPECT_EQ(take_rows.TakesThisRun(), 0);
  EXPECT_EQ(count.last().at(0).toString(), "recordfiles : 0");
}

// A call split at the maximum is one call: each file's row gets the caller read before it began;
// that nobody answered (rings only, and no later take answered it) goes to the last file's row.
TEST_F(TakeRowsTest, TheCallerReadBeforeATakeGoesOnEveryFilesRowAndTheMissedStateOnTheLast) {
  take_rows.ReadLineCallSettings();
  QSignalSpy shown(&take_rows, &TakeRows::lineNumberRead);
  QSignalSpy filled(&take_rows, &TakeRows::takeRowFilled);
  // The caller ID arrives before any take, so it is shown formatted at once but has no row to go
  // on.
  take_rows.ReadLineSignals(CallerIdBlock("01012345678"), 186, 1000);
  ASSERT_EQ(shown.count(), 1);
  EXPECT_EQ(shown[0][0].toString(), QStringLiteral("발신번호: 010)1234-5678"));
  EXPECT_TRUE(rows.callers.empty()) << "no take yet";

  // Beginning a take puts the pending caller on its new row right away and reports that row as
  // filled.
  take_rows.Begin(QStringLiteral("/calls/a.wav"), kStart, 3000);
  ASSERT_EQ(rows.callers.size(), 1u);
  EXPECT_EQ(rows.callers[0].record_id, "id1");
  EXPECT_EQ(rows.callers[0].caller.telno, "010)1234-5678");
  EXPECT_FALSE(rows.callers[0].caller.outgoing);
  EXPECT_FALSE(rows.callers[0].caller.missed);
  ASSERT_EQ(filled.count(), 1);
  EXPECT_EQ(filled[0][0].toString(), "id1");

  take_rows.Complete(QStringLiteral("/calls/a.wav"), kStart, kStart.addSecs(60), 100);
  // The next file continues the same call, so its row id2 gets the same caller, still not missed.
  take_rows.BeginNextFile(QStringLiteral("/calls/b.wav"), kStart.addSecs(60));
  ASSERT_EQ(rows.callers.size(), 2u);
  EXPECT_EQ(rows.callers[1].record_id, "id2");
  EXPECT_EQ(rows.callers[1].caller.telno, "010)1234-5678");
  EXPECT_FALSE(rows.callers[1].caller.missed);

  take_rows.CallEnded(5000);
  EXPECT_EQ(rows.callers.size(), 2u) << "rings alone so far: the next take may still answer it";
  take_rows.Complete(QStringLiteral("/calls/b.wav"), kStart.addSecs(60), kStart.addSecs(70), 100);
  // Only when the line ends with no take having answered is id2, the last file's row, written
  // again with missed set.
  take_rows.LineEnded();
  ASSERT_EQ(rows.callers.size(), 3u);
  EXPECT_EQ(rows.callers[2].record_id, "id2");
  EXPECT_TRUE(rows.callers[2].caller.missed);
  EXPECT_EQ(filled.last().at(0).toString(), "id2");
}

TEST_F(TakeRowsTest, ACallerIdThatNoTakeFollowsBecomesAMissedCallRowAtItsTime) {
  // A caller window of 30 is set before ReadLineCallSettings reads it.
  settings.line_callerid_window = 30;
  take_rows.ReadLineCallSettings();
  const QDateTime wall(QDate(2026, 12, 16), QTime(10, 5, 0));
  take_rows.SetWallClock([&] { return wall; });
  // The tick starts 4096 ms before the 32-bit wrap, so the later ticks wrap to 25,904 and 25,905;
  // elapsed time has to be taken modulo 2^32.
  take_rows.ReadLineSignals(CallerIdBlock("0299998888"), 186, 0xFFFFF000u);
  // Exactly 30000 ms after the caller ID is still inside the window.
  take_rows.ReadLineSignals(BlockAnalysis{}, 186, 0xFFFFF000u + 30000);
  EXPECT_TRUE(rows.missed.empty()) << "still within the caller window";
  take_rows.ReadLineSignals(BlockAnalysis{}, 186, 0xFFFFF000u + 30001);  // across the clock's wrap
  ASSERT_EQ(rows.missed.size(), 1u);
  // The missed row is dated back from the wall clock by the 30001 ms that elapsed, to when the
  // caller ID arrived.
  EXPECT_EQ(rows.missed[0].when, wall.addMSecs(-30001));
  EXPECT_EQ(rows.missed[0].caller.telno, "  02)9999-8888");  // the stored layout
  EXPECT_TRUE(rows.missed[0].caller.missed);
  // A missed call makes no take row.
  EXPECT_TRUE(rows.inserted.empty());
}

}  // namespace
