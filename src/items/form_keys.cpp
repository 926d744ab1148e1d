#include "items/form_keys.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

namespace {

class EnterMovesFocus : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget) return false;
    // An open drop-down takes Enter as the choice of its entry.
    if (auto* combo = qobject_cast<QComboBox*>(widget); combo && combo->view() && combo->view()->isVisible())
      return false;
    if (QWidget* next = widget->nextInFocusChain()) {
      // Skip what cannot take the focus so Enter behaves like Tab.
      QWidget* candidate = next;
      while (candidate && candidate != widget &&
             (!(candidate->focusPolicy() & Qt::TabFocus) || !candidate->isEnabled() || !candidate->isVisible()))
        candidate = candidate->nextInFocusChain();
      if (candidate && candidate != widget) candidate->setFocus(Qt::TabFocusReason);
    }
    return true;
  }
};

}  // namespace

void InstallEnterMovesFocus(QWidget* widget) {
  if (!widget) return;
  auto* filter = new EnterMovesFocus(widget);
  widget->installEventFilter(filter);
  // The line edit inside an editable combo box receives the keys itself.
  if (auto* combo = qobject_cast<QComboBox*>(widget); combo && combo->lineEdit())
    combo->lineEdit()->installEventFilter(filter);
}

void InstallEnterMovesFocus(std::initializer_list<QWidget*> widgets) {
  for (QWidget* w : widgets) InstallEnterMovesFocus(w);
}
