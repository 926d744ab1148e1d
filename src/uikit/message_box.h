#pragma once
// Every message box and confirmation of the program goes through here, so tests can answer them:
// with an answer queued by QueueAnswer the box is not shown, and what would have been shown is
// kept for the test to read.

#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace message_box {

// Shows a modal box and returns the button pressed. Caption "확인" is the program's usual one.
QMessageBox::StandardButton Ask(QWidget* parent, const QString& caption, const QString& text,
                                QMessageBox::StandardButtons buttons,
                                QMessageBox::StandardButton default_button = QMessageBox::NoButton);
void Inform(QWidget* parent, const QString& caption, const QString& text);
void Warn(QWidget* parent, const QString& caption, const QString& text);

// For tests: the next boxes return these answers (in order) without being shown.
void QueueAnswer(QMessageBox::StandardButton answer);
// For tests: "caption|text" of every box asked or shown since the last call; clears the list.
QStringList TakeShown();
// For tests: with no answer queued, the box is built as it would be shown and handed to the
// inspector, whose answer is returned (an empty inspector ends this).
using BoxInspector = std::function<QMessageBox::StandardButton(QMessageBox& box)>;
void SetInspector(BoxInspector inspector);
// For tests: the number of answers still queued.
int PendingAnswers();

}  // namespace message_box
