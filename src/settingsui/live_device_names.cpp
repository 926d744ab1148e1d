/*
 * Fills DeviceNames from the PortAudio device lists and names device -1 with a probe object's
 * product name.
 */
#include "settingsui/device_names.h"

#include "recorder/portaudio_devices.h"

DeviceNames LiveInputNames() {
  DeviceNames names;
  names.devices = audio_devices::InputNames();
  if (!names.devices.isEmpty()) {
    // The probe is made only when at least one device exists; with none, the names stay empty and
    // Items() returns an empty list.
    PortAudioInput probe;
    probe.SetDeviceID(-1);
    names.mapper = probe.ProductName();
  }
  return names;
}

DeviceNames LiveOutputNames() {
  DeviceNames names;
  names.devices = audio_devices::OutputNames();
  if (!names.devices.isEmpty()) {
    PortAudioOutput probe;
    probe.SetDeviceID(-1);
    names.mapper = probe.ProductName();
  }
  return names;
}
