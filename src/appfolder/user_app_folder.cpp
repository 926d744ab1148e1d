/*
 * Picks the application folder and, for an installed program, makes it on first start. A program
 * outside /usr, in a folder the user can write, uses the folder ApplicationFolder gives. Otherwise
 * VESPERMALLOW_HOME is pointed at ~/Vespermallow before that folder is read, and an absent or
 * empty folder is filled by SetUpApplicationFolder. The file creation mask is set from the folder
 * either way.
 */
#include "appfolder/user_app_folder.h"

#include "appfolder/app_folder_setup.h"
#include "config/app_path.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QString ProgramFolder() {
  // /proc/self/exe links to the running binary; an empty target is treated like a copy built by
  // hand.
  const QString target = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
  return target.isEmpty() ? QString() : QFileInfo(target).absolutePath();
}

}  // namespace

bool IsSystemProgramFolder(const QString& folder) {
  if (folder == QStringLiteral("/usr") || folder.startsWith(QStringLiteral("/usr/"))) return true;
  // access() checks the real user, so a folder that user cannot write counts as a system one.
  return ::access(QFile::encodeName(folder).constData(), W_OK) != 0;
}

void SetFileCreationMask(const QString& folder) {
  struct stat info {};
  // The setgid bit on the folder marks an office group: umask 027 then leaves group read,
  // otherwise 077.
  const bool office_group = ::stat(QFile::encodeName(folder).constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
                            (info.st_mode & S_ISGID) != 0;
  ::umask(office_group ? 027 : 077);
}

UserAppFolder PrepareUserAppFolder() {
  UserAppFolder out;
  // A VESPERMALLOW_HOME already set is used as it is, even for an installed program.
  if (qEnvironmentVariableIsEmpty("VESPERMALLOW_HOME")) {
    const QString program = ProgramFolder();
    if (program.isEmpty() || !IsSystemProgramFolder(program)) {
      out.folder = ApplicationFolder();
      SetFileCreationMask(out.folder);
      return out;  // a copy built or unpacked by hand keeps its folder beside it
    }
    // Also for the programs it starts.
    qputenv("VESPERMALLOW_HOME", QFile::encodeName(QDir::homePath() + QStringLiteral("/Vespermallow")));
  }
  out.folder = ApplicationFolder();
  SetFileCreationMask(out.folder);
  const QDir dir(out.folder);
  // Hidden and system entries count, so a folder holding only a dot file is not treated as new.
  const bool fresh = !dir.exists() || dir.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  if (!fresh) return out;
  const SetupOutcome setup = SetUpApplicationFolder(out.folder);
  if (setup.result == SetupResult::Failed)
    out.error = setup.message;
  else
    out.created = true;
  return out;
}
