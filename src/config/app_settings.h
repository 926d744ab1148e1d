#pragma once
// The recorder's settings record. All fields but the field titles live in section "SECTION_BASE"
// of System/vespermallow.ini; the field titles live in the database (LoadFieldTitles /
// SaveFieldTitles), so loading the settings means LoadAppSettings then LoadFieldTitles, and saving
// them SaveAppSettings then, only when it succeeded, SaveFieldTitles with the same copy.

#include "config/fixed_text.h"

#include <QString>

#include <array>
#include <cstdint>

struct AppSettings {
  std::int32_t FORM_FULL_SIZE = 1;
  std::array<FixedText<42>, 10> field_titles{};  // entries 1..10 at indexes 0..9
  std::int32_t wavein_volume = 25000;
  std::int32_t waveout_volume = 25000;
  std::int32_t RECORD_LIST_POINT = -1;
  std::int32_t SOUND_LIMIT_SENSITIVY = -50;
  std::int32_t RECORD_WAVEIN_DEVICEID = 0;
  std::int32_t RECORD_WAVEIN_RINGBUFF_SIZE = 4096;
  std::int32_t RECORD_WAVEOUT_DEVICEID = 0;
  std::int32_t RECORD_WAVEOUT_RECORD_FORMAT = 1;
  FixedText<40> RECORD_WAVEIN_DEVICENAME;
  FixedText<255> RECORD_WAVEIN_RECORD_PATH;
  FixedText<255> RECORD_WAVE_PLAYER;
  FixedText<40> RECORD_WAVEOUT_DEVICENAME;
  std::int32_t member_auto_edit = 0;
  std::int32_t sound_auto_recording = 0;
  std::int32_t sound_level_base = 20;
  std::int32_t sound_level_end_base = 7;
  std::int32_t sound_level_stoptimes = 40;
  std::int32_t main_history_select_limit = 80;
  float sound_level_starttimes = 0.1f;
  float sound_level_endtimes = 7.0f;
  // Reading caller ID and dialled digits from the line (1 on, 0 off), and how many seconds before
  // a take a caller ID still belongs to it.
  std::int32_t line_signal_reading = 1;
  std::int32_t line_callerid_window = 30;
  // The digits an extension dials for an outside line (a PBX's "9"): not part of the number.
  FixedText<8> line_outside_prefix;
};

// Limits of hand-edited numbers, applied as they are read (the file itself is left as it is).
// The recent list's row count: the list reloads past the limit and fifty, which must stay in range.
inline constexpr std::int32_t kMaxRecentListRows = 1000000;
// Voice-activation delays in seconds: NaN and negatives read as none, anything past an hour as an
// hour, so the value always converts to single precision.
inline constexpr double kMaxDelaySeconds = 3600;
float DelaySecondsSetting(double seconds);

// "System/vespermallow.ini" in the application folder.
QString MainSettingsPath();

// The defaults, with the two folder defaults made from the application folder.
AppSettings DefaultAppSettings();

// Fills the record from the file; missing keys and values that do not parse take the defaults.
void LoadAppSettings(AppSettings& settings);

// Writes the 21 keys in their order. On failure the application's error handler gets
// "Unable to write to <path>", the file keeps its old contents, and the result is false (the
// field titles must then not be saved either).
bool SaveAppSettings(AppSettings settings);
