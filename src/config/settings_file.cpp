#include "config/settings_file.h"

#include "config/app_error.h"
#include "config/ini_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

bool SaveSettingsFile(IniFile& ini) {
  const QFileInfo info(ini.path());
  QDir folder = info.absoluteDir();
  if (!folder.exists()) {
    QDir parent = folder;
    if (parent.cdUp() && parent.exists()) parent.mkdir(folder.dirName());
  }
  // The file holds the scrambled account password. A new file is made owner-only before the
  // save writes it: the save's temporary file takes the permissions of the file it replaces.
  bool made_here = false;
  if (!info.exists()) {
    QFile placeholder(ini.path());
    made_here = placeholder.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner);
  }
  if (ini.Save()) return true;
  if (made_here) QFile::remove(ini.path());
  ReportAppError(QStringLiteral("Unable to write to %1").arg(ini.path()));
  return false;
}
