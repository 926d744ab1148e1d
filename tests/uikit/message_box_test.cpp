#include "uikit/message_box.h"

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
