#include "calllog/call_grid.h"
#include "calllog/row_gone.h"
#include "calllog/tel_history_edit_window.h"
#include "calllog/take_in_progress.h"
#include "calllog/tel_history_window.h"
#include "call_fixture.h"
#include "config/date_time.h"
#include "support/wait_until.h"
#include "db/query.h"
#include "uikit/message_box.h"

#include <QAction>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QtTest/QTest>

#include <algorithm>

namespace {

class HistoryTest : public CallLogFixture {
 protected:
  // Heap-made: the window deletes itself when closed.
  TfrmTelHistory* Open() {
    window_ = new TfrmTelHistory(dm_);
    window_->playback.RecordingFolder = [this] { return tdb_.folder().File("DataVoice"); };
    return window_;
  }
  void TearDown() override { delete window_.data(); }

  template <typename T>
  T* Child(const char* name) {
    T* w = window_->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }

  void SetRange(const QDateTime& from, const QDateTime& to) {
    Child<QDateTimeEdit>("dtpStart")->setDateTime(from);
    Child<QDateTimeEdit>("dtpEnd")->setDateTime(to);
  }

  // Every row of the result, walked through the dataset (the grid fetches as it scrolls).
  std::vector<std::string> Listed(const char* column = "OID") {
    std::vector<std::string> out;
    db::DataSet& ds = window_->fqrTel();
    if (!ds.Active()) return out;
    for (ds.First(); !ds.Eof(); ds.Next()) out.push_back(ds.FieldByName(column).AsString());
    ds.First();
    return out;
  }

  QString Cell(int row, const char* field) {
    const int column = window_->model()->ColumnOfField(field);
    return window_->model()->index(row, column).data().toString();
  }

