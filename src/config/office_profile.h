#pragma once
// The office's details, account, grid font and check dates: sections "USER_INFO", "PROGRAM_INFO"
// and "GRID_FONT" of vespermallow.ini. Most fields are carried from the file back into it; the
// program itself uses homepage and the two check dates.

#include "config/fixed_text.h"
#include "config/update_source.h"

#include <cstdint>
#include <string>
#include <string_view>

struct OfficeProfile {
  std::int32_t is_autostart = 1;
  FixedText<82> homepage;
  FixedText<27> name;  // never loaded, always written empty
  FixedText<41> office;
  FixedText<23> regno;
  FixedText<10> zip;
  FixedText<7> ddd;
  FixedText<81> addr1;
  FixedText<81> addr2;
  FixedText<17> utel;
  FixedText<17> uphon;
  FixedText<40> ufax;
  FixedText<23> user_id{"admin"};
  FixedText<53> user_pwd;  // plain in memory, scrambled in the file
  FixedText<24> sosock;
  std::int32_t db_accessmod = 0;
  FixedText<82> www;
  FixedText<82> email;
  std::int32_t is_excel_export_mode = 0;
  std::int32_t is_autoupgrade = 1;
  std::int32_t is_shownotice = 1;
  std::int32_t is_end_autobackup = 1;
  std::int32_t backup_days = 7;
  FixedText<20> backup_lastdate;
  FixedText<20> upgrade_lastcheckdate;
  FixedText<20> seek_today_lastdate;  // never loaded, always written empty
  FixedText<20> notice_lastcheckdate;
  std::int32_t dbchange_show = 0;
  std::int32_t show_save_id = 0;
  std::int32_t show_save_pwd = 0;
  std::int32_t show_login_pwd = 0;
  std::int32_t show_config_pwd = 0;
  FixedText<40> FONT_NAME;
  std::int32_t FONT_SIZE = 9;
  std::int32_t FONT_BOLD = 0;
  UpdateSource update;
};

// The password of the file is scrambled with a one-byte mask whose high bit is set. This hides it
// from a glance, nothing more. The same operation scrambles and unscrambles.
std::string ScramblePassword(std::string_view bytes);

// Loads the update source from version.ini, then the profile.
void LoadOfficeProfile(OfficeProfile& profile);
// Writes USER_INFO and GRID_FONT in their order; nothing into PROGRAM_INFO. False (after the
// application's error handler was told) when the file could not be written.
bool SaveOfficeProfile(OfficeProfile profile);
