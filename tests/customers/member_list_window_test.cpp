// The customer list on the real embedded database: searching, duplicate-name numbering, phone
// formats, saving, deleting with its question, choosing a customer, the group list, widths.
#include "customers/member_list_window.h"
#include "db/data_module.h"
#include "items/item_list_window.h"
#include "items/text_width.h"
#include "items/items_test_util.h"
#include "support/db/test_database.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QLabel>
#include <QPointer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

// Delivers the text as a committed input method string, the way finished Korean syllables arrive,
// instead of key presses.
void Type(QWidget* w, const QString& committed) {
  QInputMethodEvent event;
  event.setCommitString(committed);
  QApplication::sendEvent(w, &event);
}

// Sends a focus-out event straight to the widget, so its leave handling runs without focus really
// moving.
void Leave(QWidget* w) {
  QFocusEvent event(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(w, &event);
}

// Inserts a customer row directly in SQL, apart from the window; every text value goes through Cp
// before binding, and the empty defaults leave the optional columns blank.
void InsertMember(db::Database& database, const std::string& oid, const char* name, const char* office = "",
                  const char* group = "", const char* telno = "") {
  db::Query q(database);
  q.SetSQL("INSERT INTO MEMBER (OID, NAME, OFFICE, GROUP1, TELNO) VALUES (:OID, :NAME, :OFFICE, :G, :T)");
  q.SetParam("OID", oid);
  q.SetParam("NAME", Cp(name));
  q.SetParam("OFFICE", Cp(office));
  q.SetParam("G", Cp(group));
  q.SetParam("T", Cp(telno));
  q.Exec();
}

// NAME -> TELNO of every customer, by name.
std::vector<std::pair<QString, QString>> Members(db::Database& database) {
  // Uses a read transaction of its own, so it sees only what the window has committed; the query
  // is closed before the rows are returned.
  db::Transaction t(database, db::Transaction::Kind::Read);
  db::Query q(database, t);
  q.SetSQL("SELECT NAME, TELNO FROM MEMBER ORDER BY NAME");
  q.Exec();
  std::vector<std::pair<QString, QString>> rows;
  for (; !q.Eof(); q.Next())
    rows.emplace_back(cp949::ToQString(q.FieldByName("NAME").AsString()),
                      cp949::ToQString(q.FieldByName("TELNO").AsString()));
  q.Close();
  return rows;
}

class MemberListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Stops the test when the database did not open, and reports its error text.
    ASSERT_TRUE(tdb_.ok()) << tdb_.error().toStdString();
    ScriptMessageBoxes();
  }
  void TearDown() override {
    // window_ is a QPointer, so a window that already closed and deleted itself is null here, and
    // deleting null does nothing.
    delete window_.data();
    while (message_box::PendingAnswers() > 0) message_box::Ask(nullptr, {}, {}, QMessageBox::Ok);
    // Leftover answers are used up and the shown list is emptied, so nothing queued in one test
    // reaches the next.
    message_box::TakeShown();
  }

  TfrmMember* Open(MemberPick* pick = nullptr) {
    window_ = new TfrmMember(dm_);
    // Set before show, so the window knows from the start whether it is choosing; with nullptr the
    // select button stays hidden.
    window_->PickTarget = pick;
    window_->show();
    return window_;
  }
  template <typename T>
  T* Child(const char* name) {
    // Finds the child by object name; a missing one is reported as a failure, but null is still
    // returned.
    T* child = window_->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
  }
  QStringList ListedNames() {
    auto* view = Child<QTableView>("rdgMember");
    QStringList names;
    // Reads column 0, the name, of each model row in display order.
    for (int r = 0; r < view->model()->rowCount(); ++r) names << view->model()->index(r, 0).data().toString();
    return names;
  }
  QStringList Search(const QString& text, const QString& group = QString()) {
    auto* cb = Child<QComboBox>("cbGroup");
    // For an empty group, findText finds index 0, the blank entry, so no group filter applies.
    cb->setCurrentIndex(cb->findText(group));
    auto* ed = Child<QLineEdit>("edName");
    ed->setText(text);
    Child<QPushButton>("bcmdSeek")->click();
    return ListedNames();
  }
  void SelectRow(int row) {
    auto* view = Child<QTableView>("rdgMember");
    // Setting the current index moves the window's current record, so the name field shows the
    // selected row.
    view->setCurrentIndex(view->model()->index(row, 0));
  }
  // A new customer typed in: name, leaving the name field, then the phone field.
  void AppendCustomer(const QString& name, const QString& tel = QString()) {
    // Append starts a new record in Insert state; a namesake gets its number when the name field
    // is left.
    Child<QPushButton>("bcmdAppend")->click();
    auto* dbeName = Child<QLineEdit>("dbeName");
    Type(dbeName, name);
    Leave(dbeName);
    // The phone field is typed and left only when a number is given, because leaving it formats
    // the number.
    if (!tel.isEmpty()) {
      auto* dbeTel = Child<QLineEdit>("dbeTel");
      Type(dbeTel, tel);
      Leave(dbeTel);
    }
  }

  TestDatabase tdb_;
  TDm dm_;
  // A QPointer, so a window that deletes itself on close reads as null instead of dangling.
  QPointer<TfrmMember> window_;
};