  QPointer<TfrmTelHistory> window_;
};

TEST_F(HistoryTest, OpensWithTheDefaultRangeAndItsBoundsHoldToTheSecond) {
  const QDateTime before = QDateTime::currentDateTime();
  Open();
  const QDateTime start = Child<QDateTimeEdit>("dtpStart")->dateTime();
  EXPECT_LE(DaysBefore(before, 30).secsTo(start), 2);
  EXPECT_GE(DaysBefore(before, 30).secsTo(start), 0);
  EXPECT_EQ(Child<QDateTimeEdit>("dtpEnd")->dateTime(), QDateTime(QDate::currentDate(), QTime(23, 59, 59)));
  EXPECT_EQ(window_->windowTitle(), U("녹음 내역 확인"));

  CallRow early;
  early.stime = "2026-11-16 14:05:32";
  CallRow on;
  on.stime = "2026-11-16 14:05:33";
  CallRow last;
  last.stime = "2026-12-16 23:59:59";
  CallRow after;
  after.stime = "2026-12-17 00:00:00";
  AddCall(early);
  const std::string a = AddCall(on);
  const std::string b = AddCall(last);
  AddCall(after);
  SetRange(QDateTime(QDate(2026, 11, 16), QTime(14, 5, 33)), QDateTime(QDate(2026, 12, 16), QTime(23, 59, 59)));
  window_->RunSearch();
  EXPECT_EQ(Listed(), (std::vector<std::string>{b, a}));  // newest first, both ends included
}

TEST_F(HistoryTest, FiltersByNameOfficePhoneDirectionAndState) {
  Open();
  CallRow r1;
  r1.name = "홍길동";
  r1.office = "가나상사";
  r1.telno = "010)1234-5678";
  r1.state = "완료";
  CallRow r2;
  r2.name = "김철수";
  r2.office = "홍보팀";
  r2.inout = "발신";
  r2.telno = "  02)9876-5432";
  CallRow r3;
  r3.name = "이영희";
  r3.inout = "기타";
  r3.telno = "";
  CallRow r4;
  r4.name = "박";
  r4.telno = std::nullopt;
  const std::string id1 = AddCall(r1), id2 = AddCall(r2), id3 = AddCall(r3), id4 = AddCall(r4);
  SetRange(QDateTime(QDate(2026, 12, 1), QTime(0, 0)), QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)));
  auto* edName = Child<QLineEdit>("edName");
  auto* edTel = Child<QLineEdit>("edTel");
  auto* cbInout = Child<QComboBox>("cbInout");
  auto* cbState = Child<QComboBox>("cbState");
  auto ids = [&] {
    window_->bcmdSeekClick();
    auto v = Listed();
    std::sort(v.begin(), v.end());
    return v;
  };
  using V = std::vector<std::string>;

  EXPECT_EQ(ids(), (V{id1, id2, id3, id4}));
  edName->setText(U("  홍  "));  // blanks around the text do not count; office matches too
  EXPECT_EQ(ids(), (V{id1, id2}));
  edName->setText(U("홍"));
  EXPECT_EQ(ids(), (V{id1, id2}));
  edName->setText(U("가나다라마바사아자차카타파하가나다라마바"));  // 20 syllables: no error, no match
  EXPECT_TRUE(window_->fqrTel().Active());
  EXPECT_EQ(ids(), V{});
  edName->clear();

  edTel->setText(U("전화번호"));  // no digits: every row with a TELNO value, an empty one included
  EXPECT_EQ(ids(), (V{id1, id2, id3}));
  edTel->setText(U("1234"));
  EXPECT_EQ(ids(), V{id1});
  edTel->setText(U("12345678"));  // digits across a separator do not match
  EXPECT_EQ(ids(), V{});
  edTel->setText(U("(9876)"));
  EXPECT_EQ(ids(), V{id2});
  edTel->clear();

  cbInout->setCurrentText(U("발신"));
  EXPECT_EQ(ids(), V{id2});
  cbInout->setCurrentIndex(0);
  EXPECT_EQ(ids(), (V{id1, id2, id3, id4}));

  // States come from the pick list of kind 2.
  dm_.fdbTel.ExecuteImmediate("INSERT INTO ITEMS (OID, ITEMOID, DOC, SORTNO) VALUES ('x', 2, '" + Cp("완료") + "', 2)");
  delete window_.data();
  Open();
  SetRange(QDateTime(QDate(2026, 12, 1), QTime(0, 0)), QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)));
  cbState = Child<QComboBox>("cbState");
  ASSERT_EQ(cbState->count(), 4);
  EXPECT_EQ(cbState->itemText(0), QString());
  cbState->setCurrentIndex(1);
  EXPECT_EQ(ids(), V{id1});
  // Missed calls (marked by the recorder) can be chosen even though the pick list lacks the state.
  CallRow missed;
  missed.state = "부재중";
  missed.telno = "010)5555-6666";
  const std::string id5 = AddCall(missed);
  EXPECT_EQ(cbState->itemText(2), U("부재중"));
  cbState->setCurrentIndex(2);
  EXPECT_EQ(ids(), V{id5});
  // And the missed calls nobody has returned yet: a later call to the number returns one. The
  // export walks what the search lists.
  CallRow other_missed;
  other_missed.state = "부재중";
  other_missed.telno = "  02)777-8888";
  const std::string id6 = AddCall(other_missed);
  EXPECT_EQ(cbState->itemText(3), kUnreturnedMissedChoice);
  cbState->setCurrentIndex(3);
  EXPECT_EQ(ids(), (V{id5, id6}));
  CallRow call_back;
  call_back.inout = "발신";
  call_back.telno = "01055556666";
  call_back.stime = "2026-12-16 11:00:00";
  AddCall(call_back);
  EXPECT_EQ(ids(), V{id6});
  EXPECT_EQ(window_->fqrTel().RecordCount(), 1);
}

TEST_F(HistoryTest, GridColumnsTitlesAndCalculatedFields) {
  dm_.app_settings.field_titles[0] = Cp("거래처");
  dm_.app_settings.field_titles[1] = "";
  Open();
  CallRow longCall;
  longCall.stime = "2026-12-16 10:00:00";
  longCall.etime = "2026-12-16 11:05:03";
  longCall.size = 1023;
  CallRow noEnd;
  noEnd.stime = "2026-12-15 10:00:00";
  noEnd.etime = "";
  noEnd.size = 4096;
  CallRow kb;
  kb.stime = "2026-12-14 10:00:00";
  kb.size = 1024;
  AddCall(longCall);
  AddCall(noEnd);
  AddCall(kb);
  SetRange(QDateTime(QDate(2026, 12, 1), QTime(0, 0)), QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)));
  window_->RunSearch();

  CallGridModel* m = window_->model();
  while (m->canFetchMore()) m->fetchMore();
  const char* fields[] = {"INOUT", "TELNO", "STIME", "NAME", "OFFICE", "VIEWSIZEKB", "VIEWTIMES", "BIGO1", "BIGO2", "BIGO3", "RECFILE"};
  // An empty user title gives an empty column title.
  const char* titles[] = {"수/발", "전화 번호", "시각", "이름", "소속", "Size(Kb)", "시간", "거래처", "", "", "녹음 파일명"};
  const int widths[] = {49, 119, 108, 125, 172, 70, 48, 271, 268, 317, 178};
  ASSERT_EQ(m->columnCount(), 11);
  for (int i = 0; i < 11; ++i) {
    EXPECT_EQ(m->ColumnOfField(fields[i]), i);
    EXPECT_EQ(m->headerData(i, Qt::Horizontal).toString(), U(titles[i])) << fields[i];
    // Time and phone columns may be wider, to hold their values in the font in use (tested below).
    if (i == 1 || i == 2) {
      EXPECT_GE(window_->rdgTel()->columnWidth(i), widths[i]) << fields[i];
    } else {
      EXPECT_EQ(window_->rdgTel()->columnWidth(i), widths[i]) << fields[i];
    }
  }
  EXPECT_EQ(Cell(0, "VIEWTIMES"), QStringLiteral("05:03"));
  EXPECT_EQ(Cell(0, "VIEWSIZEKB"), QStringLiteral("0"));
  EXPECT_EQ(Cell(1, "VIEWTIMES"), QStringLiteral("  :  "));
  EXPECT_EQ(Cell(1, "VIEWSIZEKB"), QStringLiteral("0"));
  EXPECT_EQ(Cell(2, "VIEWTIMES"), QStringLiteral("05:00"));
  EXPECT_EQ(Cell(2, "VIEWSIZEKB"), QStringLiteral("1"));
}

