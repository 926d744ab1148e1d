/*
 * Every box goes through Show, which answers in this order: from the queue of scripted answers,
 * then from a test inspector, then, once any answer was ever queued, with the most cautious
 * button. Only when none of these applies does it run a real modal box. Each call is recorded as
 * "caption|text" before any of these, so TakeShown sees answered and shown boxes alike. The queue,
 * the record, the flag and the inspector are file-level state shared by the test hooks.
 */
#include "uikit/message_box.h"

#include <QMessageBox>

#include <QPushButton>

#include <deque>
#include <utility>

namespace message_box {
namespace {

std::deque<QMessageBox::StandardButton> g_answers;
QStringList g_shown;
// Set when any answer was ever queued: from then on an unanswered box in a test is a failure
// to be seen, not a hang, so it returns the most cautious answer.
bool g_scripted = false;
BoxInspector g_inspector;

// The program's words on the standard buttons, whether or not Qt's catalogue is loaded.
void NameButtons(QMessageBox& box) {
  // Only these four buttons are renamed, and any other standard button keeps Qt's text. The
  // accessible name is set as well, so a screen reader reads the same word.
  const std::pair<QMessageBox::StandardButton, const char*> words[] = {
      {QMessageBox::Ok, "확인"}, {QMessageBox::Cancel, "취소"}, {QMessageBox::Yes, "예"}, {QMessageBox::No, "아니요"}};
  for (const auto& [which, word] : words) {
    if (QAbstractButton* button = box.button(which)) {
      button->setText(QString::fromUtf8(word));
      button->setAccessibleName(QString::fromUtf8(word));
    }
  }
}

QMessageBox::StandardButton Show(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                                 const QString& text, QMessageBox::StandardButtons buttons,
                                 QMessageBox::StandardButton default_button) {
  g_shown << caption + QLatin1Char('|') + text;
  if (!g_answers.empty()) {
    const auto answer = g_answers.front();
    g_answers.pop_front();
    return answer;
  }
  if (g_inspector) {
    QMessageBox box(icon, caption, text, buttons, parent);
    if (default_button != QMessageBox::NoButton) box.setDefaultButton(default_button);
    NameButtons(box);
    return g_inspector(box);
  }
  if (g_scripted) {
    // Cancel wins over No, and Ok comes only when neither is offered. For example, Yes|No|Cancel
    // gives Cancel and Yes|No gives No.
    if (buttons & QMessageBox::Cancel) return QMessageBox::Cancel;
    if (buttons & QMessageBox::No) return QMessageBox::No;
    return QMessageBox::Ok;
  }
  QMessageBox box(icon, caption, text, buttons, parent);
  if (default_button != QMessageBox::NoButton) box.setDefaultButton(default_button);
  NameButtons(box);
  // A box built from standard buttons returns the pressed button's value from exec, hence the
  // cast.
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace

QMessageBox::StandardButton Ask(QWidget* parent, const QString& caption, const QString& text,
                                QMessageBox::StandardButtons buttons,
                                QMessageBox::StandardButton default_button) {
  return Show(parent, QMessageBox::Question, caption, text, buttons, default_button);
}

void Inform(QWidget* parent, const QString& caption, const QString& text) {
  Show(parent, QMessageBox::Information, caption, text, QMessageBox::Ok, QMessageBox::Ok);
}

void Warn(QWidget* parent, const QString& caption, const QString& text) {
  Show(parent, QMessageBox::Warning, caption, text, QMessageBox::Ok, QMessageBox::Ok);
}

void QueueAnswer(QMessageBox::StandardButton answer) {
  g_scripted = true;
  g_answers.push_back(answer);
}

QStringList TakeShown() {
  QStringList shown;
  shown.swap(g_shown);
  return shown;
}

void SetInspector(BoxInspector inspector) { g_inspector = std::move(inspector); }

int PendingAnswers() { return static_cast<int>(g_answers.size()); }

}  // namespace message_box
