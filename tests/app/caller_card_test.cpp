// The caller's card and the missed-call list in the real main window (offscreen), over a real
// embedded database, driven as a screen reader drives them: found and pressed by accessible names.
// The desktop notice goes to a fake notification service on a private session bus.

#include "app/caller_card.h"
#include "app/missed_call_panel.h"
#include "customers/member_list_window.h"
#include "config/phone_number.h"
#include "db/missed_calls.h"
#include "db/query.h"
#include "main_window_fixture.h"
#include "support/accessibility_walk.h"
#include "support/line_signals.h"

#include <QApplication>
#include <QCheckBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QtTest/QTest>
#include <QProcess>
#include <QVariantMap>

#include <gtest/gtest.h>

// Stands in for the desktop's notification service: keeps what it was asked to show.
class FakeNotifications : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

 public:
  struct Shown {
    QString summary, body;
    QStringList actions;
  };
  std::vector<Shown> shown;

 public slots:
  uint Notify(const QString& app, uint replaces, const QString& icon, const QString& summary, const QString& body,
              const QStringList& actions, const QVariantMap& hints, int timeout) {
    shown.push_back({summary, body, actions});
    return replaces != 0 ? replaces : static_cast<uint>(shown.size()) + 40;
  }
};

namespace {

class CallerCardTest : public MainWindowFixture {
 protected:
  // One private session bus for the whole program: the window's connection to it is made once.
  static void SetUpTestSuite() {
    bus_ = new QProcess;
    bus_->start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                               QStringLiteral("--print-address")});
    if (bus_->waitForReadyRead(10000)) {
      const QByteArray address = bus_->readLine().trimmed();
      qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    }
  }
  static void TearDownTestSuite() {
    bus_->terminate();
    bus_->waitForFinished();
    delete bus_;
  }

  void AddCall(const std::string& stime, const char* inout, const char* state, const std::string& telno) {
    db::Query q(dm_->fdbTel);
    q.SetSQL("INSERT INTO VESPERMALLOW (OID, INOUT, STATE, TELNO, STIME, ETIME, RECFILESIZE) "
             "VALUES (:OID, :INOUT, :STATE, :TELNO, :STIME, :ETIME, 0)");
    q.SetParam("OID", MakeRecordId(++counter_, QDateTime::currentDateTime().addDays(-1)));
    q.SetParam("INOUT", Cp(inout));
    q.SetParam("STATE", Cp(state));
    q.SetParam("TELNO", telno);
    q.SetParam("STIME", stime);
    q.SetParam("ETIME", stime.substr(0, 14) + "05:03");
    q.Exec();
  }
  void AddMember(const char* name, const char* office, const char* group, const char* telno, const char* memo) {
    db::Query q(dm_->fdbTel);
    q.SetSQL("INSERT INTO MEMBER (OID, NAME, OFFICE, GROUP1, TELNO, MEMO1) VALUES ('m1', :N, :O, :G, :T, :M)");
    q.SetParam("N", Cp(name));
    q.SetParam("O", Cp(office));
    q.SetParam("G", Cp(group));
    q.SetParam("T", std::string(telno));
    q.SetParam("M", Cp(memo));
    q.Exec();
  }

  // The window shown, listening, with a burst alone starting no take.
  std::unique_ptr<TfrmVespermallow> ListeningWindow() {
    auto window = MakeWindow();
    ShowAndWait(*window);
    dm_->app_settings.sound_level_base = 100;
    window->findChild<QCheckBox*>("cbAuto")->click();
    EXPECT_TRUE(WaitUntil([&] { return input_->Started(); }));
    return window;
  }

  // Rings with a caller ID of `number` and waits for the card.
  void Ring(TfrmVespermallow& window, const std::string& number) {
    bool shown = false;
    auto c = QObject::connect(&window, &TfrmVespermallow::callerCardShown, [&] { shown = true; });
    std::vector<float> line = line_signals::Tone(0.3, 0, 0, 11025);
    line_signals::Append(line, line_signals::FskBurst(line_signals::SingleDataMessage("12161030", number),
                                                      line_signals::Modem::kBell202, 11025, 0.2));
    line_signals::Append(line, line_signals::Tone(3.5, 0, 0, 11025));  // a repeat within 3 s is the same burst
    input_->Push(line_signals::ToUnsigned8(line));
    EXPECT_TRUE(WaitUntil([&] { return shown; }, 10000));
    QObject::disconnect(c);
  }

  static QProcess* bus_;
};
QProcess* CallerCardTest::bus_ = nullptr;