TEST_F(HistoryTest, DeleteAsksAndLeavesTheRecordingFile) {
  Open();
  CallRow r;
  r.stime = QDateTime::currentDateTime().addSecs(-60).toString("yyyy-MM-dd HH:mm:ss").toStdString();
  r.recfile = "keep_me.wav";
  const std::string oid = AddCall(r);
  tdb_.folder().WriteFile("DataVoice/keep_me.wav", "RIFF");
  window_->show();  // searches
  ASSERT_EQ(Listed(), std::vector<std::string>{oid});
  message_box::TakeShown();

  message_box::QueueAnswer(QMessageBox::No);
  window_->bcmdDeleteClick();
  EXPECT_EQ(Stored(oid, "OID"), oid);
  const QStringList shown = message_box::TakeShown();
  ASSERT_EQ(shown.size(), 1);
  EXPECT_EQ(shown[0], U("확인|삭제한 자료는 다시 복구 할 수 없습니다.\n선택한 자료를 삭제하시겠습니까 ? "));

  message_box::QueueAnswer(QMessageBox::Yes);
  window_->rdgTel()->setFocus();
  QTest::keyClick(window_->rdgTel(), Qt::Key_Delete);  // Del in the grid
  EXPECT_EQ(message_box::PendingAnswers(), 0);
  EXPECT_EQ(Stored(oid, "OID"), "<gone>");
  EXPECT_TRUE(window_->fqrTel().IsEmpty());
  EXPECT_TRUE(QFile::exists(tdb_.folder().File("DataVoice/keep_me.wav")));

  message_box::TakeShown();
  window_->bcmdDeleteClick();  // empty list: no question
  EXPECT_TRUE(message_box::TakeShown().isEmpty());
}

// The take being recorded on this desk keeps its row here too, as in the recent list; so does a
// take that starts while the question is open.
TEST_F(HistoryTest, TheTakeBeingRecordedIsNotDeleted) {
  Open();
  CallRow r;
  r.stime = QDateTime::currentDateTime().addSecs(-60).toString("yyyy-MM-dd HH:mm:ss").toStdString();
  const std::string oid = AddCall(r);
  QString recording = QString::fromStdString(oid);
  window_->TakeInProgressId = [&] { return recording; };
  window_->show();
  ASSERT_EQ(Listed(), std::vector<std::string>{oid});
  message_box::TakeShown();
  window_->bcmdDeleteClick();
  EXPECT_EQ(message_box::TakeShown(), QStringList{U("확인|") + TakeInProgressNotDeletedText()});
  EXPECT_EQ(Stored(oid, "OID"), oid);

  recording.clear();  // no take now; the question is answered after one has started on this row
  message_box::SetInspector([&](QMessageBox&) {
    recording = QString::fromStdString(oid);
    return QMessageBox::Yes;
  });
  window_->bcmdDeleteClick();
  message_box::SetInspector(nullptr);
  EXPECT_EQ(Stored(oid, "OID"), oid);

  recording.clear();
  message_box::QueueAnswer(QMessageBox::Yes);
  window_->bcmdDeleteClick();
  EXPECT_EQ(Stored(oid, "OID"), "<gone>");
}

