/*
 * Reads and writes the recorder's settings record in one section of the main INI file. Loading
 * passes each key's default as the fallback, so a key that is missing or does not parse keeps its
 * default rather than the record's current value. Two kinds of numbers are also brought into range
 * as they are read: the delay seconds and the recent list's row count. Saving writes the fields
 * back as they are, and its result is whatever SaveSettingsFile reports. The field titles are
 * neither read nor written here.
 */
#include "config/app_settings.h"

#include "config/app_path.h"
#include "config/cp949.h"
#include "config/ini_file.h"
#include "config/settings_file.h"

#include <algorithm>

namespace {
constexpr std::string_view kSection = "SECTION_BASE";
}

float DelaySecondsSetting(double seconds) {
  // The negated comparison is true for zero, negatives and NaN alike, so all three give 0; for
  // example, -2 gives 0.
  if (!(seconds > 0)) return 0;  // NaN too
  // Capping before the cast keeps the value inside float range; for example, 5000 gives 3600.
  return static_cast<float>(std::min(seconds, kMaxDelaySeconds));
}

QString MainSettingsPath() { return AppPath(QStringLiteral("System"), QStringLiteral("vespermallow.ini")); }

AppSettings DefaultAppSettings() {
  AppSettings s;
  // A folder with no file adds nothing after the folder, so with "/opt/vm/" as the application
  // folder this gives "/opt/vm/DataVoice", with no trailing separator.
  s.RECORD_WAVEIN_RECORD_PATH.SetText(AppPath(QStringLiteral("DataVoice"), std::nullopt));
  // With no folder, the file text is appended unchanged, giving "/opt/vm/Soundbox.exe".
  s.RECORD_WAVE_PLAYER.SetText(AppPath(std::nullopt, QStringLiteral("Soundbox.exe")));
  return s;
}

void LoadAppSettings(AppSettings& s) {
  const IniFile ini(MainSettingsPath());
  // These defaults are the fallbacks for every key, so values already in `s` are replaced even
  // when the file lacks the key.
  const AppSettings d = DefaultAppSettings();
  auto integer = [&](std::string_view key, std::int32_t fallback) { return ini.ReadInteger(kSection, key, fallback); };
  auto text = [&](std::string_view key, const std::string& fallback) { return ini.ReadString(kSection, key, fallback); };
  // The stored float goes through DelaySecondsSetting after reading, so a file value of -1 loads
  // as 0 and 7200 loads as 3600.
  auto single = [&](std::string_view key, float fallback) {
    return DelaySecondsSetting(ini.ReadFloat(kSection, key, static_cast<double>(fallback)));
  };
  s.FORM_FULL_SIZE = integer("FORM_FULL_SIZE", d.FORM_FULL_SIZE);
  s.RECORD_LIST_POINT = integer("RECORD_LIST_POINT", d.RECORD_LIST_POINT);
  s.SOUND_LIMIT_SENSITIVY = integer("SOUND_LIMIT_SENSITIVY", d.SOUND_LIMIT_SENSITIVY);
  s.RECORD_WAVEIN_DEVICEID = integer("RECORD_WAVEIN_DEVICEID", d.RECORD_WAVEIN_DEVICEID);
  s.RECORD_WAVEIN_DEVICENAME = text("RECORD_WAVEIN_DEVICENAME", d.RECORD_WAVEIN_DEVICENAME.str());
  s.RECORD_WAVEIN_RINGBUFF_SIZE = integer("RECORD_WAVEIN_RINGBUFF_SIZE", d.RECORD_WAVEIN_RINGBUFF_SIZE);
  s.RECORD_WAVEIN_RECORD_PATH = text("RECORD_WAVEIN_RECORD_PATH", d.RECORD_WAVEIN_RECORD_PATH.str());
  s.RECORD_WAVE_PLAYER = text("RECORD_WAVE_PLAYER", d.RECORD_WAVE_PLAYER.str());
  s.RECORD_WAVEOUT_DEVICEID = integer("RECORD_WAVEOUT_DEVICEID", d.RECORD_WAVEOUT_DEVICEID);
  s.RECORD_WAVEOUT_DEVICENAME = text("RECORD_WAVEOUT_DEVICENAME", d.RECORD_WAVEOUT_DEVICENAME.str());
  s.RECORD_WAVEOUT_RECORD_FORMAT = integer("RECORD_WAVEOUT_RECORD_FORMAT", d.RECORD_WAVEOUT_RECORD_FORMAT);
  s.member_auto_edit = integer("member_auto_edit", d.member_auto_edit);
  s.sound_auto_recording = integer("sound_auto_recording", d.sound_auto_recording);
  s.sound_level_base = integer("sound_level_base", d.sound_level_base);
  s.sound_level_end_base = integer("sound_level_end_base", d.sound_level_end_base);
  s.wavein_volume = integer("wavein_volume", d.wavein_volume);
  s.waveout_volume = integer("waveout_volume", d.waveout_volume);
  s.sound_level_starttimes = single("sound_level_starttimes", d.sound_level_starttimes);
  s.sound_level_endtimes = single("sound_level_endtimes", d.sound_level_endtimes);
  s.sound_level_stoptimes = integer("sound_level_stoptimes", d.sound_level_stoptimes);
  // Out-of-range counts are pulled to the nearest limit; for example, 2000000 becomes 1000000 and
  // -5 becomes 0.
  s.main_history_select_limit =
      std::clamp(integer("main_history_select_limit", d.main_history_select_limit), 0, kMaxRecentListRows);
  s.line_signal_reading = integer("line_signal_reading", d.line_signal_reading);
  s.line_callerid_window = integer("line_callerid_window", d.line_callerid_window);
  s.line_outside_prefix = text("line_outside_prefix", d.line_outside_prefix.str());
}

