#include "config/settings_file.h"

#include "config/app_error.h"
#include "config/ini_file.h"

#include <QDir>
#include <QFileInfo>

bool SaveSettingsFile(IniFile& ini) {
  const QFileInfo info(ini.path());
  QDir folder = info.absoluteDir();
  if (!folder.exists()) {
    QDir parent = folder;
    if (parent.cdUp() && parent.exists()) parent.mkdir(folder.dirName());
  }
  if (ini.Save()) return true;
  ReportAppError(QStringLiteral("Unable to write to %1").arg(ini.path()));
  return false;
}