TEST_F(HistoryTest, ButtonsFollowTheDatasetAndPlayNeedsAFile) {
  Open();
  CallRow withFile;
  withFile.stime = "2026-12-16 10:00:00";
  withFile.recfile = "a.wav";
  CallRow noFile;
  noFile.stime = "2026-12-15 10:00:00";
  noFile.recfile = "missing.wav";
  AddCall(withFile);
  AddCall(noFile);
  tdb_.folder().WriteFile("DataVoice/a.wav", "RIFF");
  QStringList played;
  int stops = 0;
  window_->playback.IsOwnPlayerRunning = [] { return true; };
  window_->playback.StopPlayback = [&] { ++stops; };
  window_->playback.PlayInExternalPlayer = [&](const QString& path) { played << path; };
  SetRange(QDateTime(QDate(2026, 12, 1), QTime(0, 0)), QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)));
  window_->show();
  window_->RunSearch();
  auto* sbPlay = Child<QToolButton>("sbPlay");
  EXPECT_TRUE(sbPlay->isVisibleTo(window_));
  window_->sbPlayClick();
  EXPECT_EQ(played, QStringList{tdb_.folder().File("DataVoice/a.wav")});
  EXPECT_EQ(stops, 1);
  window_->rdgTel()->selectRow(1);
  message_box::TakeShown();
  message_box::QueueAnswer(QMessageBox::Ok);
  window_->sbPlayClick();  // the file is missing: the own player stops, nothing is handed over
  EXPECT_EQ(played.size(), 1);
  EXPECT_EQ(stops, 2);
  const QStringList told = message_box::TakeShown();
  ASSERT_EQ(told.size(), 1);
  EXPECT_TRUE(told[0].contains(QStringLiteral("찾아본 곳: ") + QFileInfo(tdb_.folder().File("DataVoice/x")).absolutePath()))
      << told[0].toStdString();

  db::DataSet& ds = window_->fqrTel();
  ds.Edit();
  EXPECT_TRUE(Child<QPushButton>("bcmdSave")->isEnabled());
  EXPECT_FALSE(Child<QPushButton>("bcmdEdit")->isEnabled());
  EXPECT_FALSE(Child<QPushButton>("bcmdDelete")->isEnabled());
  EXPECT_FALSE(Child<QPushButton>("bcmdExcel")->isEnabled());
  ds.FieldByName("ETIME").SetAsString("2000-01-01 00:00:00");  // the end time is protected
  ds.FieldByName("NAME").SetAsString(Cp("저장됨"));
  window_->bcmdSaveClick();
  EXPECT_EQ(ds.State(), db::DataSetState::Browse);
  EXPECT_TRUE(Child<QPushButton>("bcmdEdit")->isEnabled());
  EXPECT_FALSE(Child<QPushButton>("bcmdSave")->isEnabled());
  const std::string oid = ds.FieldByName("OID").AsString();
  EXPECT_EQ(Stored(oid, "NAME"), Cp("저장됨"));
  EXPECT_EQ(Stored(oid, "ETIME"), "2026-12-16 10:05:00");
}

TEST_F(HistoryTest, SavingACopyOfTheRecordingAndTheExportEntry) {
  Open();
  CallRow r;
  r.stime = QDateTime::currentDateTime().addSecs(-60).toString("yyyy-MM-dd HH:mm:ss").toStdString();
  r.recfile = "orig.wav";
  AddCall(r);
  window_->show();
  message_box::TakeShown();
  QStringList asked;
  const QString target = tdb_.folder().File("copy.wav");
  window_->ChooseSaveFileName = [&](QWidget*, const QString& proposed) {
    asked << proposed;
    return target;
  };
  window_->nnRenameClick();  // no file yet
  EXPECT_EQ(message_box::TakeShown(),
            QStringList{U("Vespermallow|다른 이름으로 저장 할 파일이 없습니다. (녹취 파일을 찾을수 없습니다.)")});
  EXPECT_TRUE(asked.isEmpty());
  tdb_.folder().WriteFile("DataVoice/orig.wav", "RIFF-new");
  tdb_.folder().WriteFile("copy.wav", "old");
  window_->nnRenameClick();
  EXPECT_EQ(asked, QStringList{QStringLiteral("record.wav")});
  EXPECT_EQ(tdb_.folder().ReadFile("copy.wav"), QByteArray("RIFF-new"));

  QTableView* grid = nullptr;
  db::DataSet* data = nullptr;
  QString title;
  window_->ExportGridToExcel = [&](QTableView* g, db::DataSet& d, const QString& t, bool memo, bool titleRow) {
    grid = g;
    data = &d;
    title = t;
    EXPECT_FALSE(memo);
    EXPECT_FALSE(titleRow);
  };
  window_->activateWindow();
  window_->findChild<QAction*>("N19")->trigger();
  EXPECT_EQ(grid, window_->rdgTel());
  EXPECT_EQ(data, &window_->fqrTel());
  EXPECT_EQ(title, QStringLiteral("RECORDING INFO"));
  EXPECT_FALSE(window_->findChild<QAction*>("nnRename")->isVisible());
}