TEST_F(MemberListTest, SearchesByNameOrOfficeAndByGroup) {
  // Two groups are inserted, so the group combo holds them after a blank first entry, three items
  // in all.
  InsertItem(dm_.fdbTel, "g1", 1, Cp("거래처"), 2);
  InsertItem(dm_.fdbTel, "g2", 1, Cp("직원"), 3);
  InsertMember(dm_.fdbTel, "m1", "홍길동", "가나상사", "거래처");
  InsertMember(dm_.fdbTel, "m2", "김철수", "홍익상사", "직원");
  InsertMember(dm_.fdbTel, "m3", "Lee", "ABC", "거래처");
  // A name containing % lets the searches below check that a typed wildcard matches only itself.
  InsertMember(dm_.fdbTel, "m4", "A%B", "", "");
  Open();
  EXPECT_EQ(window_->windowTitle(), QStringLiteral("고객리스트"));
  EXPECT_EQ(window_->size(), QSize(500, 606));
  EXPECT_TRUE(window_->windowFlags() & Qt::WindowStaysOnTopHint);

  // Neither filter: every customer, by name.
  EXPECT_EQ(ListedNames(), (QStringList{"A%B", "Lee", QStringLiteral("김철수"), QStringLiteral("홍길동")}));
  auto* model = Child<QTableView>("rdgMember")->model();
  QStringList titles;
  for (int c = 0; c < model->columnCount(); ++c) titles << model->headerData(c, Qt::Horizontal).toString();
  EXPECT_EQ(titles, (QStringList{QStringLiteral("이름"), QStringLiteral("소속"), QStringLiteral("부서"),
                                 QStringLiteral("직위"), QStringLiteral("주소"), QStringLiteral("그룹")}));
  auto* cbGroup = Child<QComboBox>("cbGroup");
  EXPECT_EQ(cbGroup->count(), 3);
  EXPECT_EQ(cbGroup->itemText(0), QString());

  // The group filter alone gives the two customers in that group, sorted by name.
  EXPECT_EQ(Search(QString(), QStringLiteral("거래처")), (QStringList{"Lee", QStringLiteral("홍길동")}));
  // Name or office contains the text.
  EXPECT_EQ(Search(QStringLiteral("홍")), (QStringList{QStringLiteral("김철수"), QStringLiteral("홍길동")}));
  // The second row matches through its office, which contains the searched syllable; blanks around
  // the text are trimmed, so this gives the same two rows.
  EXPECT_EQ(Search(QStringLiteral("  홍 ")), (QStringList{QStringLiteral("김철수"), QStringLiteral("홍길동")}));
  // With both filters, a row must match each of them.
  EXPECT_EQ(Search(QStringLiteral("홍"), QStringLiteral("거래처")), (QStringList{QStringLiteral("홍길동")}));
  // A second search gives its own result alone.
  EXPECT_EQ(Search("Lee"), (QStringList{"Lee"}));
  EXPECT_EQ(Search(QStringLiteral("김")), (QStringList{QStringLiteral("김철수")}));
  // Wildcards typed by the user match themselves.
  EXPECT_EQ(Search("%"), (QStringList{"A%B"}));
  // An underscore matches no name, so it is not taken as a one-character wildcard.
  EXPECT_EQ(Search("_"), QStringList());
  EXPECT_EQ(Search(QStringLiteral("없는사람")), QStringList());
}

