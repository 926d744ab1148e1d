/*
 * Reads and writes the office profile in the main settings file. LoadOfficeProfile first fills the
 * update source from its own file, then takes each USER_INFO key with a built-in fallback, the
 * homepage from PROGRAM_INFO and the grid font from GRID_FONT. SaveOfficeProfile writes USER_INFO
 * and GRID_FONT back and hands the file to SaveSettingsFile. The password is the one field
 * transformed on the way: ScramblePassword, an XOR with a one-byte mask, is applied on save and,
 * when the stored text looks scrambled, on load. Each function opens its own IniFile on
 * MainSettingsPath, so no state is kept between calls.
 */
#include "config/office_profile.h"

#include "config/app_settings.h"
#include "config/cp949.h"
#include "config/date_time.h"
#include "config/ini_file.h"
#include "config/maker_defaults.h"
#include "config/settings_file.h"

#include <QDateTime>

namespace {

constexpr std::string_view kUser = "USER_INFO";
constexpr std::string_view kProgram = "PROGRAM_INFO";
constexpr std::string_view kFont = "GRID_FONT";
// The high bit of the mask is what lets a load tell the forms apart: a plain letter or digit is
// below 0x80, and XOR with this mask sets its high bit, so for example 'a' (0x61) is stored as
// 0xC4.
constexpr unsigned char kPasswordMask = 0xA5;

bool IsAsciiLetterOrDigit(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

// XOR is its own inverse, so scrambling twice gives the input back byte for byte; the length never
// changes.
std::string ScramblePassword(std::string_view bytes) {
  std::string out(bytes);
  for (char& c : out) c = static_cast<char>(static_cast<unsigned char>(c) ^ kPasswordMask);
  return out;
}

void LoadOfficeProfile(OfficeProfile& p) {
  LoadUpdateSource(p.update);
  const IniFile ini(MainSettingsPath());
  // Both helpers read only from USER_INFO; keys of other sections are read through ini directly.
  auto integer = [&](std::string_view key, std::int32_t fallback) { return ini.ReadInteger(kUser, key, fallback); };
  auto text = [&](std::string_view key, std::string_view fallback = "") { return ini.ReadString(kUser, key, fallback); };

  p.is_autostart = integer("is_autostart", 1);
  p.homepage = ini.ReadString(kProgram, "homepage", maker::kWebAddress);
  p.office = text("office");
  p.regno = text("regno");
  p.zip = text("zip");
  p.ddd = text("ddd");
  p.addr1 = text("addr1");
  p.addr2 = text("addr2");
  p.utel = text("utel");
  p.ufax = text("ufax");
  p.uphon = text("uphon");
  p.user_id = text("user_id", "admin");
  // Unscramble the whole stored text first, then fit it: cutting first could split a scrambled
  // byte pair that is one character once unscrambled.
  std::string pwd = text("user_pwd");
  // A stored text that begins with an ASCII letter or digit is taken as already plain and kept;
  // any other first byte means the whole text is unscrambled.
  if (!pwd.empty() && !IsAsciiLetterOrDigit(static_cast<unsigned char>(pwd[0]))) pwd = ScramblePassword(pwd);
  p.user_pwd = pwd;
  p.sosock = text("sosock");
  p.db_accessmod = integer("db_accessmod", 0);
  p.www = text("www");
  p.email = text("email");
  p.is_excel_export_mode = integer("is_excel_export_mode", 0);
  p.is_autoupgrade = integer("is_autoupgrade", 1);
  p.is_shownotice = integer("is_shownotice", 1);
  p.is_end_autobackup = integer("is_end_autobackup", 1);
  p.dbchange_show = integer("dbchange_show", 0);
  p.show_save_id = integer("show_save_id", 0);
  p.show_save_pwd = integer("show_save_pwd", 0);
  p.show_login_pwd = integer("show_login_pwd", 0);
  p.show_config_pwd = integer("show_config_pwd", 0);
  p.backup_days = integer("backup_days", 7);
  // The date fallbacks apply only to keys the file lacks: a missing backup or upgrade date becomes
  // today, a missing notice date ten days before now in the compact minute form.
  const QDateTime now = QDateTime::currentDateTime();
  const std::string today = FormatDate(now).toStdString();
  p.backup_lastdate = text("backup_lastdate", today);
  p.upgrade_lastcheckdate = text("upgrade_lastcheckdate", today);
  p.notice_lastcheckdate = text("notice_lastcheckdate", FormatCompactMinute(DaysBefore(now, 10)).toStdString());
  // The fallback font name is converted to CP949 bytes, like every text the file holds; characters
  // CP949 lacks are lost in the conversion.
  p.FONT_NAME = ini.ReadString(kFont, "FONT_NAME", cp949::FromQStringLossy(QStringLiteral("굴림")));
  p.FONT_SIZE = ini.ReadInteger(kFont, "FONT_SIZE", 9);
  p.FONT_BOLD = ini.ReadInteger(kFont, "FONT_BOLD", 0);
}

// Takes the profile by value; the caller's copy is never changed, since the password is scrambled
// only on its way into the file.
bool SaveOfficeProfile(OfficeProfile p) {
  IniFile ini(MainSettingsPath());
  auto integer = [&](std::string_view key, std::int32_t value) { ini.WriteInteger(kUser, key, value); };
  auto text = [&](std::string_view key, std::string_view value) { ini.WriteString(kUser, key, value); };
  integer("is_autostart", p.is_autostart);
  // The name and seek_today_lastdate keys are cleared on every save, whatever the struct holds.
  text("name", "");
  text("office", p.office.str());
  text("regno", p.regno.str());
  text("zip", p.zip.str());
  text("ddd", p.ddd.str());
  text("addr1", p.addr1.str());
  text("addr2", p.addr2.str());
  text("utel", p.utel.str());
  text("ufax", p.ufax.str());
  text("uphon", p.uphon.str());
  text("user_id", p.user_id.str());
  text("user_pwd", ScramblePassword(p.user_pwd.str()));
  text("sosock", p.sosock.str());
  integer("db_accessmod", p.db_accessmod);
  text("www", p.www.str());
  text("email", p.email.str());
  integer("is_autoupgrade", p.is_autoupgrade);
  integer("is_shownotice", p.is_shownotice);
  integer("is_end_autobackup", p.is_end_autobackup);
  integer("backup_days", p.backup_days);
  text("backup_lastdate", p.backup_lastdate.str());
  text("upgrade_lastcheckdate", p.upgrade_lastcheckdate.str());
  text("seek_today_lastdate", "");
  // The version of the update source, loaded from version.ini, is copied into USER_INFO of the
  // main file.
  text("version", p.update.version.str());
  integer("dbchange_show", p.dbchange_show);
  integer("show_save_id", p.show_save_id);
  integer("show_save_pwd", p.show_save_pwd);
  integer("show_login_pwd", p.show_login_pwd);
  integer("show_config_pwd", p.show_config_pwd);
  ini.WriteString(kFont, "FONT_NAME", p.FONT_NAME.str());
  ini.WriteInteger(kFont, "FONT_SIZE", p.FONT_SIZE);
  ini.WriteInteger(kFont, "FONT_BOLD", p.FONT_BOLD);
  // Nothing reaches disk before this call; a failure to write has already been reported to the
  // error handler when false comes back.
  return SaveSettingsFile(ini);
}
