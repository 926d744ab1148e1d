#pragma once
// Remembers where a window was: position, size, maximised state and the control that had the
// focus, in section <name> of "System/formplace.ini" in the application folder.
//
//   FormPlacementStore fsData(this, "TfrmTelHistory");
//   fsData.Restore();   // before the first show; nothing happens without a stored placement
//   fsData.Save();      // on closing, or at once on the user's command

#include <QPointer>
#include <QString>
#include <QWidget>

class FormPlacementStore {
 public:
  FormPlacementStore(QWidget* form, QString section);

  static QString FilePath();

  // True when a stored placement was applied.
  bool Restore();
  bool Save();

 private:
  QPointer<QWidget> form_;
  QString section_;
};