TEST_F(MemberListTest, DuplicateNamesAreNumberedAndExistingNamesAreReadOnly) {
  InsertMember(dm_.fdbTel, "m1", "홍길동", "", "", "010)1111-2222");
  Open();
  auto* dbeName = Child<QLineEdit>("dbeName");
  auto* append = Child<QPushButton>("bcmdAppend");
  auto* save = Child<QPushButton>("bcmdSave");
  auto* del = Child<QPushButton>("bcmdDelete");
  // The delete button's text starts with a blank.
  EXPECT_EQ(del->text(), QStringLiteral(" 삭제"));
  // A loaded customer's name field is read-only, and Save stays off until something changes.
  EXPECT_TRUE(dbeName->isReadOnly());  // an existing customer's name
  EXPECT_FALSE(save->isEnabled());

  AppendCustomer(QStringLiteral("홍길동"));
  EXPECT_EQ(window_->fqrMember().State(), db::DataSetState::Insert);
  EXPECT_FALSE(append->isEnabled());
  EXPECT_FALSE(del->isEnabled());
  EXPECT_TRUE(save->isEnabled());
  // Leaving the name field with a name that is already stored adds (1); the next namesake gets
  // (2).
  EXPECT_EQ(dbeName->text(), QStringLiteral("홍길동(1)"));
  save->click();
  EXPECT_EQ(window_->fqrMember().State(), db::DataSetState::Browse);
  EXPECT_TRUE(append->isEnabled());
  // Only the part after the first 13 characters is compared; it ends in a six-digit number.
  EXPECT_EQ(window_->fqrMember().FieldByName("OID").AsString().substr(13), ":000001");

  AppendCustomer(QStringLiteral("홍길동"));
  EXPECT_EQ(dbeName->text(), QStringLiteral("홍길동(2)"));
  save->click();
  AppendCustomer(QStringLiteral("고길동"));  // no namesake: unchanged
  EXPECT_EQ(dbeName->text(), QStringLiteral("고길동"));
  save->click();
  const auto rows = Members(dm_.fdbTel);
  // The inserted row plus three saved ones; ordered by name, the numbered names follow the plain
  // one.
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].first, QStringLiteral("고길동"));
  EXPECT_EQ(rows[1].first, QStringLiteral("홍길동"));
  EXPECT_EQ(rows[2].first, QStringLiteral("홍길동(1)"));
  EXPECT_EQ(rows[3].first, QStringLiteral("홍길동(2)"));

  // Editing an existing customer never touches the name.
  Child<QPushButton>("bcmdSeek")->click();
  // After the reload, row 1 by name is m1, the customer inserted directly.
  SelectRow(1);
  EXPECT_EQ(dbeName->text(), QStringLiteral("홍길동"));
  EXPECT_TRUE(dbeName->isReadOnly());
  // Typing in another field puts the record in Edit state, while the name stays read-only.
  Type(Child<QLineEdit>("dbeDuty"), QStringLiteral("과장"));
  EXPECT_EQ(window_->fqrMember().State(), db::DataSetState::Edit);
  EXPECT_TRUE(dbeName->isReadOnly());
  Leave(dbeName);
  EXPECT_EQ(dbeName->text(), QStringLiteral("홍길동"));
  // Moving to another row saves the edit.
  SelectRow(0);
  // Moving to row 0 posted the edit, so the state is Browse again.
  EXPECT_EQ(window_->fqrMember().State(), db::DataSetState::Browse);
  // A separate read transaction, so only a committed value can be seen.
  db::Transaction t(dm_.fdbTel, db::Transaction::Kind::Read);
  db::Query q(dm_.fdbTel, t);
  q.SetSQL("SELECT DUTY FROM MEMBER WHERE OID = 'm1'");
  q.Exec();
  EXPECT_EQ(q.FieldByName("DUTY").AsString(), Cp("과장"));
  q.Close();
}