TEST_F(HistoryTest, TheEditorRefreshesAndPositionsTheList) {
  Open();
  CallRow a, b, c;
  a.stime = "2026-12-16 10:00:00";
  b.stime = "2026-12-15 10:00:00";
  c.stime = "2026-12-14 10:00:00";
  AddCall(a);
  const std::string middle = AddCall(b);
  AddCall(c);
  SetRange(QDateTime(QDate(2026, 12, 1), QTime(0, 0)), QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)));
  window_->show();
  window_->RunSearch();
  window_->rdgTel()->selectRow(1);
  QPointer<TfrmTelHistoryEdit> editor = window_->OpenEditor();
  ASSERT_TRUE(editor);
  EXPECT_EQ(editor->CallOid, QString::fromStdString(middle));
  EXPECT_EQ(editor->CallerDataSet.data(), &window_->fqrTel());
  ASSERT_TRUE(WaitUntil([&] { return editor->fqrTel().Active(); }));
  window_->rdgTel()->selectRow(2);  // the user moves on meanwhile
  auto* name = editor->findChild<QComboBox*>("dbcbName");
  name->setFocus();
  TypeText(name, U("강감찬"));
  editor->bcmdSaveClick();
  ASSERT_TRUE(WaitUntil([&] { return editor.isNull(); }));
  EXPECT_EQ(window_->fqrTel().FieldByName("OID").AsString(), middle);
  EXPECT_EQ(window_->fqrTel().FieldByName("NAME").AsString(), Cp("강감찬"));
  EXPECT_EQ(window_->rdgTel()->currentIndex().row(), 1);
  EXPECT_EQ(Cell(1, "NAME"), U("강감찬"));
}

// Older data may hold two calls with one identifier: the editor's save and the delete reach only
// the row on the screen.
TEST_F(HistoryTest, RowsSharingAnIdentifierAreSavedAndDeletedOneAtATime) {
  const std::string oid = "261216:100000:000001";
  for (const char* values : {"'2026-12-16 10:00:00', 'first.wav', 'first'", "'2026-12-15 10:00:00', 'second.wav', 'second'"})
    dm_.fdbTel.ExecuteImmediate("INSERT INTO VESPERMALLOW (OID, INOUT, STIME, RECFILE, NAME, RECFILESIZE) VALUES ('" +
                                oid + "', 'IN', " + values + ", 0)");
  auto names = [&] {
    db::DataSet ds(dm_.fdbTel);
    ds.SetSelectSQL("SELECT NAME FROM VESPERMALLOW WHERE OID = :OID ORDER BY STIME DESC");
    ds.SetParam("OID", db::Value(oid));
    ds.Open();
    std::vector<std::string> out;
    for (; !ds.Eof(); ds.Next()) out.push_back(ds.FieldByName("NAME").AsString());
    return out;
  };
  Open();
  SetRange(QDateTime(QDate(2026, 12, 1), QTime(0, 0)), QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)));
  window_->show();
  window_->RunSearch();
  window_->rdgTel()->selectRow(1);
  QPointer<TfrmTelHistoryEdit> editor = window_->OpenEditor();
  ASSERT_TRUE(editor);
  ASSERT_TRUE(WaitUntil([&] { return editor->fqrTel().Active(); }));
  auto* name = editor->findChild<QComboBox*>("dbcbName");
  EXPECT_EQ(name->currentText(), QStringLiteral("second"));
  name->setFocus();
  name->lineEdit()->clear();
  TypeText(name, U("강감찬"));
  editor->bcmdSaveClick();
  ASSERT_TRUE(WaitUntil([&] { return editor.isNull(); }));
  EXPECT_EQ(names(), (std::vector<std::string>{"first", Cp("강감찬")}));
  EXPECT_EQ(Cell(0, "NAME"), QStringLiteral("first"));
  EXPECT_EQ(Cell(1, "NAME"), U("강감찬"));

  window_->rdgTel()->selectRow(0);
  message_box::QueueAnswer(QMessageBox::Yes);
  window_->bcmdDeleteClick();
  EXPECT_EQ(names(), (std::vector<std::string>{Cp("강감찬")}));
  EXPECT_EQ(window_->model()->rowCount(), 1);
}

