// The item list window on the real embedded database: numbering, renumbering, moving, saving
// with Enter, deleting with its question, button states, byte widths, Korean input.
#include "db/data_module.h"
#include "db/dataset_table_model.h"
#include "items/item_list_window.h"
#include "items/item_picker.h"
#include "items/text_width.h"
#include "items_test_util.h"
#include "support/db/test_database.h"

#include <QComboBox>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

using Rows = std::vector<std::pair<QString, std::int64_t>>;

// Hands the widget one finished piece of text through a QInputMethodEvent that carries only a
// commit string, as an input method does, rather than key presses. sendEvent delivers it at once,
// so the checks on the next line already see its effect.
void Type(QWidget* w, const QString& committed) {
  // What an input method hands over when a syllable is finished.
  QInputMethodEvent event;
  event.setCommitString(committed);
  QApplication::sendEvent(w, &event);
}

// The Return key goes to the line edit itself. In the tests below it is what saves a typed entry.
void PressEnter(QWidget* w) { QTest::keyClick(w, Qt::Key_Return); }

class ItemListWindowTest : public ::testing::Test {
 protected:
  // Stops before any test body if the embedded database failed to open. It prepares the picker for
  // kind 2, which every window test uses unless it prepares another kind, and scripts message
  // boxes so that none waits for a click.
  void SetUp() override {
    ASSERT_TRUE(tdb_.ok()) << tdb_.error().toStdString();
    PrepareItemPicker(picker_, 2);
    ScriptMessageBoxes();
  }
  // Uses up answers a test queued but never needed by asking throwaway questions, then discards
  // the record of shown boxes, so that neither carries over into the next test.
  void TearDown() override {
    while (message_box::PendingAnswers() > 0) message_box::Ask(nullptr, {}, {}, QMessageBox::Ok);
    message_box::TakeShown();
  }

  // Builds the window over dm_.fdbTel with whatever picker_ holds at that moment, so
  // PrepareItemPicker must come first. The caller owns the window; resetting the pointer before
  // reopening makes the new window load the rows inserted in between.
  std::unique_ptr<TfrmGetgubun> Open() {
    auto w = std::make_unique<TfrmGetgubun>(nullptr, dm_.fdbTel, picker_);
    w->show();
    return w;
  }
  // Uses EXPECT rather than ASSERT, so a missing child fails the test with its name and the helper
  // still returns its result.
  template <typename T>
  static T* Child(QWidget* w, const char* name) {
    T* child = w->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
  }
  // Reads column 0 of the grid's model row by row: what the user sees, as opposed to ItemRows,
  // which reads the database.
  static QStringList Shown(TfrmGetgubun& w) {
    auto* view = w.findChild<QTableView*>("rxdbgItems");
    QStringList docs;
    for (int r = 0; r < view->model()->rowCount(); ++r) docs << view->model()->index(r, 0).data().toString();
    return docs;
  }
  // The DOC field of the dataset's current row, which follows the grid's selection in the tests
  // below.
  static QString CurrentDoc(TfrmGetgubun& w) { return w.fqrItems().FieldByName("DOC").AsQString(); }

  TestDatabase tdb_;
  TDm dm_;
  ItemPickerSpec picker_;
};

