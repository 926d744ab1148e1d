#include "update/internet_state.h"

#include <QNetworkInformation>
#include <QNetworkInterface>

bool AnyOutsideInterfaceUp() {
  const auto interfaces = QNetworkInterface::allInterfaces();
  for (const QNetworkInterface& itf : interfaces) {
    const auto flags = itf.flags();
    if (flags.testFlag(QNetworkInterface::IsLoopBack)) continue;
    if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning)) continue;
    if (!itf.addressEntries().isEmpty()) return true;
  }
  return false;
}

bool IsInternetConnected() {
  // Loading is attempted once; the instance then follows the system's state by itself.
  static const bool loaded =
      QNetworkInformation::instance() != nullptr ||
      QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
  const QNetworkInformation* info = loaded ? QNetworkInformation::instance() : nullptr;
  if (info != nullptr) {
    switch (info->reachability()) {
      case QNetworkInformation::Reachability::Disconnected:
        return false;
      case QNetworkInformation::Reachability::Local:
      case QNetworkInformation::Reachability::Site:
      case QNetworkInformation::Reachability::Online:
        return true;
      case QNetworkInformation::Reachability::Unknown:
        break;
    }
  }
  return AnyOutsideInterfaceUp();
}
