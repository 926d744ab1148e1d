#pragma once
// The names in the settings dialog's device lists: the system's default device first (device
// number -1, the "sound mapper"), then devices 0 to count - 1. With no device the list is empty.

#include <QString>
#include <QStringList>

struct DeviceNames {
  QString mapper;        // the product name of device -1 (may be empty)
  QStringList devices;   // devices 0 .. count - 1

  // The list items: the default device, then the devices; empty without devices.
  QStringList Items() const;
  // The item of a device number (number + 1), or -1 when the number is not in the list.
  int IndexOf(int device_id) const;
  // The device number of an item (index - 1); -1 (the default device) for no item.
  static int DeviceOf(int index) { return index < 0 ? -1 : index - 1; }
};

// The live sound devices (PortAudio; built with the recorder).
DeviceNames LiveInputNames();
DeviceNames LiveOutputNames();