// Kind 2 starts empty. The first saved entry gets 3, one above the starting last number of 2, and
// the second gets 4. The width of 250 matches what ItemPickerWindowWidth gives a 10-byte kind.
TEST_F(ItemListWindowTest, FirstEntryOfAnEmptyKindGetsThreeAndEnterSaves) {
  auto w = Open();
  EXPECT_EQ(w->windowTitle(), QStringLiteral("통화 상태"));
  EXPECT_EQ(Child<QLabel>(w.get(), "labTitle")->text(), QStringLiteral("통화 상태"));
  EXPECT_EQ(w->width(), 250);
  EXPECT_EQ(Child<QTableView>(w.get(), "rxdbgItems")->columnWidth(0), 172);
  EXPECT_TRUE(Shown(*w).isEmpty());

  auto* append = Child<QPushButton>(w.get(), "sbAppend");
  auto* del = Child<QPushButton>(w.get(), "sbDelete");
  auto* save = Child<QPushButton>(w.get(), "sbSave");
  auto* close = Child<QPushButton>(w.get(), "bcmdClose");
  auto* doc = Child<QLineEdit>(w.get(), "dbeDoc");
  EXPECT_EQ(append->text(), QStringLiteral("추가"));
  EXPECT_EQ(append->toolTip(), QStringLiteral("추가"));
  EXPECT_EQ(del->text(), QStringLiteral("삭제"));
  EXPECT_EQ(save->toolTip(), QStringLiteral("저장"));
  EXPECT_TRUE(append->isEnabled());
  EXPECT_FALSE(save->isEnabled());
  EXPECT_EQ(close->text(), QStringLiteral("닫기"));

  // Appending puts the dataset in Insert state. While the row is new, Append and Delete are
  // disabled and the close button turns into a cancel button.
  append->click();
  EXPECT_EQ(w->fqrItems().State(), db::DataSetState::Insert);
  EXPECT_FALSE(append->isEnabled());
  EXPECT_FALSE(del->isEnabled());
  EXPECT_TRUE(save->isEnabled());
  EXPECT_EQ(close->text(), QStringLiteral("취소"));

  // Enter with an empty text saves nothing and the row stays new.
  PressEnter(doc);
  // Enter on an empty text leaves the new row unsaved and still in Insert state.
  EXPECT_EQ(w->fqrItems().State(), db::DataSetState::Insert);
  EXPECT_TRUE(ItemRows(dm_.fdbTel, 2).empty());

  Type(doc, QStringLiteral("대기"));
  PressEnter(doc);
  EXPECT_EQ(w->fqrItems().State(), db::DataSetState::Browse);
  EXPECT_EQ(ItemRows(dm_.fdbTel, 2), (Rows{{QStringLiteral("대기"), 3}}));
  EXPECT_EQ(w->LastSortNo(), 3);
  EXPECT_EQ(close->text(), QStringLiteral("닫기"));
  EXPECT_TRUE(append->isEnabled());
  // The OID of a saved row is 20 characters long. From position 13 it holds the suffix ":000001"
  // for this first new row.
  const std::string oid = w->fqrItems().FieldByName("OID").AsString();
  EXPECT_EQ(oid.size(), 20u);
  EXPECT_EQ(oid.substr(13), ":000001");

  append->click();
  Type(doc, QStringLiteral("완료"));
  // The Save button saves just as Enter does, and the next entry gets 4.
  save->click();
  EXPECT_EQ(ItemRows(dm_.fdbTel, 2), (Rows{{QStringLiteral("대기"), 3}, {QStringLiteral("완료"), 4}}));
  EXPECT_EQ(Shown(*w), (QStringList{QStringLiteral("대기"), QStringLiteral("완료")}));
  EXPECT_TRUE(ItemRows(dm_.fdbTel, 1).empty());  // the kind of the window only
}

// Typing into an existing entry appends to its text and puts the dataset in Edit state. While
// editing, the close button cancels, restores the text and keeps the window open. After a save it
// closes the window and deactivates the dataset.
TEST_F(ItemListWindowTest, RenamingKeepsTheNumberAndCloseCancels) {
  // Cp stores DOC in CP949, the encoding the window reads it back in.
  InsertItem(dm_.fdbTel, "a", 2, Cp("대기"), 7);
  auto w = Open();
  auto* doc = Child<QLineEdit>(w.get(), "dbeDoc");
  EXPECT_EQ(doc->text(), QStringLiteral("대기"));
  Type(doc, QStringLiteral("중"));
  EXPECT_EQ(w->fqrItems().State(), db::DataSetState::Edit);
  Child<QPushButton>(w.get(), "bcmdClose")->click();  // "취소"
  EXPECT_EQ(w->fqrItems().State(), db::DataSetState::Browse);
  EXPECT_EQ(doc->text(), QStringLiteral("대기"));
  EXPECT_TRUE(w->isVisible());

  Type(doc, QStringLiteral("중"));
  PressEnter(doc);
  // The appended syllable is saved, and the sort number 7 is kept rather than renumbered.
  EXPECT_EQ(ItemRows(dm_.fdbTel, 2), (Rows{{QStringLiteral("대기중"), 7}}));
  Child<QPushButton>(w.get(), "bcmdClose")->click();  // "닫기"
  EXPECT_FALSE(w->isVisible());
  EXPECT_FALSE(w->fqrItems().Active());
}

