/*
 * Keeps Qt editors and dataset fields in step in both directions. Each Bind records a Binding and
 * shows the field's current text, and the dataset's signals call Refresh, which rewrites every
 * editor through Show. User edits arrive in UserChanged. It checks the byte limit, starts editing
 * and writes CP949 bytes, or else restores the binding's shown text and defers a warning. The
 * updating_ flag marks writes made by the binder itself, so editor and dataset signals do not feed
 * back into each other.
 */
#include "items/field_binder.h"

#include "config/cp949.h"
#include "items/text_width.h"
#include "uikit/message_box.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTimer>

FieldBinder::FieldBinder(db::DataSet& dataset, QWidget* window)
    : QObject(window), dataset_(dataset), window_(window) {
  connect(&dataset_, &db::DataSet::opened, this, &FieldBinder::Refresh);
  connect(&dataset_, &db::DataSet::closed, this, &FieldBinder::Refresh);
  connect(&dataset_, &db::DataSet::currentRowChanged, this, &FieldBinder::Refresh);
  connect(&dataset_, &db::DataSet::rowChanged, this, &FieldBinder::Refresh);
  connect(&dataset_, &db::DataSet::stateChanged, this, &FieldBinder::Refresh);
}

FieldBinder::Binding* FieldBinder::Find(QWidget* editor) {
  for (Binding& b : bindings_)
    if (b.editor == editor) return &b;
  return nullptr;
}

void FieldBinder::Bind(QLineEdit* edit, std::string field) {
  edit->setAttribute(Qt::WA_InputMethodEnabled, true);
  bindings_.push_back({edit, std::move(field), 0, QString()});
  // This uses textEdited rather than textChanged, so only typing reaches UserChanged and setText
  // in Show never writes back.
  connect(edit, &QLineEdit::textEdited, this, [this, edit](const QString& text) { UserChanged(edit, text); });
  Show(bindings_.back(), FieldText(bindings_.back().field));
}

void FieldBinder::Bind(QComboBox* combo, std::string field) {
  combo->setAttribute(Qt::WA_InputMethodEnabled, true);
  if (combo->lineEdit()) combo->lineEdit()->setAttribute(Qt::WA_InputMethodEnabled, true);
  bindings_.push_back({combo, std::move(field), 0, QString()});
  // editTextChanged also fires for setEditText, hence the updating_ check. A drop-down list
  // reports only user choices, through textActivated.
  if (combo->isEditable())
    connect(combo, &QComboBox::editTextChanged, this, [this, combo](const QString& text) {
      if (!updating_) UserChanged(combo, text);
    });
  else
    connect(combo, &QComboBox::textActivated, this, [this, combo](const QString& text) { UserChanged(combo, text); });
  Show(bindings_.back(), FieldText(bindings_.back().field));
}

void FieldBinder::Bind(QPlainTextEdit* memo, std::string field) {
  memo->setAttribute(Qt::WA_InputMethodEnabled, true);
  bindings_.push_back({memo, std::move(field), 0, QString()});
  connect(memo, &QPlainTextEdit::textChanged, this, [this, memo] {
    // textChanged fires for setPlainText too, so the binder's own writes are filtered out here.
    if (!updating_) UserChanged(memo, memo->toPlainText());
  });
  Show(bindings_.back(), FieldText(bindings_.back().field));
}

// This is silently ignored for an editor that was never bound, so call it after Bind.
void FieldBinder::SetMaxBytes(QWidget* editor, int max_bytes) {
  if (Binding* b = Find(editor)) b->max_bytes = max_bytes;
}

QString FieldBinder::FieldText(const std::string& field) const {
  if (!dataset_.Active()) return QString();
  db::Field* f = dataset_.FindField(field);
  if (!f) return QString();
  // An empty dataset being browsed shows empty text in every editor.
  if (dataset_.State() == db::DataSetState::Browse && dataset_.IsEmpty()) return QString();
  return f->AsQString();
}

// The text is recorded as shown before the widget changes, so refuse can restore it. The widget is
// touched only when its text differs, which avoids needless change signals.
void FieldBinder::Show(Binding& b, const QString& text) {
  b.shown = text;
  QWidget* w = b.editor;
  if (!w) return;
  // While updating_ is set, the widgets' change signals and any dataset signals they cause are
  // ignored.
  updating_ = true;
  if (auto* edit = qobject_cast<QLineEdit*>(w)) {
    if (edit->text() != text) edit->setText(text);
  } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
    if (combo->isEditable()) {
      if (combo->currentText() != text) combo->setEditText(text);
    } else {
      const int at = combo->findText(text);
      if (at >= 0) {
        combo->setCurrentIndex(at);
      } else if (text.isEmpty()) {
        combo->setCurrentIndex(-1);
      } else {
        // A stored value that is no longer in the pick list is still shown, not lost.
        combo->addItem(text);
        combo->setCurrentIndex(combo->count() - 1);
      }
    }
  } else if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) {
    if (memo->toPlainText() != text) memo->setPlainText(text);
  }
  updating_ = false;
}

void FieldBinder::Refresh() {
  // This skips dataset signals raised by the binder's own Edit and SetAsString; UserChanged
  // refreshes once afterwards instead.
  if (updating_) return;
  for (Binding& b : bindings_) Show(b, FieldText(b.field));
}

void FieldBinder::UserChanged(QWidget* editor, const QString& text) {
  if (updating_) return;
  Binding* b = Find(editor);
  if (!b) return;
  const std::string field = b->field;
  auto refuse = [this, editor](const QString& message) {
    // Put the editor back first, then tell why; the box must not interrupt the editor's own event.
    if (Binding* back = Find(editor)) Show(*back, back->shown);
    QPointer<QWidget> parent = window_;
    QTimer::singleShot(0, this, [parent, message] { message_box::Warn(parent, QStringLiteral("확인"), message); });
  };
  if (!dataset_.Active()) {
    refuse(QStringLiteral("입력할 자료가 없습니다."));
    return;
  }
  db::Field* f = dataset_.FindField(field);
  if (!f) return;
  // With max_bytes 20 and a 30-byte column the limit is 20, and with max_bytes 40 it is 30. With
  // max_bytes 0 the column's Size is used, and a column Size of 0 leaves max_bytes alone.
  int limit = b->max_bytes > 0 ? b->max_bytes : f->Size();
  if (b->max_bytes > 0 && f->Size() > 0) limit = std::min(limit, f->Size());
  std::string bytes;
  QString error;
  if (!EncodeForWidth(text, limit, &bytes, &error)) {
    refuse(error);
    return;
  }
  try {
    // Edit and SetAsString run with updating_ set, so their signals do not redraw the editor
    // mid-typing. An exception clears the flag before refusing.
    updating_ = true;
    if (!dataset_.Editing()) dataset_.Edit();
    f->SetAsString(bytes);
    updating_ = false;
  } catch (const std::exception& e) {
    updating_ = false;
    refuse(QString::fromLocal8Bit(e.what()));
    return;
  }
  // The accepted text is recorded so that a later refusal restores this text, not an older one.
  if (Binding* again = Find(editor)) again->shown = text;
  Refresh();  // a new row may have filled other fields
  emit fieldEdited(editor, field);
}
