#include "update/internet_state.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QVariant>

#include <optional>

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

namespace {

// NetworkManager's own verdict, read from the system bus; nothing when it does not run or says
// nothing definite. (NMState: 10 asleep, 20 disconnected, 30 disconnecting, 40 connecting, 50
// connected to the local network only, 60 to a site, 70 to the internet.)
std::optional<bool> NetworkManagerSaysConnected() {
  QDBusConnection bus = QDBusConnection::systemBus();
  if (!bus.isConnected()) return std::nullopt;
  const QString service = QStringLiteral("org.freedesktop.NetworkManager");
  const QDBusConnectionInterface* names = bus.interface();
  if (names == nullptr || !names->isServiceRegistered(service).value()) return std::nullopt;
  QDBusInterface manager(service, QStringLiteral("/org/freedesktop/NetworkManager"), service, bus);
  bool ok = false;
  const uint state = manager.property("State").toUInt(&ok);
  if (!ok) return std::nullopt;
  if (state >= 50) return true;  // a local network counts, as a LAN connection does
  if (state >= 10 && state <= 30) return false;
  return std::nullopt;
}

}  // namespace

bool AnyOutsideInterfaceUp() {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return false;
  bool up = false;
  for (const ifaddrs* entry = list; entry != nullptr && !up; entry = entry->ifa_next) {
    const unsigned flags = entry->ifa_flags;
    if ((flags & IFF_LOOPBACK) != 0 || (flags & IFF_UP) == 0 || (flags & IFF_RUNNING) == 0) continue;
    const sockaddr* address = entry->ifa_addr;
    up = address != nullptr && (address->sa_family == AF_INET || address->sa_family == AF_INET6);
  }
  ::freeifaddrs(list);
  return up;
}

bool IsInternetConnected() {
  if (const std::optional<bool> verdict = NetworkManagerSaysConnected()) return *verdict;
  return AnyOutsideInterfaceUp();
}