// When every row of kind 2 is numbered 0, loading renumbers them 2, 3, 4 in display order and sets
// the last number to 5. Rows of kind 1 keep their 0.
TEST_F(ItemListWindowTest, AListNumberedZeroIsRenumberedFromTwoInItsOrder) {
  InsertItem(dm_.fdbTel, "a1", 2, "C", 0);
  InsertItem(dm_.fdbTel, "a2", 2, "A", 0);
  InsertItem(dm_.fdbTel, "a3", 2, "B", 0);
  InsertItem(dm_.fdbTel, "k1", 1, "group", 0);  // another kind is left alone
  auto w = Open();
  const QStringList shown = Shown(*w);
  ASSERT_EQ(shown.size(), 3);
  const Rows rows = ItemRows(dm_.fdbTel, 2);
  ASSERT_EQ(rows.size(), 3u);
  // ItemRows orders by SORTNO and then OID, so this match shows that the new numbers follow the
  // displayed order.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(rows[i].first, shown[i]);
    EXPECT_EQ(rows[i].second, i + 2);
  }
  EXPECT_EQ(w->LastSortNo(), 5);
  EXPECT_EQ(ItemRows(dm_.fdbTel, 1), (Rows{{"group", 0}}));

  // A new entry sorts after all others.
  Child<QPushButton>(w.get(), "sbAppend")->click();
  Type(Child<QLineEdit>(w.get(), "dbeDoc"), "D");
  PressEnter(Child<QLineEdit>(w.get(), "dbeDoc"));
  // A new entry takes the last number plus one: 5 + 1 = 6, just as the empty kind went from 2 to
  // 3.
  EXPECT_EQ(ItemRows(dm_.fdbTel, 2).back(), (std::pair<QString, std::int64_t>{"D", 6}));
}

// The numbers are 2, 3 and 5. Moving C up gives C its number minus one, 4, and gives B 5, as
// PlanItemMove shows for row 2 of 3 at number 5. The result is A, C, B.
TEST_F(ItemListWindowTest, MovingUpTwiceFromTheThirdPlaceMakesItFirstAndTheSelectionFollows) {
  InsertItem(dm_.fdbTel, "a", 2, "A", 2);
  InsertItem(dm_.fdbTel, "b", 2, "B", 3);
  InsertItem(dm_.fdbTel, "c", 2, "C", 5);  // a gap after a deletion does no harm
  auto w = Open();
  auto* view = Child<QTableView>(w.get(), "rxdbgItems");
  auto* up = Child<QToolButton>(w.get(), "sbUp");
  auto* down = Child<QToolButton>(w.get(), "sbDown");

  // The first entry cannot go up, nor the last one down.
  up->click();
  EXPECT_EQ(Shown(*w), (QStringList{"A", "B", "C"}));
  EXPECT_EQ(CurrentDoc(*w), "A");
  // Selecting a row in the grid moves the dataset's current row, which CurrentDoc then reads.
  view->setCurrentIndex(view->model()->index(2, 0));
  EXPECT_EQ(CurrentDoc(*w), "C");
  down->click();
  EXPECT_EQ(Shown(*w), (QStringList{"A", "B", "C"}));
  EXPECT_EQ(CurrentDoc(*w), "C");

  up->click();
  EXPECT_EQ(Shown(*w), (QStringList{"A", "C", "B"}));
  EXPECT_EQ(CurrentDoc(*w), "C");
  // The selection moves with the entry to its new row, so a second click on Up moves the same
  // entry again.
  EXPECT_EQ(view->currentIndex().row(), 1);
  up->click();
  EXPECT_EQ(Shown(*w), (QStringList{"C", "A", "B"}));
  EXPECT_EQ(CurrentDoc(*w), "C");
  EXPECT_EQ(view->currentIndex().row(), 0);
  // The database already holds the new order, so each move is written without a separate save.
  EXPECT_EQ(Docs(ItemRows(dm_.fdbTel, 2)), (std::vector<QString>{"C", "A", "B"}));

  down->click();
  EXPECT_EQ(Shown(*w), (QStringList{"A", "C", "B"}));
  EXPECT_EQ(view->currentIndex().row(), 1);
  EXPECT_EQ(Docs(ItemRows(dm_.fdbTel, 2)), (std::vector<QString>{"A", "C", "B"}));
}