TEST_F(MemberListTest, ANamesakeWhoseNumberDoesNotFitIsRefusedNotSavedUnnumbered) {
  const QString nineteen(19, QChar(0xD64D));  // 38 bytes: "(1)" makes 41, over the 40 of NAME
  InsertMember(dm_.fdbTel, "m1", nineteen.toUtf8().constData(), "", "", "010)1111-2222");
  Open();
  AppendCustomer(nineteen);
  // One box appears as soon as the name field is left, naming the number that does not fit.
  QStringList shown = ShownBoxes();
  ASSERT_EQ(shown.size(), 1);
  EXPECT_TRUE(shown[0].contains(QStringLiteral("번호(1)"))) << shown[0].toStdString();
  Child<QPushButton>("bcmdSave")->click();
  shown = ShownBoxes();
  ASSERT_EQ(shown.size(), 1);  // refused, with the reason
  EXPECT_TRUE(shown[0].contains(QStringLiteral("번호(1)"))) << shown[0].toStdString();
  // The record stays in Insert, so the name can still be changed; only the first customer exists.
  EXPECT_EQ(window_->fqrMember().State(), db::DataSetState::Insert);
  EXPECT_EQ(Members(dm_.fdbTel).size(), 1u);
  // Another name is saved.
  auto* dbeName = Child<QLineEdit>("dbeName");
  dbeName->setFocus();
  dbeName->clear();
  // Eighteen syllables, 36 bytes, differ from the stored name, so no number is added and the save
  // goes through.
  Type(dbeName, QString(18, QChar(0xD64D)));
  Leave(dbeName);
  Child<QPushButton>("bcmdSave")->click();
  EXPECT_EQ(window_->fqrMember().State(), db::DataSetState::Browse);
  EXPECT_EQ(Members(dm_.fdbTel).size(), 2u);
}

TEST_F(MemberListTest, PhoneNumbersAreFormattedWhenLeavingThePhoneField) {
  struct Case {
    const char* typed;
    const char* stored;
  };
  // The two-digit area code and the bare seven-digit number are padded on the left to fourteen
  // characters, and blanks or dashes in the typed text still give a formatted number.
  const Case cases[] = {
      {"0212345678", "  02)1234-5678"},
      {"1234567", "      123-4567"},
      {"123456", "123456"},  // under 7 characters: as typed
      {"010-1234-5678", "010)1234-5678"},
      {" 031 123 4567 ", " 031) 123-4567"},
  };
  Open();
  int i = 0;
  for (const Case& c : cases) {
    const QString name = QStringLiteral("고객%1").arg(++i);
    AppendCustomer(name, QString::fromUtf8(c.typed));
    // The formatted text is already in the field after leaving it, before the save.
    EXPECT_EQ(Child<QLineEdit>("dbeTel")->text(), QString::fromUtf8(c.stored)) << c.typed;
    Child<QPushButton>("bcmdSave")->click();
  }
  const auto rows = Members(dm_.fdbTel);
  // The names number 1 to 5 with single digits and sort in the order typed, so rows[k] pairs with
  // cases[k].
  ASSERT_EQ(rows.size(), std::size(cases));
  for (std::size_t k = 0; k < rows.size(); ++k) EXPECT_EQ(rows[k].second, QString::fromUtf8(cases[k].stored)) << k;
}

