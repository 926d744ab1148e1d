/*
 * Loads the update-server settings from version.ini and the web addresses from browse.ini, both in
 * the System folder under the application path. Each key missing from its file, or a missing file,
 * leaves the built-in fallback given here.
 */
#include "config/update_source.h"

#include "config/app_path.h"
#include "config/ini_file.h"
#include "config/maker_defaults.h"

QString UpdateSourcePath() { return AppPath(QStringLiteral("System"), QStringLiteral("version.ini")); }
QString WebLinksPath() { return AppPath(QStringLiteral("System"), QStringLiteral("browse.ini")); }

void LoadUpdateSource(UpdateSource& s) {
  const IniFile ini(UpdateSourcePath());
  s.version = ini.ReadString("VERSION", "version", "Ver:01.00_2015/08/01:0");
  s.host = ini.ReadString("UPGRADE", "host", maker::kUpdateHost);
  s.userid = ini.ReadString("UPGRADE", "userid", "");
  s.userpwd = ini.ReadString("UPGRADE", "userpwd", "");
  // The port is kept as text, as the file stores it.
  s.port = ini.ReadString("UPGRADE", "port", "2002");
}

void LoadWebLinks(WebLinks& links) {
  const IniFile ini(WebLinksPath());
  // A home page the file does not name is the blank page.
  links.www_home = ini.ReadString("WEB_LINK", "www_home", "about:blank");
  links.www_notice = ini.ReadString("WEB_LINK", "www_notice", maker::kNoticePage);
}