TEST_F(HistoryTest, ALongResultKeepsABoundedWindowOfRowsAndStillEditsItsFirstRow) {
  // 25,000 calls, one a minute back from 2026-12-16 10:00, made by the server itself.
  dm_.fdbTel.ExecuteImmediate(
      "EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE X TIMESTAMP; DECLARE S VARCHAR(30); BEGIN "
      "WHILE (I < 25000) DO BEGIN X = DATEADD(0 - I MINUTE TO TIMESTAMP '2026-12-16 10:00:00'); "
      "S = EXTRACT(YEAR FROM X) || '-' || LPAD(EXTRACT(MONTH FROM X), 2, '0') || '-' || "
      "LPAD(EXTRACT(DAY FROM X), 2, '0') || ' ' || LPAD(EXTRACT(HOUR FROM X), 2, '0') || ':' || "
      "LPAD(EXTRACT(MINUTE FROM X), 2, '0') || ':00'; "
      "INSERT INTO VESPERMALLOW (OID, INOUT, STIME, RECFILESIZE, NAME) VALUES ('LONG' || LPAD(CAST(:I AS VARCHAR(8)), 8, "
      "'0'), 'IN', SUBSTRING(:S FROM 1 FOR 19), 0, 'caller ' || CAST(:I AS VARCHAR(6))); I = I + 1; END END");
  Open();
  SetRange(QDateTime(QDate(2026, 1, 1), QTime(0, 0)), QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)));
  window_->show();
  window_->RunSearch();
  QTableView* grid = window_->rdgTel();
  while (window_->model()->canFetchMore()) window_->model()->fetchMore();
  ASSERT_EQ(window_->model()->rowCount(), 25000);
  grid->scrollToBottom();
  grid->selectRow(24999);
  QCoreApplication::processEvents();
  EXPECT_EQ(Cell(24999, "NAME"), QStringLiteral("caller 24999"));
  EXPECT_LE(window_->fqrTel().HeldRowCount(), 20480 + 512);

  grid->scrollToTop();
  grid->selectRow(0);
  QCoreApplication::processEvents();
  EXPECT_EQ(Cell(0, "STIME"), QStringLiteral("2026-12-16 10:00:00"));
  EXPECT_EQ(window_->fqrTel().FieldByName("OID").AsString(), "LONG00000000");
  EXPECT_EQ(Cell(1, "NAME"), QStringLiteral("caller 1"));
  QPointer<TfrmTelHistoryEdit> editor = window_->OpenEditor();
  ASSERT_TRUE(editor);
  ASSERT_TRUE(WaitUntil([&] { return editor && editor->fqrTel().Active(); }));
  auto* name = editor->findChild<QComboBox*>("dbcbName");
  name->setFocus();
  name->lineEdit()->clear();
  TypeText(name, U("강감찬"));
  editor->bcmdSaveClick();
  ASSERT_TRUE(WaitUntil([&] { return editor.isNull(); }));
  EXPECT_EQ(Cell(0, "NAME"), U("강감찬"));
  EXPECT_EQ(window_->fqrTel().RecNo(), 0);
}