// A new entry the user never typed into is dropped when they click another entry; one they typed
// into is saved.
TEST_F(ItemListWindowTest, ANewEntryNobodyTypedIntoIsNotSavedWhenTheUserClicksElsewhere) {
  InsertItem(dm_.fdbTel, "a", 2, Cp("대기"), 2);
  InsertItem(dm_.fdbTel, "b", 2, Cp("완료"), 3);
  auto w = Open();
  auto* view = w->findChild<QTableView*>("rxdbgItems");
  Child<QPushButton>(w.get(), "sbAppend")->click();
  ASSERT_EQ(w->fqrItems().State(), db::DataSetState::Insert);
  // Clicks the centre of row 1 on the viewport, so the view's own mouse and selection handling
  // runs, as it would for a user.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(1, 0)).center());
  EXPECT_EQ(ItemRows(dm_.fdbTel, 2).size(), 2u);
  EXPECT_EQ(Shown(*w), (QStringList{QStringLiteral("대기"), QStringLiteral("완료")}));
  // Discarding the unsaved row above must not shift the selection off the row that was clicked.
  EXPECT_EQ(CurrentDoc(*w), QStringLiteral("완료"));  // the entry clicked, not the one after it

  Child<QPushButton>(w.get(), "sbAppend")->click();
  // Real key clicks mark the new row as typed into, so clicking another row saves it: three rows
  // afterwards.
  QTest::keyClicks(Child<QLineEdit>(w.get(), "dbeDoc"), QStringLiteral("new"));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(0, 0)).center());
  EXPECT_EQ(ItemRows(dm_.fdbTel, 2).size(), 3u);
}

TEST_F(ItemListWindowTest, DeletingAsksFirstAndPickListsShowTheChange) {
  auto w = Open();
  // Delete on an empty list shows no box. The window is then destroyed so the next open loads the
  // rows inserted below.
  Child<QPushButton>(w.get(), "sbDelete")->click();  // empty list: no question
  EXPECT_TRUE(ShownBoxes().isEmpty());
  w.reset();

  InsertItem(dm_.fdbTel, "a", 2, Cp("대기"), 2);
  InsertItem(dm_.fdbTel, "b", 2, Cp("완료"), 3);
  InsertItem(dm_.fdbTel, "c", 2, Cp("완료"), 4);  // same text twice: both listed
  QComboBox combo;
  // RefillItemCombo adds a blank first item and then one item per row, duplicates included: 3 rows
  // give 4 items.
  RefillItemCombo(&combo, dm_.fdbTel, 2);
  ASSERT_EQ(combo.count(), 4);
  EXPECT_EQ(combo.itemText(0), QString());
  EXPECT_EQ(combo.itemText(3), QStringLiteral("완료"));

  w = Open();
  EXPECT_EQ(Shown(*w), (QStringList{QStringLiteral("대기"), QStringLiteral("완료"), QStringLiteral("완료")}));
  // The queued No answers the confirmation. The box is recorded as title|text, and all three rows
  // remain.
  message_box::QueueAnswer(QMessageBox::No);
  Child<QPushButton>(w.get(), "sbDelete")->click();
  EXPECT_EQ(ShownBoxes(), (QStringList{QStringLiteral("확인|삭제된 자료는 복구가 불가능합니다. \n삭제 하시겠습니까 ?")}));
  EXPECT_EQ(ItemRows(dm_.fdbTel, 2).size(), 3u);

  message_box::QueueAnswer(QMessageBox::Yes);
  // Yes deletes the current row, the first one, and a refilled combo drops to 3 items.
  Child<QPushButton>(w.get(), "sbDelete")->click();
  EXPECT_EQ(Docs(ItemRows(dm_.fdbTel, 2)), (std::vector<QString>{QStringLiteral("완료"), QStringLiteral("완료")}));
  RefillItemCombo(&combo, dm_.fdbTel, 2);
  EXPECT_EQ(combo.count(), 3);
  EXPECT_EQ(combo.findText(QStringLiteral("대기")), -1);
}