// A new customer row nobody typed into is not saved when the user clicks another row or searches.
TEST_F(MemberListTest, ANewRowNobodyTypedIntoIsNotSavedOnClickingElsewhereOrSearching) {
  InsertMember(dm_.fdbTel, "m1", "가나");
  InsertMember(dm_.fdbTel, "m2", "다라");
  Open();
  auto* view = Child<QTableView>("rdgMember");
  Child<QPushButton>("bcmdAppend")->click();
  ASSERT_EQ(window_->fqrMember().State(), db::DataSetState::Insert);
  const int clicked = 1;  // the new row sits before it
  // A mouse click on the viewport, at the centre of the row, goes through the view's own mouse
  // handling rather than setting the index directly.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(clicked + 1, 0)).center());
  // The untouched new row was dropped, not saved, and the clicked customer is now the current
  // record.
  EXPECT_EQ(Members(dm_.fdbTel).size(), 2u);
  EXPECT_EQ(window_->fqrMember().FieldByName("NAME").AsQString(), QStringLiteral("다라"));

  Child<QPushButton>("bcmdAppend")->click();
  // A search also drops a pending new row that nobody typed into.
  EXPECT_EQ(Search(QString()), (QStringList{QStringLiteral("가나"), QStringLiteral("다라")}));
  EXPECT_EQ(Members(dm_.fdbTel).size(), 2u);

  AppendCustomer(QStringLiteral("마바"));
  Search(QString());
  // A new row with a typed name is saved when the search leaves it.
  EXPECT_EQ(Members(dm_.fdbTel).size(), 3u);
}

TEST_F(MemberListTest, DeletingAsksFirst) {
  InsertMember(dm_.fdbTel, "m1", "홍길동");
  InsertMember(dm_.fdbTel, "m2", "김철수");
  Open();
  // The next question box takes this answer as the user's click.
  message_box::QueueAnswer(QMessageBox::No);
  Child<QPushButton>("bcmdDelete")->click();
  // Each shown box is listed as its title and text joined by '|'.
  EXPECT_EQ(ShownBoxes(), (QStringList{QStringLiteral("확인|삭제된 자료는 복구가 불가능합니다. \n삭제 하시겠습니까 ?")}));
  EXPECT_EQ(Members(dm_.fdbTel).size(), 2u);
  message_box::QueueAnswer(QMessageBox::Yes);
  Child<QPushButton>("bcmdDelete")->click();  // the first row, 김철수
  EXPECT_EQ(ShownBoxes().size(), 1);
  const auto rows = Members(dm_.fdbTel);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].first, QStringLiteral("홍길동"));
  EXPECT_EQ(ListedNames(), (QStringList{QStringLiteral("홍길동")}));

  EXPECT_EQ(Search(QStringLiteral("없는사람")), QStringList());
  Child<QPushButton>("bcmdDelete")->click();  // empty list: no question
  EXPECT_EQ(ShownBoxes(), QStringList());
}

TEST_F(MemberListTest, OpenedWithoutAPickTargetTheListChoosesNothing) {
  InsertMember(dm_.fdbTel, "m1", "홍길동");
  Open();
  // Without a pick target, the select button is hidden and a double click leaves the window open.
  EXPECT_FALSE(Child<QPushButton>("bcmdSelect")->isVisible());
  auto* view = Child<QTableView>("rdgMember");
  emit view->doubleClicked(view->model()->index(0, 0));
  // Pending events are processed, so a queued close would already have happened before the checks.
  QApplication::processEvents();
  ASSERT_FALSE(window_.isNull());
  EXPECT_TRUE(window_->isVisible());
}

