/*
 * Drives the call editor window against the fixture's database: each test seeds calls and members,
 * opens an editor on one call's identifier, waits for its dataset to become active, then works its
 * child widgets by object name and checks both the widgets and the stored columns. Message boxes
 * go through message_box: answers queued before an action are used by the boxes it raises, and
 * TakeShown drains what was shown, so tests drain it before acting. Editors close themselves,
 * which nulls their QPointer; the fixture keeps every one it opened so TearDown can delete those
 * still alive. The last tests call FindMember and DefaultPlayInExternalPlayer directly.
 */
#include "calllog/member_lookup.h"
#include "calllog/recording_playback.h"
#include "calllog/tel_history_edit_window.h"
#include "call_fixture.h"
#include "support/wait_until.h"
#include "uikit/message_box.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>

namespace {

class EditorTest : public CallLogFixture {
 protected:
  // Opens an editor on the call and waits until it has loaded it (or closed itself).
  QPointer<TfrmTelHistoryEdit> OpenOn(const std::string& oid, db::DataSet* caller = nullptr) {
    // Built on the heap because the window can delete itself; the QPointer lets later checks see
    // that as null rather than a dangling pointer.
    QPointer<TfrmTelHistoryEdit> editor = new TfrmTelHistoryEdit(dm_);
    editor->CallOid = QString::fromStdString(oid);
    editor->CallerDataSet = caller;
    editor->show();
    // One pass of the event loop lets work queued by show() start; loading may still be pending,
    // so callers still wait for the dataset to become active.
    QCoreApplication::processEvents();
    opened_.push_back(editor);
    return editor;
  }
  void TearDown() override {
    // Deleting the null that a self-closed editor leaves in its QPointer is a no-op, so editors
    // closed during a test are skipped here.
    for (const auto& editor : opened_) delete editor.data();
  }
  std::vector<QPointer<TfrmTelHistoryEdit>> opened_;
  template <typename T>
  static T* Child(TfrmTelHistoryEdit* e, const char* name) {
    // A missing widget is recorded as a failure but still returns null, so the test goes on and
    // reports every name that is absent.
    T* w = e->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  static void Type(QWidget* w, const char* utf8) { TypeText(w, U(utf8)); }
};

// Two ways to have nothing to show: the identifier exists but its row was deleted, or the
// identifier is the short form "261216:1". Both must close the editor without raising any message
// box.
TEST_F(EditorTest, ClosesAtOnceWhenTheRowIsGoneOrTheIdTooShort) {
  const std::string oid = AddCall({});
  dm_.fdbTel.ExecuteImmediate("DELETE FROM VESPERMALLOW");
  QPointer<TfrmTelHistoryEdit> gone = OpenOn(oid);
  EXPECT_TRUE(WaitUntil([&] { return gone.isNull(); }));
  QPointer<TfrmTelHistoryEdit> shortId = OpenOn("261216:1");
  EXPECT_TRUE(WaitUntil([&] { return shortId.isNull(); }));
  EXPECT_TRUE(message_box::TakeShown().isEmpty());
}

TEST_F(EditorTest, ShowsTheRowWithItsLabelsAndLists) {
  // Only the first user title is set, so the second label is expected to be empty.
  dm_.app_settings.field_titles[0] = Cp("거래처");
  dm_.fdbTel.ExecuteImmediate("INSERT INTO ITEMS (OID, ITEMOID, DOC, SORTNO) VALUES ('g1', 1, '" + Cp("VIP") + "', 2)");
  dm_.fdbTel.ExecuteImmediate("INSERT INTO ITEMS (OID, ITEMOID, DOC, SORTNO) VALUES ('g2', 1, '" + Cp("일반") + "', 3)");
  AddMember("261201:000000:000001", "홍길동", "010)1111-2222", "", "");
  CallRow r;
  r.inout = "발신";
  r.name = "홍길동";
  r.recfile = "shown.wav";
  const auto e = OpenOn(AddCall(r));
  ASSERT_TRUE(WaitUntil([&] { return e && e->fqrTel().Active(); }));
  EXPECT_EQ(e->windowTitle(), U("통화 내용 수정"));
  EXPECT_EQ(Child<QComboBox>(e, "dbcbName")->currentText(), U("홍길동"));
  EXPECT_TRUE(Child<QRadioButton>(e, "rdbrbInout1")->isChecked());
  EXPECT_EQ(Child<QLabel>(e, "labFname1")->text(), U("거래처"));
  EXPECT_EQ(Child<QLabel>(e, "labFname2")->text(), QString());
  EXPECT_EQ(Child<QLabel>(e, "DBText1")->text(), QStringLiteral("shown.wav"));
  auto* group = Child<QComboBox>(e, "dbcbGroup1");
  // Two group entries plus the blank choice that leads the list.
  ASSERT_EQ(group->count(), 3);
  EXPECT_EQ(group->itemText(0), QString());
  EXPECT_EQ(group->itemText(1), QStringLiteral("VIP"));  // sorted alphabetically
  // Index 1, because the name list also starts with a blank entry.
  EXPECT_EQ(Child<QComboBox>(e, "dbcbName")->findText(U("홍길동")), 1);
  EXPECT_EQ(Child<QPushButton>(e, "bcmdClose")->text(), U("닫기"));
  // Save stays disabled until the record is put into edit.
  EXPECT_FALSE(Child<QPushButton>(e, "bcmdSave")->isEnabled());
}

TEST_F(EditorTest, ListsRefilledAfterTheItemWindowStaySorted) {
  dm_.fdbTel.ExecuteImmediate("INSERT INTO ITEMS (OID, ITEMOID, DOC, SORTNO) VALUES ('g1', 1, 'VIP', 1)");
  dm_.fdbTel.ExecuteImmediate("INSERT INTO ITEMS (OID, ITEMOID, DOC, SORTNO) VALUES ('g2', 1, 'AAA', 2)");
  dm_.fdbTel.ExecuteImmediate("INSERT INTO ITEMS (OID, ITEMOID, DOC, SORTNO) VALUES ('s1', 2, 'zz', 1)");
  dm_.fdbTel.ExecuteImmediate("INSERT INTO ITEMS (OID, ITEMOID, DOC, SORTNO) VALUES ('s2', 2, 'bb', 2)");
  const auto e = OpenOn(AddCall({}));
  ASSERT_TRUE(WaitUntil([&] { return e && e->fqrTel().Active(); }));
  const auto entries = [&](const char* name) {
    QStringList out;
    auto* combo = Child<QComboBox>(e, name);
    for (int i = 0; i < combo->count(); ++i) out << combo->itemText(i);
    return out;
  };
  EXPECT_EQ(entries("dbcbGroup1"), (QStringList{"", "AAA", "VIP"}));
  // The item window opens modal; closing it at once refills the list.
  const auto close_item_window = [] {
    // The item window is modal, so the click below blocks in its event loop; queuing this callback
    // first lets it run inside that loop, find the modal widget and close it so the click returns.
    QTimer::singleShot(0, [] {
      QWidget* w = nullptr;
      WaitUntil([&] { return (w = QApplication::activeModalWidget()) != nullptr; });
      if (w) w->close();
    });
  };
  close_item_window();
  // Opening and closing the item window refills the list; the checks that follow confirm the
  // refilled entries are still sorted with the blank first.
  e->labSosockClick();
  EXPECT_EQ(entries("dbcbGroup1"), (QStringList{"", "AAA", "VIP"}));
  close_item_window();
  e->labStateClick();
  EXPECT_EQ(entries("dbcbState"), (QStringList{"", "bb", "zz"}));
}

TEST_F(EditorTest, LeavingThePhoneFieldWithAMobileNumberFillsAndSavesAtOnce) {
  // Two members share the number; the one whose identifier starts 261210 is newer than 261201 and
  // must win. The third differs only in its middle digits.
  AddMember("261201:100000:000001", "옛고객", "010)1234-5678", "옛회사", "일반");
  AddMember("261210:100000:000001", "새고객", "010)1234-5678", "새회사", "VIP");
  AddMember("261215:100000:000001", "다른이", "010)9999-5678", "", "");
  const std::string oid = AddCall({});
  const auto e = OpenOn(oid);
  ASSERT_TRUE(WaitUntil([&] { return e && e->fqrTel().Active(); }));
  auto* tel = Child<QLineEdit>(e, "dbeTelno");
  tel->clear();
  tel->setFocus();
  // Select-all and backspace empty the field through key events as well, so what follows is pure
  // typing.
  QTest::keyClick(tel, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(tel, Qt::Key_Backspace);
  QTest::keyClicks(tel, QStringLiteral("010-1234-5678"));
  // Typing alone has put the record into edit; the post is expected only on leaving the field.
  EXPECT_EQ(e->fqrTel().State(), db::DataSetState::Edit);
  Child<QLineEdit>(e, "dbeOffice")->setFocus();  // leaving the field
  EXPECT_EQ(e->fqrTel().State(), db::DataSetState::Browse);  // posted at once
  EXPECT_EQ(Stored(oid, "TELNO"), "010)1234-5678");
  EXPECT_EQ(Stored(oid, "NAME"), Cp("새고객"));  // the newest customer
  EXPECT_EQ(Stored(oid, "OFFICE"), Cp("새회사"));
  EXPECT_EQ(Stored(oid, "GROUP1"), Cp("VIP"));
  EXPECT_EQ(Child<QComboBox>(e, "dbcbName")->currentText(), U("새고객"));
  ASSERT_FALSE(e.isNull());  // the window stays open
}

TEST_F(EditorTest, FocusLostToAnotherProgramOrAMenuLooksNothingUp) {
  AddMember("261210:100000:000001", "새고객", "010)1234-5678", "새회사", "VIP");
  const std::string oid = AddCall({});
  const auto e = OpenOn(oid);
  ASSERT_TRUE(WaitUntil([&] { return e && e->fqrTel().Active(); }));
  auto* tel = Child<QLineEdit>(e, "dbeTelno");
  tel->setFocus();
  tel->clear();
  QTest::keyClicks(tel, QStringLiteral("010-1234-5678"));
  // Focus leaving for another window or for a popup menu must not trigger the lookup or the post;
  // a tab to the next field must.
  for (const Qt::FocusReason reason : {Qt::ActiveWindowFocusReason, Qt::PopupFocusReason}) {
    QFocusEvent out(QEvent::FocusOut, reason);
    QApplication::sendEvent(tel, &out);
    EXPECT_EQ(e->fqrTel().State(), db::DataSetState::Edit) << reason;  // nothing posted
    EXPECT_EQ(Stored(oid, "NAME"), "") << reason;
  }
  // The typed text is not reformatted until the lookup runs.
  EXPECT_EQ(tel->text(), QStringLiteral("010-1234-5678"));
  QFocusEvent tab(QEvent::FocusOut, Qt::TabFocusReason);  // on to the next field
  QApplication::sendEvent(tel, &tab);
  EXPECT_EQ(Stored(oid, "NAME"), Cp("새고객"));
}

TEST_F(EditorTest, PhoneFieldLeavesOtherNumbersAndNamedCallsAlone) {
  AddMember("261201:100000:000001", "서울", "  02)123-4567", "", "");
  AddMember("261201:100000:000002", "모바일", "010)1234-5678", "", "");
  CallRow plain;
  plain.telno = "";
  const std::string oid = AddCall(plain);
  const auto e = OpenOn(oid);
  ASSERT_TRUE(WaitUntil([&] { return e && e->fqrTel().Active(); }));
  auto* tel = Child<QLineEdit>(e, "dbeTelno");
  // A Seoul number is not a mobile number, so leaving the field neither reformats it nor posts.
  Type(tel, "02-123-4567");
  e->dbeTelnoExit();
  EXPECT_EQ(tel->text(), QStringLiteral("02-123-4567"));
  EXPECT_EQ(e->fqrTel().State(), db::DataSetState::Edit);  // nothing posted
  EXPECT_EQ(Stored(oid, "TELNO"), "");

  // While the record is in edit the close button cancels the changes instead of closing, and its
  // caption goes back to the close text afterwards.
  Child<QPushButton>(e, "bcmdClose")->click();  // "취소" cancels and stays
  EXPECT_EQ(e->fqrTel().State(), db::DataSetState::Browse);
  EXPECT_EQ(tel->text(), QString());
  EXPECT_EQ(Child<QPushButton>(e, "bcmdClose")->text(), U("닫기"));

  Type(Child<QComboBox>(e, "dbcbName"), "아무개");
  tel->setFocus();
  tel->clear();
  QTest::keyClicks(tel, QStringLiteral("01012345678"));
  // With a name already typed the phone field is left as typed and no customer is filled in.
  e->dbeTelnoExit();  // a name is present: nothing changes
  EXPECT_EQ(tel->text(), QStringLiteral("01012345678"));
  EXPECT_EQ(Stored(oid, "NAME"), "");
}

TEST_F(EditorTest, TypingACustomersNameFillsTheCaller) {
  AddMember("261201:100000:000001", "김철수", "010)5555-6666", "가나상사", "VIP");
  const std::string oid = AddCall({});
  const auto e = OpenOn(oid);
  ASSERT_TRUE(WaitUntil([&] { return e && e->fqrTel().Active(); }));
  auto* name = Child<QComboBox>(e, "dbcbName");
  Type(name, "김철");
  // Only an exact name match fills the caller; the prefix leaves TELNO at the value the call was
  // created with.
  EXPECT_EQ(e->fqrTel().FieldByName("TELNO").AsString(), "010)1234-5678");  // no exact match yet
  TypeText(name, U("수"));
  EXPECT_EQ(e->fqrTel().FieldByName("TELNO").AsString(), "010)5555-6666");
  EXPECT_EQ(Child<QLineEdit>(e, "dbeOffice")->text(), U("가나상사"));
  EXPECT_EQ(Child<QComboBox>(e, "dbcbGroup1")->currentText(), QStringLiteral("VIP"));
  EXPECT_EQ(Stored(oid, "NAME"), "");  // nothing saved until the user saves
}

TEST_F(EditorTest, SavingNeedsFourBytesOfName) {
  const struct {
    const char* name;
    bool saves;
  } cases[] = {{"홍길", true}, {"abcd", true}, {"abc", false}, {"홍", false}};
  for (const auto& c : cases) {
    const std::string oid = AddCall({});
    QPointer<TfrmTelHistoryEdit> e = OpenOn(oid);
    ASSERT_TRUE(WaitUntil([&] { return e && e->fqrTel().Active(); }));
    Type(Child<QComboBox>(e, "dbcbName"), c.name);
    EXPECT_EQ(Child<QComboBox>(e, "dbcbName")->currentText(), U(c.name));
    message_box::TakeShown();
    // The refused save shows one warning; the queued Ok answers it.
    if (!c.saves) message_box::QueueAnswer(QMessageBox::Ok);
    Child<QPushButton>(e, "bcmdSave")->click();
    if (c.saves) {
      EXPECT_TRUE(WaitUntil([&] { return e.isNull(); })) << c.name;
      EXPECT_EQ(Stored(oid, "NAME"), Cp(c.name));
      EXPECT_TRUE(message_box::TakeShown().isEmpty());
    } else {
      EXPECT_EQ(message_box::TakeShown(), QStringList{U("확인|사용자 이름을 입력해 주세요. (한글3자리 이상)")}) << c.name;
      EXPECT_FALSE(e.isNull());
      EXPECT_EQ(Stored(oid, "NAME"), "");
      // The editor stays open after a refused save, so it is deleted here before the next case
      // opens another.
      delete e.data();
    }
  }
}

// An editor opened at a take's start: the recorder completes the take, and the line's number and
// direction arrive, while it is open; its save writes only what the user changed.
TEST_F(EditorTest, ASaveKeepsWhatTheRecorderAndTheLineWroteMeanwhile) {
  CallRow take;
  take.stime = "2026-12-16 10:00:00";
  // Start and end equal: the take has not ended, so the editor must hide the play button.
  take.etime = "2026-12-16 10:00:00";  // as written at the start of the take
  take.recfile = "take_now.wav";
  const std::string oid = AddCall(take);
  QPointer<TfrmTelHistoryEdit> e = OpenOn(oid);
  ASSERT_TRUE(WaitUntil([&] { return e && e->fqrTel().Active(); }));
  EXPECT_FALSE(Child<QToolButton>(e, "sbPlay")->isVisibleTo(e));  // no finished recording yet
  Type(Child<QComboBox>(e, "dbcbName"), "홍길동");
  ASSERT_EQ(Child<QComboBox>(e, "dbcbName")->currentText(), U("홍길동"));
  // The line's number is read and the take ends while the editor is open.
  dm_.fdbTel.ExecuteImmediate("UPDATE VESPERMALLOW SET telno = '010)1234-5678', inout = '" + Cp("발신") + "', state = '" +
                              Cp("부재중") + "' WHERE recfile = 'take_now.wav'");
  dm_.fdbTel.ExecuteImmediate(
      "UPDATE VESPERMALLOW SET etime = '2026-12-16 10:03:20', recfilesize = 48000 WHERE recfile = 'take_now.wav'");
  Child<QPushButton>(e, "bcmdSave")->click();
  ASSERT_TRUE(WaitUntil([&] { return e.isNull(); }));
  EXPECT_EQ(Stored(oid, "NAME"), Cp("홍길동"));
  EXPECT_EQ(Stored(oid, "ETIME"), "2026-12-16 10:03:20");
  EXPECT_EQ(Stored(oid, "RECFILESIZE"), "48000");
  EXPECT_EQ(Stored(oid, "TELNO"), "010)1234-5678");
  EXPECT_EQ(Stored(oid, "INOUT"), Cp("발신"));
  EXPECT_EQ(Stored(oid, "STATE"), Cp("부재중"));

  // What the user changes is theirs, the number included.
  QPointer<TfrmTelHistoryEdit> again = OpenOn(oid);
  ASSERT_TRUE(WaitUntil([&] { return again && again->fqrTel().Active(); }));
  // Changed behind the second editor's back; the user edits only the number, so OFFICE must keep
  // this value.
  dm_.fdbTel.ExecuteImmediate("UPDATE VESPERMALLOW SET office = 'line office' WHERE recfile = 'take_now.wav'");
  auto* telno = Child<QLineEdit>(again, "dbeTelno");
  telno->selectAll();
  Type(telno, "02-555-1234");
  Child<QPushButton>(again, "bcmdSave")->click();
  ASSERT_TRUE(WaitUntil([&] { return again.isNull(); }));
  // The stored number may carry the area-code layout, so only its digits are compared:
  // "02-555-1234" gives "025551234".
  std::string digits;
  for (const char c : Stored(oid, "TELNO"))
    if (c >= '0' && c <= '9') digits += c;
  EXPECT_EQ(digits, "025551234");
  EXPECT_EQ(Stored(oid, "OFFICE"), "line office");
  EXPECT_EQ(Stored(oid, "NAME"), Cp("홍길동"));
}

TEST_F(EditorTest, PlayButtonOnlyForAFinishedRecording) {
  CallRow done;
  done.recfile = "done.wav";
  tdb_.folder().WriteFile("DataVoice/done.wav", "RIFF");
  QStringList played;
  const auto e = OpenOn(AddCall(done));
  ASSERT_TRUE(WaitUntil([&] { return e && e->fqrTel().Active(); }));
  // The playback hooks are swapped for lambdas so the folder points into the test directory and
  // playing only records the path handed over.
  e->playback.RecordingFolder = [this] { return tdb_.folder().File("DataVoice"); };
  e->playback.PlayInExternalPlayer = [&](const QString& path) { played << path; };
  EXPECT_TRUE(Child<QToolButton>(e, "sbPlay")->isVisibleTo(e));
  e->sbPlayClick();
  EXPECT_EQ(played, QStringList{tdb_.folder().File("DataVoice/done.wav")});

  CallRow noEnd;
  noEnd.etime = "";
  // An empty end time means the take is not finished, so no play button.
  const auto e2 = OpenOn(AddCall(noEnd));
  ASSERT_TRUE(WaitUntil([&] { return e2 && e2->fqrTel().Active(); }));
  EXPECT_FALSE(Child<QToolButton>(e2, "sbPlay")->isVisibleTo(e2));
}

TEST_F(EditorTest, TextBeyondTheColumnsBytesIsRefusedWithAMessage) {
  const std::string oid = AddCall({});
  const auto e = OpenOn(oid);
  ASSERT_TRUE(WaitUntil([&] { return e && e->fqrTel().Active(); }));
  auto* office = Child<QLineEdit>(e, "dbeOffice");
  message_box::TakeShown();
  message_box::QueueAnswer(QMessageBox::Ok);
  // Each U+AC00 syllable takes two bytes in the stored encoding, so 40 of them exactly fill 80
  // bytes.
  TypeText(office, QString(40, QChar(0xAC00)));  // 40 syllables fill OFFICE's 80 bytes
  TypeText(office, U("가"));                    // the 41st does not fit
  // The refusal box runs its own loop; waiting until its queued answer is used shows it was raised
  // and dismissed.
  ASSERT_TRUE(WaitUntil([] { return message_box::PendingAnswers() == 0; }));
  EXPECT_EQ(office->text(), QString(40, QChar(0xAC00)));
  EXPECT_EQ(message_box::TakeShown().size(), 1);
  EXPECT_EQ(e->fqrTel().FieldByName("OFFICE").AsString().size(), 80u);
}

TEST_F(EditorTest, DefaultOutsidePlayerGetsThePathAsItsOneArgument) {
  const QString log = tdb_.folder().File("played.txt");
  const QString player = tdb_.folder().File("player.sh");
  // The script writes its argument count and first argument to the log, so the test can see
  // exactly what the player received.
  tdb_.folder().WriteFile("player.sh", QString("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '%1'\n").arg(log).toUtf8());
  QFile::setPermissions(player, QFile::permissions(player) | QFileDevice::ExeOwner);
  // A name no shell may see: quotes, blanks, a command substitution and a separator.
  const QString name = QStringLiteral("DataVoice/it's a b $(touch pwned) ;x.wav");
  const QString wav = tdb_.folder().File(name);
  tdb_.folder().WriteFile(name, "RIFF");
  dm_.app_settings.RECORD_WAVE_PLAYER = cp949::FromQStringLossy(player);
  // With device -2 the call reports failure without starting the player.
  dm_.app_settings.RECORD_WAVEOUT_DEVICEID = -2;  // no usable output: not handed over
  EXPECT_FALSE(DefaultPlayInExternalPlayer(dm_.app_settings, wav));
  dm_.app_settings.RECORD_WAVEOUT_DEVICEID = -1;  // the system's default output
  EXPECT_FALSE(DefaultPlayInExternalPlayer(dm_.app_settings, tdb_.folder().File("DataVoice/none.wav")));
  // Gives any wrongly launched player time to write the log before its absence is checked.
  QThread::msleep(300);
  EXPECT_FALSE(QFile::exists(log));
  EXPECT_TRUE(DefaultPlayInExternalPlayer(dm_.app_settings, wav));
  ASSERT_TRUE(WaitUntil([&] { return QFile::exists(log) && !tdb_.folder().ReadFile("played.txt").isEmpty(); }));
  // Lets the script finish writing both lines before the log is read.
  QThread::msleep(100);
  EXPECT_EQ(QString::fromUtf8(tdb_.folder().ReadFile("played.txt")), "1\n" + wav + "\n");
  EXPECT_FALSE(QFile::exists(tdb_.folder().File("pwned")));
  EXPECT_FALSE(QDir::current().exists(QStringLiteral("pwned")));
}

TEST_F(EditorTest, FindMemberByPhoneDigitsNameOrBoth) {
  AddMember("261201:100000:000001", "홍길동", "010)1234-5678", "A", "");
  AddMember("261202:100000:000001", "홍길동", "  02)555-1234", "B", "");
  AddMember("261203:100000:000001", "김%", "010)1234-9999", "C", "");
  // With no number and no name there is nothing to match.
  EXPECT_FALSE(FindMember(dm_, "", ""));
  EXPECT_EQ(FindMember(dm_, "", Cp("홍길동"))->OFFICE.str(), "B");  // newest first
  // Both 010)1234 members match the number; the newer identifier, 261203, wins.
  EXPECT_EQ(FindMember(dm_, "010)1234", "")->OFFICE.str(), "C");
  // Adding the name narrows the two number matches to the one named 홍길동.
  EXPECT_EQ(FindMember(dm_, "010)1234", Cp("홍길동"))->OFFICE.str(), "A");
  EXPECT_FALSE(FindMember(dm_, "", Cp("홍")));  // names match exactly
  // The quotes are taken as name text and match nobody.
  EXPECT_FALSE(FindMember(dm_, "", "' OR ''='"));

  // By the digits, whatever way the number was typed here or stored by another desk.
  AddMember("261204:100000:000001", "이순신", "010-2222-3333", "D", "");
  AddMember("261205:100000:000001", "강감찬", "031 777 8888", "E", "");
  // Each typed layout, and each stored layout here or at another desk, reduces to the same digits,
  // so every form finds its member.
  const std::pair<const char*, const char*> cases[] = {
      {"02)555-1234", "B"},   {"  02)555-1234", "B"}, {"02-555-1234", "B"}, {"025551234", "B"},
      {"010)2222-3333", "D"}, {"01022223333", "D"},   {"010-2222-3333", "D"},
      {"031)777-8888", "E"},  {"(031) 777.8888", "E"},
  };
  for (const auto& [typed, office] : cases) {
    const auto found = FindMember(dm_, typed, "");
    ASSERT_TRUE(found) << typed;
    EXPECT_EQ(found->OFFICE.str(), office) << typed;
  }
  // One digit more than a stored number finds nothing.
  EXPECT_FALSE(FindMember(dm_, "0255512345", ""));  // a longer number is another number
  EXPECT_FALSE(FindMember(dm_, "-- )", ""));        // no digits: no lookup by number
}

}  // namespace
