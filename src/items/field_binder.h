#pragma once
// Data-aware editors: widgets bound to fields of a db::DataSet.
//
//   FieldBinder binder(fqrMember, this);
//   binder.Bind(dbeName, "NAME");      // QLineEdit
//   binder.Bind(dbcbGroup, "GROUP1");  // QComboBox, editable or a drop-down list
//   binder.Bind(dbeMemo1, "MEMO1");    // QPlainTextEdit
//   binder.SetMaxBytes(dbeDoc, 20);    // a tighter limit than the column's width
//   ... set a field in code ...; binder.Refresh();
//
// The editors show the dataset's current row and follow it (scrolling, open, close, cancel, post).
// Typing starts editing the row (DataSet::Edit) and every change is written to the field at once,
// as CP949 bytes. A change that does not fit the column's width in bytes (or the tighter limit),
// or that CP949 cannot hold, is refused: the editor goes back to its previous text and the Korean
// reason is shown through message_box::Warn (caption "확인"). Input methods stay enabled.

#include "db/dataset.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <string>
#include <vector>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

class FieldBinder : public QObject {
  Q_OBJECT

 public:
  FieldBinder(db::DataSet& dataset, QWidget* window);

  void Bind(QLineEdit* edit, std::string field);
  void Bind(QComboBox* combo, std::string field);
  void Bind(QPlainTextEdit* memo, std::string field);
  void SetMaxBytes(QWidget* editor, int max_bytes);

  // Shows the fields' values in every editor whose text differs from them.
  void Refresh();

 signals:
  // A user change was written to the field.
  void fieldEdited(QWidget* editor, const std::string& field);

 private:
  struct Binding {
    QPointer<QWidget> editor;
    std::string field;
    int max_bytes = 0;  // 0: the column's width
    QString shown;      // last text the editor showed or accepted
  };
  Binding* Find(QWidget* editor);
  void UserChanged(QWidget* editor, const QString& text);
  QString FieldText(const std::string& field) const;
  void Show(Binding& b, const QString& text);

  db::DataSet& dataset_;
  QWidget* window_;
  std::vector<Binding> bindings_;
  bool updating_ = false;
};