TEST_F(MemberListTest, OpenedForChoosingTheListHandsOverTheChosenCustomer) {
  InsertMember(dm_.fdbTel, "m1", "홍길동", "가나상사", "거래처", "010)1234-5678");
  InsertMember(dm_.fdbTel, "m2", "김철수", "홍익상사", "직원", "  02)123-4567");
  MemberPick pick;
  Open(&pick);
  auto* select = Child<QPushButton>("bcmdSelect");
  EXPECT_TRUE(select->isVisible());
  EXPECT_EQ(select->text(), QStringLiteral("선택"));
  auto* view = Child<QTableView>("rdgMember");
  view->setCurrentIndex(view->model()->index(1, 0));  // 홍길동
  // The current row is set first; then the view's double-click signal is emitted directly.
  emit view->doubleClicked(view->model()->index(1, 0));
  // Choosing closes the window, which deletes itself.
  EXPECT_TRUE(WaitUntil([&] { return window_.isNull(); })) << "a double click on a row did not choose it";
  EXPECT_TRUE(pick.chosen);
  EXPECT_EQ(pick.OID.str(), "m1");
  EXPECT_EQ(pick.NAME.text(), QStringLiteral("홍길동"));
  EXPECT_EQ(pick.OFFICE.text(), QStringLiteral("가나상사"));
  EXPECT_EQ(pick.GROUP1.text(), QStringLiteral("거래처"));
  // The phone text is handed over as stored, in its formatted form.
  EXPECT_EQ(pick.TELNO.str(), "010)1234-5678");

  // Closed without choosing.
  MemberPick none;
  Open(&none);
  window_->close();
  EXPECT_TRUE(WaitUntil([&] { return window_.isNull(); }));
  // Closing without choosing leaves chosen false and the fields empty.
  EXPECT_FALSE(none.chosen);
  EXPECT_TRUE(none.NAME.empty());
}

TEST_F(MemberListTest, TheGroupLabelOpensTheGroupListAndRefillsBothLists) {
  InsertMember(dm_.fdbTel, "m1", "홍길동");
  Open();
  auto* labGubun = Child<QLabel>("labGubun");
  EXPECT_EQ(labGubun->text(), QStringLiteral("그룹 [▼]"));
  // Only the blank entry, before any group exists.
  EXPECT_EQ(Child<QComboBox>("dbcbGroup")->count(), 1);
  bool seen = false;
  // Queued before the click, this runs while the click is still being handled and the group dialog
  // is open; it adds a group, saves it and closes the dialog, and seen shows that it ran before
  // the click returned.
  QTimer::singleShot(0, [&] {
    auto* w = WaitForModal<TfrmGetgubun>();
    ASSERT_NE(w, nullptr);
    seen = true;
    EXPECT_EQ(w->picker().kind, 1);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("고객 구분"));
    w->findChild<QPushButton*>("sbAppend")->click();
    Type(w->findChild<QLineEdit*>("dbeDoc"), QStringLiteral("우수고객"));
    w->findChild<QPushButton*>("sbSave")->click();
    w->findChild<QPushButton*>("bcmdClose")->click();
  });
  QTest::mouseClick(labGubun, Qt::LeftButton);
  EXPECT_TRUE(seen);
  // Once the dialog has closed, both group combos are refilled, with the new group after the blank
  // entry.
  for (const char* name : {"cbGroup", "dbcbGroup"}) {
    auto* combo = Child<QComboBox>(name);
    EXPECT_EQ(combo->count(), 2) << name;
    EXPECT_EQ(combo->itemText(1), QStringLiteral("우수고객")) << name;
  }
  // Choosing the group for the current customer stores it.
  auto* dbcbGroup = Child<QComboBox>("dbcbGroup");
  dbcbGroup->setCurrentIndex(1);
  // setCurrentIndex alone does not emit textActivated, which Qt sends only for a user's choice, so
  // the test emits it to have the group stored.
  emit dbcbGroup->textActivated(dbcbGroup->currentText());
  Child<QPushButton>("bcmdSave")->click();
  // Searching by the new group finds the customer, so the choice reached the table.
  EXPECT_EQ(Search(QString(), QStringLiteral("우수고객")), (QStringList{QStringLiteral("홍길동")}));
}

