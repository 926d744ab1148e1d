/*
 * Sends notices to the desktop notification service over the session bus and remembers the id the
 * service returns. A later Show passes that id so the service replaces the earlier notice.
 * ActionInvoked listens to the service's signal for every notice and keeps only clicks on the one
 * shown last.
 */
#include "app/desktop_notification.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
}  // namespace

DesktopNotification::DesktopNotification(QObject* parent) : QObject(parent) {
  // This subscribes to the signal for all notices, not one; the filtering happens in
  // ActionInvoked.
  QDBusConnection::sessionBus().connect(kService, kPath, kService, QStringLiteral("ActionInvoked"), this,
                                        SLOT(ActionInvoked(uint, QString)));
}

void DesktopNotification::Show(const QString& summary, const QString& body) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
  // "default" is the action of a click on the notice itself.
  call << QStringLiteral("Vespermallow") << shown_id_ << QStringLiteral("phone") << summary << body
       << QStringList{QStringLiteral("default"), QStringLiteral("열기")}
       << QVariantMap{{QStringLiteral("urgency"), QVariant::fromValue<uchar>(2)},
                      {QStringLiteral("category"), QStringLiteral("call")}}
       << -1;
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
    const QDBusPendingReply<uint> reply = *w;
    // The id arrives only with the reply, so a click that comes before the reply is not matched.
    if (!reply.isError()) shown_id_ = reply.value();
    w->deleteLater();
  });
}

void DesktopNotification::ActionInvoked(uint id, const QString& action) {
  // Id 0 is never a shown notice, so it is ignored even when nothing has been shown.
  if (id != 0 && id == shown_id_ && action == QStringLiteral("default")) emit activated();
}
