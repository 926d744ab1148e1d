#pragma once
// A one-line notice on the desktop through the freedesktop notification service
// (org.freedesktop.Notifications on the session bus). Clicking it raises `activated`. The calls
// are asynchronous: a desktop without the service, or one that is slow to answer, never holds the
// window; the notice is then simply not shown.

#include <QObject>
#include <QString>

class DesktopNotification : public QObject {
  Q_OBJECT

 public:
  explicit DesktopNotification(QObject* parent = nullptr);

  // Shows `body` under `summary`, replacing the notice this object showed last.
  void Show(const QString& summary, const QString& body);

 signals:
  // The user clicked the notice shown last.
  void activated();

 private slots:
  void ActionInvoked(uint id, const QString& action);

 private:
  uint shown_id_ = 0;  // the service's id of the notice shown last (0: none)
};