TEST_F(MemberListTest, TextFieldsTakeKoreanInputWithinTheirWidthsInBytes) {
  Open();
  // Every text field must accept input method text, or Korean could not be typed into it.
  for (QWidget* w : window_->findChildren<QWidget*>()) {
    if (qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w)) {
      EXPECT_TRUE(w->testAttribute(Qt::WA_InputMethodEnabled)) << w->objectName().toStdString();
    }
  }
  // The search text holds 20 bytes.
  auto* edName = Child<QLineEdit>("edName");
  // Ten syllables of two bytes each fill the 20 bytes exactly, with no warning.
  for (int k = 0; k < 10; ++k) Type(edName, QStringLiteral("가"));
  EXPECT_TRUE(ShownBoxes().isEmpty());
  // An eleventh syllable would make 22 bytes, so it is refused: the text stays at ten and one box
  // names the limit.
  Type(edName, QStringLiteral("가"));
  EXPECT_EQ(edName->text(), QString(10, QChar(0xAC00)));
  EXPECT_EQ(ShownBoxes(), (QStringList{QStringLiteral("확인|") + TooLongMessage(20)}));

  // NAME holds 40 bytes: 20 syllables, not 21.
  Child<QPushButton>("bcmdAppend")->click();
  auto* dbeName = Child<QLineEdit>("dbeName");
  const QString twenty(20, QChar(0xD64D));  // 홍
  Type(dbeName, twenty);
  // A 21st syllable would make 42 bytes, over the 40 of NAME.
  Type(dbeName, QStringLiteral("홍"));
  EXPECT_EQ(dbeName->text(), twenty);
  EXPECT_EQ(ShownBoxes(), (QStringList{QStringLiteral("확인|") + TooLongMessage(40)}));
  // Text CP949 cannot hold is refused too.
  auto* memo = Child<QPlainTextEdit>("dbeMemo1");
  memo->insertPlainText(QStringLiteral("메모 "));
  memo->insertPlainText(QString::fromUtf8("\xF0\x9F\x98\x80"));
  // The refused insert leaves the earlier text as it was, and exactly one box is shown.
  EXPECT_EQ(memo->toPlainText(), QStringLiteral("메모 "));
  EXPECT_EQ(ShownBoxes().size(), 1);
  // The save stores both fields as CP949 bytes, checked by reading them back.
  Child<QPushButton>("bcmdSave")->click();
  db::Transaction t(dm_.fdbTel, db::Transaction::Kind::Read);
  db::Query q(dm_.fdbTel, t);
  q.SetSQL("SELECT NAME, MEMO1 FROM MEMBER");
  q.Exec();
  EXPECT_EQ(q.FieldByName("NAME").AsString(), cp949::FromQString(twenty).value());
  EXPECT_EQ(q.FieldByName("MEMO1").AsString(), Cp("메모 "));
  q.Close();
}

}  // namespace

namespace {

TEST_F(MemberListTest, EnterMovesToTheNextFieldAndIsSwallowed) {
  InsertMember(dm_.fdbTel, "m1", "홍길동");
  Open();
  // The window is made active and the phone field focused, each waited for up to two seconds,
  // before the key is sent.
  QApplication::setActiveWindow(window_);
  ASSERT_TRUE(WaitUntil([&] { return window_->isActiveWindow(); }, 2000));
  auto* dbeTel = Child<QLineEdit>("dbeTel");
  dbeTel->setFocus();
  ASSERT_TRUE(WaitUntil([&] { return dbeTel->hasFocus(); }, 2000));
  // Return moves focus to dbeGroup without adding a character to the phone field.
  QTest::keyClick(dbeTel, Qt::Key_Return);
  EXPECT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == Child<QLineEdit>("dbeGroup"); }, 2000));
  EXPECT_EQ(dbeTel->text(), QString());
  EXPECT_EQ(window_->fqrMember().State(), db::DataSetState::Browse);  // nothing was typed
}

}  // namespace