// Rows the window dropped are read again, so rows with the same start time must come back in the
// same order every time. They do: no filter of the search can use an index, so every search walks
// the descending start time index, which keeps equal keys in record-number order. Checked here over
// long runs of tied start times, under each filter, with record numbers out of step with the
// identifiers (rows deleted and their places reused).
TEST_F(HistoryTest, TiedStartTimesComeBackInTheSameOrderUnderEveryFilter) {
  const auto insert = [&](int from, int to) {
    dm_.fdbTel.ExecuteImmediate(
        "EXECUTE BLOCK AS DECLARE I INTEGER = " + std::to_string(from) + "; BEGIN WHILE (I < " + std::to_string(to) +
        ") DO BEGIN INSERT INTO VESPERMALLOW (OID, INOUT, STATE, TELNO, STIME, NAME) VALUES ("
        "'TIE' || LPAD(CAST(:I AS VARCHAR(8)), 8, '0'), 'IN', IIF(MOD(:I, 4) < 2, 'A', 'B'), "
        "'010)5555-123' || MOD(:I, 5), '2026-12-1' || MOD(:I * 7, 3) || ' 10:00:00', IIF(MOD(:I, 2) = 0, 'kim', 'lee')); "
        "I = I + 1; END END");
  };
  insert(0, 9000);
  dm_.fdbTel.ExecuteImmediate("DELETE FROM VESPERMALLOW WHERE MOD(CAST(SUBSTRING(OID FROM 4) AS INTEGER), 7) = 0");
  insert(9000, 10800);
  Open();
  window_->fqrTel().SetRowWindow(1024);  // pages of 512 rows, two of them kept
  SetRange(QDateTime(QDate(2026, 12, 1), QTime(0, 0)), QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)));
  auto* cbState = Child<QComboBox>("cbState");
  cbState->addItem(QStringLiteral("B"));
  struct Filter {
    const char* name;
    const char* tel;
    int state_index;
  } filters[] = {{"", "", 0}, {"kim", "", 0}, {"", "1233", 0}, {"", "", 1}, {"lee", "", 1}};
  for (const Filter& f : filters) {
    Child<QLineEdit>("edName")->setText(QString::fromLatin1(f.name));
    Child<QLineEdit>("edTel")->setText(QString::fromLatin1(f.tel));
    cbState->setCurrentIndex(f.state_index == 0 ? 0 : cbState->findText(QStringLiteral("B")));
    window_->bcmdSeekClick();
    db::DataSet& ds = window_->fqrTel();
    ASSERT_TRUE(ds.Active());
    std::vector<std::string> forward;
    for (ds.First(); !ds.Eof(); ds.Next()) forward.push_back(ds.FieldByName("OID").AsString());
    ASSERT_GT(forward.size(), 1600u) << f.name << f.tel;
    // Read back from the end: every page before the last two is read again by its start time.
    std::vector<std::string> backward(forward.size());
    for (int i = static_cast<int>(forward.size()) - 1; i >= 0; --i) {
      ASSERT_TRUE(ds.MoveTo(i));
      backward[static_cast<std::size_t>(i)] = ds.FieldByName("OID").AsString();
    }
    EXPECT_EQ(backward, forward) << f.name << f.tel << f.state_index;
    EXPECT_LE(ds.HeldRowCount(), 1024 + 512);
    std::vector<std::string> sorted = forward;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
  }
}

TEST_F(HistoryTest, TheRowNumbersFitTheirColumn) {
  for (int i = 0; i < 120; ++i) AddCall({});
  Open();
  SetRange(QDateTime(QDate(2026, 12, 1), QTime(0, 0)), QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)));
  window_->show();
  window_->RunSearch();
  while (window_->model()->canFetchMore()) window_->model()->fetchMore();
  ASSERT_EQ(window_->model()->rowCount(), 120);
  QHeaderView* header = window_->rdgTel()->verticalHeader();
  const int text = header->fontMetrics().horizontalAdvance(QStringLiteral("120"));
  EXPECT_GE(header->width(), text + 6);
}

TEST_F(HistoryTest, TimesAndPhoneNumbersAreNotCutInTheGrid) {
  Open();
  window_->show();
  QTableView* grid = window_->rdgTel();
  const QFontMetrics metrics = grid->fontMetrics();
  const std::pair<const char*, QString> widest[] = {{"STIME", QStringLiteral("2026-12-16 23:59:59")},
                                                    {"TELNO", QStringLiteral("0505)1234-5678")}};
  for (const auto& [field, text] : widest) {
    const int column = window_->model()->ColumnOfField(field);
    ASSERT_GE(column, 0) << field;
    EXPECT_GE(grid->columnWidth(column), metrics.horizontalAdvance(text) + 6) << field;
  }
}

TEST_F(HistoryTest, ClosingDeletesTheWindowAndStoresItsPlacement) {
  Open();
  window_->show();
  window_->move(40, 50);
  window_->close();
  ASSERT_TRUE(WaitUntil([&] { return window_.isNull(); }));
  const QByteArray ini = tdb_.folder().ReadFile("System/formplace.ini");
  EXPECT_TRUE(ini.contains("[TfrmTelHistory]")) << ini.toStdString();
  EXPECT_TRUE(ini.contains("Width=915")) << ini.toStdString();
}

}  // namespace

