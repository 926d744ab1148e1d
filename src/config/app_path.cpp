/*
 * Works out the application folder and builds paths inside it. The folder comes from the first of
 * three sources that gives one: a process-wide override set by tests and tools, the
 * VESPERMALLOW_HOME variable, or the running program's folder. Each source is made absolute and
 * ends in "/". The override is guarded by a mutex, so it can be set and read from any thread.
 */
#include "config/app_path.h"

#include <QDir>
#include <QFileInfo>

#include <mutex>

namespace {

std::mutex g_mutex;
QString g_override;

QString WithSeparator(QString folder) {
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return folder;
}

QString ProgramFolder() {
  // /proc/self/exe works before (and without) a QCoreApplication.
  const QFileInfo exe(QStringLiteral("/proc/self/exe"));
  // When the link cannot be read, the target is empty and the current directory is used instead.
  const QString target = exe.symLinkTarget();
  if (!target.isEmpty()) return QFileInfo(target).absolutePath();
  return QDir::currentPath();
}

bool IsSeparator(QChar c) { return c == QLatin1Char('/') || c == QLatin1Char('\\'); }

// The file-name part of a path written with either separator ("C:\x\y.ini" gives "y.ini").
QString FileNamePart(const QString& path) {
  qsizetype i = path.size();
  while (i > 0 && !IsSeparator(path.at(i - 1)) && path.at(i - 1) != QLatin1Char(':')) --i;
  return path.mid(i);
}

}  // namespace

QString ApplicationFolder() {
  {
    std::lock_guard lock(g_mutex);
    if (!g_override.isEmpty()) return g_override;
  }
  const QByteArray home = qgetenv("VESPERMALLOW_HOME");
  if (!home.isEmpty()) return WithSeparator(QDir(QString::fromLocal8Bit(home)).absolutePath());
  return WithSeparator(ProgramFolder());
}

void SetApplicationFolderForProcess(const QString& folder) {
  std::lock_guard lock(g_mutex);
  g_override = folder.isEmpty() ? QString() : WithSeparator(QDir(folder).absolutePath());
}

QString AppPath(const std::optional<QString>& folder, const std::optional<QString>& file) {
  QString result = ApplicationFolder();
  if (!folder) {
    if (file) result += *file;
  } else {
    result += *folder;
    if (file) {
      if (result.isEmpty() || !IsSeparator(result.back())) result += QLatin1Char('/');
      result += FileNamePart(*file);
    }
  }
  // Longer results are simply cut, which can cut into the file name itself.
  return result.left(254);
}

bool EnterAppFolder() { return QDir::setCurrent(ApplicationFolder()); }