TEST_F(CallerCardTest, AKnownCallerIsReadWithCustomerEarlierCallsAndAMissedCallWaiting) {
  AddMember("홍길동", "한빛상사", "거래처", "  02)123-4567", "월말 결제 문의");
  for (int day = 10; day <= 15; ++day) AddCall("2026-12-" + std::to_string(day) + " 10:00:00", "발신", "", "02-123-4567");
  AddCall("2026-12-15 18:00:00", "수신", "부재중", "021234567");  // after the last call back: waiting
  AddCall("2026-12-15 12:00:00", "수신", "", "010)9999-0000");     // another number
  auto window = ListeningWindow();
  FakeNotifications service;  // registered, but the window is in sight: no notice
  QDBusConnection fake = QDBusConnection::connectToBus(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), "fake1");
  ASSERT_TRUE(fake.registerService("org.freedesktop.Notifications"));
  fake.registerObject("/org/freedesktop/Notifications", &service, QDBusConnection::ExportAllSlots);

  Ring(*window, "021234567");
  QAccessibleInterface* card = a11y::FindByName(window.get(), QStringLiteral("발신자 정보"));
  ASSERT_NE(card, nullptr);
  const QString told = card->text(QAccessible::Description);
  EXPECT_TRUE(told.contains(QString::fromLatin1(FormatPhoneNumber("021234567")).trimmed())) << told.toStdString();
  EXPECT_TRUE(told.contains(QStringLiteral("홍길동 · 한빛상사 · 거래처"))) << told.toStdString();
  EXPECT_TRUE(told.contains(QStringLiteral("회신하지 않은 부재중 전화 1건"))) << told.toStdString();
  EXPECT_TRUE(told.contains(QStringLiteral("이전 통화 7건"))) << told.toStdString();
  QAccessibleInterface* calls = a11y::FindByName(window.get(), QStringLiteral("최근 통화"), QAccessible::List);
  ASSERT_NE(calls, nullptr);
  EXPECT_EQ(calls->childCount(), 5);  // the last five, newest first
  EXPECT_EQ(calls->child(0)->text(QAccessible::Name), QStringLiteral("12-15 18:00 수신 05:03 부재중"));
  EXPECT_EQ(window->findChild<QLabel*>("labCallerMemo")->text(), QStringLiteral("월말 결제 문의"));
  EXPECT_EQ(a11y::FindByName(window.get(), QStringLiteral("새 고객으로 등록")), nullptr);  // a known number
  EXPECT_TRUE(a11y::UnnamedControls(window.get()).isEmpty()) << a11y::UnnamedControls(window.get()).join('\n').toStdString();
  QCoreApplication::processEvents();
  EXPECT_TRUE(service.shown.empty());

  ASSERT_TRUE(a11y::Press(a11y::FindByName(window.get(), QStringLiteral("발신자 정보 닫기"))));
  EXPECT_TRUE(WaitUntil([&] { return !window->callerCard().isVisible(); }));
  fake.unregisterService("org.freedesktop.Notifications");
}