namespace {

// A call deleted at another desk, its space collected and its record handle given to a new call:
// the history reads the row scrolled away again as gone, never as the new call, and the editor's
// save and the history's delete on it say they changed nothing and leave the new call alone.
TEST_F(HistoryTest, ARowWhoseHandleWentToAnotherCallShowsAsGone) {
  // More rows than the window keeps, so the newest are read again when the grid comes back to them.
  const std::string day_ago = QDateTime::currentDateTime().addDays(-1).toString("yyyy-MM-dd HH:mm:ss").toStdString();
  dm_.fdbTel.ExecuteImmediate("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 21000) DO BEGIN "
                              "INSERT INTO VESPERMALLOW (OID, NAME, STIME, ETIME, RECFILESIZE) VALUES ('F' || :I, 'filler', '" +
                              day_ago + "', '" + day_ago + "', 0); I = I + 1; END END");
  CallRow first;
  first.stime = QDateTime::currentDateTime().addSecs(-60).toString("yyyy-MM-dd HH:mm:ss").toStdString();
  first.name = "첫째 손님";
  const std::string oid = AddCall(first);
  const auto key_of = [&](const std::string& id) {
    db::Transaction read(dm_.fdbTel, db::Transaction::Kind::Read);
    db::Query q(dm_.fdbTel, read);
    q.SetSQL("SELECT RDB$DB_KEY FROM VESPERMALLOW WHERE OID = :OID");
    q.SetParam("OID", id);
    q.Exec();
    const std::string key = q.Eof() ? std::string() : q.FieldAt(0).AsString();
    q.Close();
    return key;
  };
  const std::string key = key_of(oid);

  Open();
  window_->show();
  db::DataSet& ds = window_->fqrTel();
  ASSERT_TRUE(ds.Active());
  ASSERT_EQ(ds.FieldByName("OID").AsString(), oid);
  QPointer<TfrmTelHistoryEdit> editor = window_->OpenEditor();
  ASSERT_TRUE(WaitUntil([&] { return editor && editor->fqrTel().Active(); }));
  while (window_->model()->canFetchMore()) window_->model()->fetchMore();
  ds.MoveTo(ds.FetchedCount() - 1);
  ASSERT_LT(ds.HeldRowCount(), ds.FetchedCount());  // the newest rows are no longer in memory

  // Another desk deletes the call; its space is collected; a new call, which the search finds too,
  // gets its handle.
  {
    db::Database other;
    tdb_.Attach(other);
    other.ExecuteImmediate("DELETE FROM VESPERMALLOW WHERE OID = '" + oid + "'");
    {
      // A read of the table in a transaction of its own collects the deleted version.
      db::Transaction read(other, db::Transaction::Kind::Read);
      db::Query count(other, read);
      count.SetSQL("SELECT COUNT(*) FROM VESPERMALLOW");
      count.Exec();
      count.Close();
    }
    other.ExecuteImmediate("INSERT INTO VESPERMALLOW (OID, NAME, STIME, ETIME, RECFILESIZE) VALUES ('NEWCOMER', 'new', '" +
                           first.stime + "', '" + first.stime + "', 0)");
  }
  ASSERT_EQ(key_of("NEWCOMER"), key) << "the new call did not get the deleted one's handle";

  // Read again: gone, not the newcomer.
  EXPECT_EQ(Cell(0, "NAME"), QString());
  ASSERT_TRUE(ds.MoveTo(0));
  EXPECT_EQ(ds.FieldByName("OID").AsString(), "");

  // The editor still holds the deleted call: its save says so, and changes nobody's row.
  message_box::TakeShown();
  editor->fqrTel().Edit();
  editor->fqrTel().FieldByName("BIGO1").SetAsString("changed");
  message_box::QueueAnswer(QMessageBox::Ok);
  editor->bcmdSaveClick();
  EXPECT_EQ(message_box::TakeShown(), QStringList{U("확인|") + RowGoneText(false)});
  EXPECT_EQ(Stored("NEWCOMER", "BIGO1"), "");
  EXPECT_TRUE(WaitUntil([&] { return editor.isNull(); }));  // its row is gone: it closes

  // The history's delete of the gone row says so too, reads its rows again, and deletes nothing.
  message_box::QueueAnswer(QMessageBox::Yes);
  message_box::QueueAnswer(QMessageBox::Ok);
  window_->bcmdDeleteClick();
  EXPECT_EQ(message_box::TakeShown(), (QStringList{U("확인|삭제한 자료는 다시 복구 할 수 없습니다.\n선택한 자료를 삭제하시겠습니까 ? "),
                                                   U("확인|") + RowGoneText(true)}));
  EXPECT_EQ(Stored("NEWCOMER", "OID"), "NEWCOMER");
  ASSERT_TRUE(ds.Active());
  EXPECT_EQ(ds.FieldByName("OID").AsString(), "NEWCOMER");  // the search again lists what is there now
}

}  // namespace