// Kind 2 allows 10 bytes, and each of these syllables takes 2 bytes in CP949. Five syllables make
// 10 bytes and are accepted; a sixth would make 12 and is refused with TooLongMessage(10).
TEST_F(ItemListWindowTest, TheTextFieldTakesKoreanInputWithinTheKindsWidthInBytes) {
  auto w = Open();  // call states: 10 bytes
  auto* doc = Child<QLineEdit>(w.get(), "dbeDoc");
  EXPECT_TRUE(doc->testAttribute(Qt::WA_InputMethodEnabled));
  Child<QPushButton>(w.get(), "sbAppend")->click();
  for (const char* syllable : {"통", "화", "중", "보", "류"}) Type(doc, QString::fromUtf8(syllable));
  EXPECT_EQ(doc->text(), QStringLiteral("통화중보류"));  // 10 bytes: fits
  EXPECT_TRUE(ShownBoxes().isEmpty());
  Type(doc, QStringLiteral("됨"));  // 12 bytes: refused, with the reason
  EXPECT_EQ(doc->text(), QStringLiteral("통화중보류"));
  EXPECT_EQ(ShownBoxes(), (QStringList{QStringLiteral("확인|") + TooLongMessage(10)}));

  // Text that CP949 cannot encode is refused as well. Its message differs from the length one: it
  // lacks the byte wording checked below.
  Type(doc, QString::fromUtf8("\xF0\x9F\x98\x80"));  // not in CP949
  EXPECT_EQ(doc->text(), QStringLiteral("통화중보류"));
  const QStringList shown = ShownBoxes();
  ASSERT_EQ(shown.size(), 1);
  EXPECT_FALSE(shown[0].contains(QStringLiteral("바이트")));

  PressEnter(doc);
  EXPECT_EQ(ItemRows(dm_.fdbTel, 2), (Rows{{QStringLiteral("통화중보류"), 3}}));

  // The fallback kind allows 40 bytes and is wider.
  w.reset();
  PrepareItemPicker(picker_, 5);
  w = Open();
  EXPECT_EQ(w->width(), 320);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("구분"));
}

// OpenItemPicker returns only once its modal window closes. A zero-delay timer therefore runs the
// user's actions from inside that modal loop, and seen proves they actually ran.
TEST_F(ItemListWindowTest, OpenItemPickerShowsTheWindowModallyUntilItIsClosed) {
  PrepareItemPicker(dm_.group_picker, 1);
  bool seen = false;
  QTimer::singleShot(0, [&] {
    auto* w = WaitForModal<TfrmGetgubun>();
    ASSERT_NE(w, nullptr);
    seen = true;
    EXPECT_EQ(w->windowTitle(), QStringLiteral("고객 구분"));
    EXPECT_EQ(w->picker().kind, 1);
    w->findChild<QPushButton*>("sbAppend")->click();
    Type(w->findChild<QLineEdit*>("dbeDoc"), QStringLiteral("거래처"));
    PressEnter(w->findChild<QLineEdit*>("dbeDoc"));
    w->findChild<QPushButton*>("bcmdClose")->click();
  });
  // Blocks here until the lambda clicks close. Afterwards no modal widget remains, and the new
  // kind-1 entry is saved with number 3.
  OpenItemPicker(nullptr, dm_.fdbTel, dm_.group_picker);
  EXPECT_TRUE(seen);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(ItemRows(dm_.fdbTel, 1), (Rows{{QStringLiteral("거래처"), 3}}));
}

}  // namespace