TEST_F(CallerCardTest, AnUnknownNumberOffersANewCustomerWithTheNumber) {
  auto window = ListeningWindow();
  Ring(*window, "0255501234");
  QAccessibleInterface* card = a11y::FindByName(window.get(), QStringLiteral("발신자 정보"));
  ASSERT_NE(card, nullptr);
  EXPECT_TRUE(card->text(QAccessible::Description).contains(QStringLiteral("등록되지 않은 번호")));
  EXPECT_TRUE(card->text(QAccessible::Description).contains(QStringLiteral("이전 통화 없음")));

  ASSERT_TRUE(a11y::Press(a11y::FindByName(window.get(), QStringLiteral("새 고객으로 등록"), QAccessible::Button)));
  TfrmMember* members = nullptr;
  ASSERT_TRUE(WaitUntil([&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* m = qobject_cast<TfrmMember*>(w); m && m->isVisible()) members = m;
    return members != nullptr;
  }));
  EXPECT_EQ(members->fqrMember().State(), db::DataSetState::Insert);
  EXPECT_EQ(members->fqrMember().FieldByName("TELNO").AsString(), "  02)5550-1234");
  EXPECT_EQ(members->findChild<QLineEdit*>("dbeTel")->text().trimmed(), QStringLiteral("02)5550-1234"));
  // The user types the name and saves: the next ring of the number finds the customer.
  members->findChild<QLineEdit*>("dbeName")->setText(QStringLiteral("김새손"));
  members->fqrMember().FieldByName("NAME").SetAsString(Cp("김새손"));
  members->bcmdSaveClick();
  members->close();
  Ring(*window, "0255501234");
  EXPECT_TRUE(a11y::FindByName(window.get(), QStringLiteral("발신자 정보"))->text(QAccessible::Description).contains(QStringLiteral("김새손")));
}

TEST_F(CallerCardTest, OutOfSightTheCardIsADesktopNoticeThatBringsTheWindowBack) {
  AddMember("홍길동", "한빛상사", "", "010)1234-5678", "");
  FakeNotifications service;
  QDBusConnection fake = QDBusConnection::connectToBus(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), "fake2");
  ASSERT_TRUE(fake.isConnected()) << "no private session bus";
  ASSERT_TRUE(fake.registerService("org.freedesktop.Notifications"));
  ASSERT_TRUE(fake.registerObject("/org/freedesktop/Notifications", &service, QDBusConnection::ExportAllSlots));
  auto window = ListeningWindow();
  window->showMinimized();
  ASSERT_TRUE(WaitUntil([&] { return window->isMinimized(); }));

  Ring(*window, "01012345678");
  ASSERT_TRUE(WaitUntil([&] { return !service.shown.empty(); }));
  EXPECT_EQ(service.shown[0].summary, QStringLiteral("전화가 왔습니다"));
  EXPECT_TRUE(service.shown[0].body.contains(QStringLiteral("010)1234-5678")));
  EXPECT_TRUE(service.shown[0].body.contains(QStringLiteral("홍길동")));
  EXPECT_TRUE(service.shown[0].actions.contains(QStringLiteral("default")));

  // A click on the notice: the service says so, and the window comes back with the card.
  QTest::qWait(200);  // the reply with the notice's id reaches the window first
  QDBusMessage clicked = QDBusMessage::createSignal("/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                                                    "ActionInvoked");
  clicked << uint(41) << QStringLiteral("default");
  ASSERT_TRUE(fake.send(clicked));
  ASSERT_TRUE(WaitUntil([&] { return !window->isMinimized() && window->isVisible(); }));
  EXPECT_TRUE(window->callerCard().isVisible());
  fake.unregisterService("org.freedesktop.Notifications");
}

