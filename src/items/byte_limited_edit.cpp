/*
 * Keeps a line edit that is bound to no field within a byte budget. Each text change is either
 * stored as the accepted text or replaced by the last accepted one, with a warning.
 */
#include "items/byte_limited_edit.h"

#include "items/text_width.h"
#include "uikit/message_box.h"

#include <QLineEdit>
#include <QPointer>
#include <QTimer>

void LimitLineEditBytes(QLineEdit* edit, int max_bytes) {
  edit->setAttribute(Qt::WA_InputMethodEnabled, true);
  // The last accepted text lives on the edit itself.
  edit->setProperty("vmAcceptedText", edit->text());
  QObject::connect(edit, &QLineEdit::textChanged, edit, [edit, max_bytes](const QString& text) {
    QString error;
    if (EncodeForWidth(text, max_bytes, nullptr, &error)) {
      edit->setProperty("vmAcceptedText", text);
      return;
    }
    const QString previous = edit->property("vmAcceptedText").toString();
    edit->setText(previous);
    QPointer<QWidget> parent = edit->window();
    // The zero timer opens the box after the edit has finished handling the change. The QPointer
    // becomes null if the window is destroyed before then.
    QTimer::singleShot(0, edit, [parent, error] { message_box::Warn(parent, QStringLiteral("확인"), error); });
  });
}
