#include "uikit/message_box.h"
#include <QAbstractButton>

#include <gtest/gtest.h>

namespace {

TEST(MessageBoxHelper, QueuedAnswersAreGivenInOrderAndShownTextsKept) {
  message_box::TakeShown();
  message_box::QueueAnswer(QMessageBox::Ok);
  message_box::QueueAnswer(QMessageBox::Cancel);
  EXPECT_EQ(message_box::Ask(nullptr, "확인", "first", QMessageBox::Ok | QMessageBox::Cancel), QMessageBox::Ok);
  EXPECT_EQ(message_box::Ask(nullptr, "확인", "second", QMessageBox::Ok | QMessageBox::Cancel), QMessageBox::Cancel);
  // Nothing queued any more: a test never hangs on a box, it gets the cautious answer.
  EXPECT_EQ(message_box::Ask(nullptr, "확인", "third", QMessageBox::Yes | QMessageBox::No), QMessageBox::No);
  EXPECT_EQ(message_box::TakeShown(), (QStringList{"확인|first", "확인|second", "확인|third"}));
  EXPECT_EQ(message_box::PendingAnswers(), 0);
}

}  // namespace

namespace {

// The boxes as they are shown: the program's Korean words on the standard buttons.
TEST(MessageBoxHelper, StandardButtonsReadInKorean) {
  QStringList texts;
  message_box::SetInspector([&](QMessageBox& box) {
    for (QAbstractButton* b : box.buttons()) texts << b->text() + "/" + b->accessibleName();
    return QMessageBox::No;
  });
  EXPECT_EQ(message_box::Ask(nullptr, "확인", "?", QMessageBox::Yes | QMessageBox::No), QMessageBox::No);
  EXPECT_EQ(message_box::Ask(nullptr, "확인", "?", QMessageBox::Ok | QMessageBox::Cancel), QMessageBox::No);
  message_box::SetInspector({});
  texts.sort();
  EXPECT_EQ(texts, (QStringList{"아니요/아니요", "예/예", "취소/취소", "확인/확인"}));
  message_box::TakeShown();
}

}  // namespace