TEST_F(CallerCardTest, TheMissedListCountsListsAndMarksTheSameOnEveryDesk) {
  AddCall("2026-12-15 09:00:00", "수신", "부재중", "  02)123-4567");
  AddCall("2026-12-15 09:10:00", "수신", "부재중", "02-123-4567");
  AddCall("2026-12-15 11:00:00", "수신", "부재중", "010)2222-3333");
  AddCall("2026-12-15 08:00:00", "수신", "부재중", "010)4444-5555");
  AddCall("2026-12-15 08:30:00", "발신", "", "01044445555");  // called back
  auto window = MakeWindow();
  bool read = false;
  QObject::connect(window.get(), &TfrmVespermallow::missedCallsShown, [&] { read = true; });
  ShowAndWait(*window);
  ASSERT_TRUE(WaitUntil([&] { return read; }));

  const QString count = QStringLiteral("부재중 전화 3건 (2명) - 회신 대기");
  ASSERT_TRUE(a11y::Press(a11y::FindByName(window.get(), count)));
  QAccessibleInterface* list = a11y::FindByName(window.get(), QStringLiteral("회신하지 않은 부재중 전화"), QAccessible::Table);
  ASSERT_NE(list, nullptr);
  ASSERT_NE(list->tableInterface(), nullptr);
  ASSERT_EQ(list->tableInterface()->rowCount(), 2);
  auto cell = [&](int row, int column) { return list->tableInterface()->cellAt(row, column)->text(QAccessible::Name); };
  EXPECT_EQ(cell(0, 0), QStringLiteral("010)2222-3333"));  // the latest missed first
  EXPECT_EQ(cell(1, 0), QStringLiteral("02-123-4567"));
  EXPECT_EQ(cell(1, 2), QStringLiteral("2026-12-15 09:10:00"));
  EXPECT_EQ(cell(1, 3), QStringLiteral("2회"));
  EXPECT_TRUE(a11y::UnnamedControls(window.get()).isEmpty()) << a11y::UnnamedControls(window.get()).join('\n').toStdString();

  // Marked here: gone from this list and from another desk's.
  window->findChild<QTableWidget*>("rdgMissed")->selectRow(1);
  read = false;
  ASSERT_TRUE(a11y::Press(a11y::FindByName(window.get(), QStringLiteral("선택한 번호의 부재중 전화를 회신 완료로 표시"))));
  ASSERT_TRUE(WaitUntil([&] { return read && window->missedCalls().Callers().size() == 1; }));
  EXPECT_NE(a11y::FindByName(window.get(), QStringLiteral("부재중 전화 1건 (1명) - 회신 대기")), nullptr);
  db::Database other_desk;
  tdb_.Attach(other_desk);
  ASSERT_EQ(UnreturnedMissedCallers(other_desk).size(), 1u);

  // Another desk calls the last one back: this desk's next reading lists none.
  db::Query back(other_desk);
  back.SetSQL("INSERT INTO VESPERMALLOW (OID, INOUT, STATE, TELNO, STIME, ETIME) VALUES ('x1', :I, '', '01022223333', "
              "'2026-12-15 12:00:00', '2026-12-15 12:01:00')");
  back.SetParam("I", Cp("발신"));
  back.Exec();
  read = false;
  window->ReloadMissedCalls();
  ASSERT_TRUE(WaitUntil([&] { return read; }));
  EXPECT_FALSE(window->missedCalls().isVisible());
  EXPECT_EQ(a11y::FindByName(window.get(), QStringLiteral("회신하지 않은 부재중 전화")), nullptr);
}

// Another line's missed call reaches the list by the call table's event, without waiting for the
// half-minute look; that look reads the list again only when another desk has marked.
TEST_F(CallerCardTest, AnotherDesksMissedCallAndMarkReachTheListWithoutReadingItEveryHalfMinute) {
  AddCall("2026-12-15 09:00:00", "수신", "부재중", "010)2222-3333");
  auto window = MakeWindow();
  int reads = 0;
  QObject::connect(window.get(), &TfrmVespermallow::missedCallsShown, [&] { ++reads; });
  ShowAndWait(*window);
  ASSERT_TRUE(WaitUntil([&] { return reads >= 1 && window->missedCalls().Callers().size() == 1; }));

  db::Database other_desk;
  tdb_.Attach(other_desk);
  db::Query missed(other_desk);
  missed.SetSQL("INSERT INTO VESPERMALLOW (OID, INOUT, STATE, TELNO, STIME) VALUES ('y1', :I, :S, '02-777-8888', "
                "'2026-12-15 10:00:00')");
  missed.SetParam("I", Cp("수신"));
  missed.SetParam("S", Cp("부재중"));
  missed.Exec();
  ASSERT_TRUE(WaitUntil([&] { return window->missedCalls().Callers().size() == 2; }, 10000));

  // Nothing marked since: the look reads the list again only once, to learn the marks' count.
  QTest::qWait(2500);  // any read the insert's events asked for is done
  const int before_looking = reads;
  window->PollMissedCalls();
  ASSERT_TRUE(WaitUntil([&] { return reads == before_looking + 1; }, 5000));
  const int after_first_look = reads;
  window->PollMissedCalls();
  QTest::qWait(1000);
  EXPECT_EQ(reads, after_first_look);

  ASSERT_EQ(MarkMissedCallsReturned(other_desk, "027778888", "2026-12-15 10:00:00"), 1);
  window->PollMissedCalls();
  ASSERT_TRUE(WaitUntil([&] { return window->missedCalls().Callers().size() == 1; }, 5000));
}

}  // namespace

#include "caller_card_test.moc"