// Writes the values unchecked, so a clamped or capped value from loading is saved in its limited
// form.
bool SaveAppSettings(AppSettings s) {
  IniFile ini(MainSettingsPath());
  ini.WriteInteger(kSection, "FORM_FULL_SIZE", s.FORM_FULL_SIZE);
  ini.WriteInteger(kSection, "RECORD_LIST_POINT", s.RECORD_LIST_POINT);
  ini.WriteInteger(kSection, "SOUND_LIMIT_SENSITIVY", s.SOUND_LIMIT_SENSITIVY);
  ini.WriteInteger(kSection, "RECORD_WAVEIN_DEVICEID", s.RECORD_WAVEIN_DEVICEID);
  ini.WriteString(kSection, "RECORD_WAVEIN_DEVICENAME", s.RECORD_WAVEIN_DEVICENAME.str());
  ini.WriteInteger(kSection, "RECORD_WAVEIN_RINGBUFF_SIZE", s.RECORD_WAVEIN_RINGBUFF_SIZE);
  ini.WriteString(kSection, "RECORD_WAVEIN_RECORD_PATH", s.RECORD_WAVEIN_RECORD_PATH.str());
  ini.WriteString(kSection, "RECORD_WAVE_PLAYER", s.RECORD_WAVE_PLAYER.str());
  ini.WriteInteger(kSection, "RECORD_WAVEOUT_DEVICEID", s.RECORD_WAVEOUT_DEVICEID);
  ini.WriteString(kSection, "RECORD_WAVEOUT_DEVICENAME", s.RECORD_WAVEOUT_DEVICENAME.str());
  ini.WriteInteger(kSection, "RECORD_WAVEOUT_RECORD_FORMAT", s.RECORD_WAVEOUT_RECORD_FORMAT);
  ini.WriteInteger(kSection, "member_auto_edit", s.member_auto_edit);
  ini.WriteInteger(kSection, "sound_auto_recording", s.sound_auto_recording);
  ini.WriteInteger(kSection, "sound_level_base", s.sound_level_base);
  ini.WriteInteger(kSection, "sound_level_end_base", s.sound_level_end_base);
  ini.WriteInteger(kSection, "wavein_volume", s.wavein_volume);
  ini.WriteInteger(kSection, "waveout_volume", s.waveout_volume);
  ini.WriteFloat(kSection, "sound_level_starttimes", static_cast<double>(s.sound_level_starttimes));
  ini.WriteFloat(kSection, "sound_level_endtimes", static_cast<double>(s.sound_level_endtimes));
  ini.WriteInteger(kSection, "sound_level_stoptimes", s.sound_level_stoptimes);
  ini.WriteInteger(kSection, "main_history_select_limit", s.main_history_select_limit);
  ini.WriteInteger(kSection, "line_signal_reading", s.line_signal_reading);
  ini.WriteInteger(kSection, "line_callerid_window", s.line_callerid_window);
  ini.WriteString(kSection, "line_outside_prefix", s.line_outside_prefix.str());
  // The changes are made on the IniFile object in memory, and whether they reach the disk depends
  // only on this call.
  return SaveSettingsFile(ini);
}
