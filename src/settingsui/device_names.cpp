/*
 * Turns DeviceNames into combo-box items and maps device numbers to item indexes, with the default
 * device at index 0.
 */
#include "settingsui/device_names.h"

QStringList DeviceNames::Items() const {
  if (devices.isEmpty()) return {};
  QStringList items{mapper.isEmpty() ? QStringLiteral("기본 장치") : QStringLiteral("기본 장치 - %1").arg(mapper)};
  items << devices;
  return items;
}

int DeviceNames::IndexOf(int device_id) const {
  if (devices.isEmpty() || device_id < -1 || device_id >= devices.size()) return -1;
  return device_id + 1;
}
