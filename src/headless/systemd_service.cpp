#include "headless/systemd_service.h"

#include <systemd/sd-daemon.h>

#include <algorithm>
#include <cstdint>

SystemdService::SystemdService(QObject* parent) : QObject(parent) {
  supervised_ = !qEnvironmentVariableIsEmpty("NOTIFY_SOCKET");
  std::uint64_t usec = 0;
  if (supervised_ && sd_watchdog_enabled(0, &usec) > 0) watchdog_ms_ = static_cast<long long>(usec / 1000);
  connect(&timer_, &QTimer::timeout, this, &SystemdService::Tick);
}

void SystemdService::Ready() {
  if (supervised_) sd_notify(0, "READY=1");
}

void SystemdService::Status(const QString& text) {
  if (!supervised_) return;
  // One line: systemd shows STATUS= up to its first line break.
  QString line = text;
  line.replace(QLatin1Char('\n'), QLatin1Char(' '));
  sd_notify(0, (QByteArrayLiteral("STATUS=") + line.toUtf8()).constData());
}

void SystemdService::Stopping() {
  if (supervised_) sd_notify(0, "STOPPING=1");
}

void SystemdService::StartWatchdog(std::function<bool()> quiet_reason) {
  if (watchdog_ms_ <= 0) return;
  quiet_reason_ = std::move(quiet_reason);
  // A quarter of the interval: a look that finds no block (the moment between a device's last block
  // and the recorder noticing it is gone) skips one ping without the watchdog firing.
  timer_.start(static_cast<int>(std::max<long long>(watchdog_ms_ / 4, 1)));
  Tick();
}

void SystemdService::Tick() {
  if (block_seen_ || (quiet_reason_ && quiet_reason_())) sd_notify(0, "WATCHDOG=1");
  block_seen_ = false;
}
