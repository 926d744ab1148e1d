/*
 * Sets up one line folder as root and hands it to a service account. The request is checked first,
 * and a server database is opened with the account, before anything on disk changes. Then folders
 * above the base are made under umask 022 and the line folder, System/ and Database/ are taken for
 * root. The application folder and settings are written under umask 077, and only afterwards, even
 * after a failure, does everything go to the account. The ownership helpers work on descriptors
 * opened with O_NOFOLLOW, so links are skipped or refused rather than followed, and their errors
 * gather in one list.
 */
#include "appfolder/service_line.h"

#include "appfolder/app_folder_setup.h"
#include "config/cp949.h"
#include "config/database_location.h"
#include "config/ini_file.h"
#include "db/connection_string.h"
#include "db/database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// The base the service units use; any other base still works here but earns a note that it is for
// trials.
const QString kDefaultBase = QStringLiteral("/srv/vespermallow");

// Owner and modes given to the account; with an office group the setup changes them to the group,
// 02750 and 0640.
struct Ownership {
  uid_t uid = 0;
  gid_t gid = 0;
  mode_t folder = 0750;
  mode_t file = 0600;
};

// Adds the trailing '/' only once, so "/srv/x" and "/srv/x/" both give "/srv/x/"; paths are
// compared in this form.
QString WithSlash(QString path) {
  if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
  return path;
}

// Reads errno, so it must be called straight after the failing call, before anything else can
// change errno.
QString Reason() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Owner and mode through the open descriptor, so nothing is changed through a link the account
// may have put in the place of a file of its folder.
bool Apply(int fd, const struct stat& info, const Ownership& o, bool secret) {
  // A folder always takes o.folder; a secret file takes 0600 whatever o.file is, e.g. 0600 in
  // place of 0640 with a group.
  const mode_t mode = S_ISDIR(info.st_mode) ? o.folder : secret ? mode_t{0600} : o.file;
  // The mode is set only once the owner change has succeeded, because && stops at the first
  // failure.
  return ::fchown(fd, o.uid, o.gid) == 0 && ::fchmod(fd, mode) == 0;
}

// Opens `name` below `parent` without following a link; -1 for a link or anything but a regular
// file or folder (left alone).
int OpenEntry(int parent, const char* name, struct stat* info) {
  // O_NOFOLLOW makes a link fail to open, so it is skipped; O_NONBLOCK keeps a FIFO from blocking
  // the open before fstat can reject it.
  const int fd = ::openat(parent, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  // fstat on the open descriptor checks the very object that was opened, not whatever the name
  // points to a moment later.
  if (::fstat(fd, info) != 0 || !(S_ISDIR(info->st_mode) || S_ISREG(info->st_mode))) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The folder `dir` (already open) and everything below it.
bool ApplyTree(int dir, const Ownership& o, bool secret_files, const QString& where, QStringList* errors) {
  // The folder itself is done first, never as secret; then each entry, with a failure on one entry
  // recorded while the walk goes on.
  struct stat info {};
  if (::fstat(dir, &info) != 0 || !Apply(dir, info, o, false)) {
    *errors << QStringLiteral("소유자와 권한을 바꿀 수 없습니다: %1 (%2)").arg(where, Reason());
    return false;
  }
  // fdopendir takes over the descriptor it is given, and closedir closes it, so it gets a
  // duplicate and `dir` stays open for openat and for the caller.
  const int listing = ::dup(dir);
  DIR* entries = listing >= 0 ? ::fdopendir(listing) : nullptr;
  if (!entries) {
    if (listing >= 0) ::close(listing);
    *errors << QStringLiteral("폴더를 읽을 수 없습니다: %1 (%2)").arg(where, Reason());
    return false;
  }
  bool ok = true;
  while (const dirent* entry = ::readdir(entries)) {
    // Skipping these keeps the walk from climbing to the parent or looping on itself.
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    struct stat child_info {};
    const int child = OpenEntry(dir, entry->d_name, &child_info);
    // Links, devices, sockets and entries gone since the listing are passed over with no error.
    if (child < 0) continue;
    const QString path = where + QLatin1Char('/') + QFile::decodeName(entry->d_name);
    if (S_ISDIR(child_info.st_mode)) {
      // ok comes last so that a failed subfolder does not stop its later siblings from being done.
      ok = ApplyTree(child, o, secret_files, path, errors) && ok;
    } else {
      // dbaccount.ini is owner-only wherever it lies in the tree; under Database/ every file is.
      const bool secret = secret_files || std::strcmp(entry->d_name, "dbaccount.ini") == 0;
      if (!Apply(child, child_info, o, secret)) {
        *errors << QStringLiteral("소유자와 권한을 바꿀 수 없습니다: %1 (%2)").arg(path, Reason());
        ok = false;
      }
    }
    ::close(child);
  }
  ::closedir(entries);
  return ok;
}

// Gives the line folder and its parts to the account: the folder itself, then System/,
// Database/ (every file owner-only), DataVoice/, Backup/ and Journal/ with what they hold. Other
// entries (the folders of other lines under the one-line folder) are not touched.
bool ApplyLineFolder(const QString& base, const QString& line, const Ownership& o, QStringList* errors) {
  // Opening the base, then the line below it with openat, both with O_NOFOLLOW, means neither may
  // be a link; an empty line makes the base the line folder.
  const int base_fd = ::open(QFile::encodeName(base).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (base_fd < 0) {
    *errors << QStringLiteral("폴더를 열 수 없습니다: %1 (%2)").arg(base, Reason());
    return false;
  }
  int folder = base_fd;
  if (!line.isEmpty()) {
    // Only the line folder's descriptor is needed from here, so the base's is closed at once.
    folder = ::openat(base_fd, QFile::encodeName(line).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(base_fd);
    if (folder < 0) {
      *errors << QStringLiteral("폴더를 열 수 없습니다: %1/%2 (%3)").arg(base, line, Reason());
      return false;
    }
  }
  const QString where = line.isEmpty() ? base : base + QLatin1Char('/') + line;
  struct stat info {};
  bool ok = ::fstat(folder, &info) == 0 && Apply(folder, info, o, false);
  if (!ok) *errors << QStringLiteral("소유자와 권한을 바꿀 수 없습니다: %1 (%2)").arg(where, Reason());
  for (const char* part : {"System", "Database", "DataVoice", "Backup", "Journal"}) {
    const int sub = ::openat(folder, part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // A part that is missing, or is a link, is skipped without an error.
    if (sub < 0) continue;
    // Only Database/ passes secret_files, so all its files become 0600, the database included.
    ok = ApplyTree(sub, o, std::strcmp(part, "Database") == 0, where + QLatin1Char('/') + QLatin1String(part), errors) && ok;
    ::close(sub);
  }
  ::close(folder);
  return ok;
}

// One folder alone.
bool ApplyFolder(const QString& path, const Ownership& o, QStringList* errors) {
  // Changes the folder alone and leaves its entries as they are; the setup uses it on a base it
  // made itself for a named line.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  struct stat info {};
  const bool ok = fd >= 0 && ::fstat(fd, &info) == 0 && Apply(fd, info, o, false);
  if (!ok) *errors << QStringLiteral("소유자와 권한을 바꿀 수 없습니다: %1 (%2)").arg(path, Reason());
  if (fd >= 0) ::close(fd);
  return ok;
}

// For a recordings folder outside the line folder: everything below it goes to the account, and
// only dbaccount.ini files are made owner-only.
bool ApplyFolderTree(const QString& path, const Ownership& o, QStringList* errors) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    *errors << QStringLiteral("폴더를 열 수 없습니다: %1 (%2)").arg(path, Reason());
    return false;
  }
  const bool ok = ApplyTree(fd, o, false, path, errors);
  ::close(fd);
  return ok;
}

// Root writes the settings and the account file by path, and those paths run through folders the
// account owns: until they are given back, the line folder, System/ and Database/ (and a base
// folder of the account's) are root's, so the account cannot put a link in the way meanwhile, and
// one it left there before is refused.
struct TakenFolders {
  // Descriptor of the base, kept open for the whole setup so its owner can be given back through
  // it; the destructor closes it.
  int base = -1;
  // Owner and mode of the base as found, put back when base_taken is set.
  struct stat base_info {};
  bool base_taken = false;
  ~TakenFolders() {
    if (base >= 0) ::close(base);
  }
};

// root:root with 0755: others may still pass through and read, but only root can write there.
bool Take(int fd) { return ::fchown(fd, 0, 0) == 0 && ::fchmod(fd, 0755) == 0; }

// True when the base or the line folder does not exist yet, as root then makes them; a link, a
// non-folder or a failed chown is refused with a message.
bool TakeLineFolder(const QString& base, const QString& line, TakenFolders* taken, QStringList* errors) {
  const auto refuse = [&](const QString& path) {
    *errors << QStringLiteral("링크이거나 폴더가 아니어서 회선 폴더로 쓸 수 없습니다: %1 (%2)").arg(path, Reason());
    return false;
  };
  taken->base = ::open(QFile::encodeName(base).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  // ENOENT: no base yet, so there is nothing to take; it is made by root later.
  if (taken->base < 0) return errno == ENOENT ? true : refuse(base);
  if (::fstat(taken->base, &taken->base_info) != 0) return refuse(base);
  // A base root already owns is left as it is and is not restored later; a base owned by another
  // user is taken and marked to be given back.
  if (taken->base_info.st_uid != 0) {
    if (!Take(taken->base)) return refuse(base);
    taken->base_taken = true;
  }
  const QString where = line.isEmpty() ? base : base + QLatin1Char('/') + line;
  // With no line the base is the line folder; a duplicate gives a descriptor this function can
  // close without closing taken->base.
  const int folder = line.isEmpty() ? ::dup(taken->base)
                                    : ::openat(taken->base, QFile::encodeName(line).constData(),
                                               O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0) return errno == ENOENT ? true : refuse(where);
  // refuse returns false, and the checks go on after a refusal, so every problem is listed in one
  // run.
  bool ok = Take(folder) || refuse(where);
  for (const char* part : {"System", "Database"}) {
    const QString path = where + QLatin1Char('/') + QLatin1String(part);
    const int sub = ::openat(folder, part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub < 0) {
      // ENOENT means the part is still to be made; any other error, such as a link, is refused.
      if (errno != ENOENT) ok = refuse(path);
      continue;
    }
    if (!Take(sub)) ok = refuse(path);
    for (const char* file : {"vespermallow.ini", "dbaccount.ini", "vespermallowdb.fdb"}) {
      struct stat info {};
      // Each of the three names is checked in both System/ and Database/: a link, folder or other
      // non-regular entry is refused, and a missing one is fine.
      if (::fstatat(sub, file, &info, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(info.st_mode))
        ok = refuse(path + QLatin1Char('/') + QLatin1String(file));
    }
    ::close(sub);
  }
  ::close(folder);
  return ok;
}

// Whether the account can pass through an existing folder it does not own.
bool AccountCanEnter(const QString& folder, const struct passwd& account, gid_t group) {
  struct stat info {};
  if (::stat(QFile::encodeName(folder).constData(), &info) != 0) return false;
  if (info.st_uid == account.pw_uid) return (info.st_mode & S_IXUSR) != 0;
  if (info.st_gid == account.pw_gid || info.st_gid == group) return (info.st_mode & S_IXGRP) != 0;
  return (info.st_mode & S_IXOTH) != 0;
}

// Takes the outcome by value, so fields already filled, such as folder and unit, come back along
// with the message.
ServiceLineOutcome Fail(ServiceLineOutcome out, const QString& message) {
  out.messages << message;
  out.ok = false;
  return out;
}

}  // namespace

bool IsValidLineName(const QString& line) {
  // The first character cannot be '-', and the name is 1 to 64 characters long: "line-01" matches,
  // "-a" and "" do not.
  static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_-]{0,63}$"));
  return name.match(line).hasMatch();
}

std::optional<DatabaseCredentials> ReadAccountFile(const QString& path, QString* why) {
  struct stat info {};
  // stat follows a link, so the type and mode checked are those of the file the link points to.
  if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode)) {
    *why = QStringLiteral("계정 파일이 없습니다: %1").arg(path);
    return std::nullopt;
  }
  // Any group or other bit fails: 0640 is refused, while 0600 and 0400 pass.
  if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    *why = QStringLiteral("계정 파일은 소유자만 읽을 수 있어야 합니다 (chmod 600): %1").arg(path);
    return std::nullopt;
  }
  const IniFile ini(path);
  // A missing password reads as empty and is accepted; only an empty user name is refused.
  DatabaseCredentials account{ini.ReadString("DATABASE_ACCOUNT", "user_name", ""),
                              ini.ReadString("DATABASE_ACCOUNT", "password", "")};
  if (account.user_name.empty()) {
    *why = QStringLiteral("계정 파일에 [DATABASE_ACCOUNT] user_name이 없습니다: %1").arg(path);
    return std::nullopt;
  }
  return account;
}

ServiceLineOutcome SetUpServiceLine(const ServiceLineRequest& request) {
  ServiceLineOutcome out;
  // Checked first, so a run without root changes nothing.
  if (::geteuid() != 0) return Fail(out, QStringLiteral("서비스 회선은 root로 만들어야 합니다 (sudo)."));
  // An empty line is allowed and means the one-line unit on the base itself.
  if (!request.line.isEmpty() && !IsValidLineName(request.line))
    return Fail(out, QStringLiteral("회선 이름은 영문자, 숫자, '-', '_'로 64자까지입니다: %1").arg(request.line));
  if (!QDir::isAbsolutePath(request.base))
    return Fail(out, QStringLiteral("기준 폴더는 /로 시작하는 경로여야 합니다: %1").arg(request.base));
  if (!request.recordings.isEmpty() && !QDir::isAbsolutePath(request.recordings))
    return Fail(out, QStringLiteral("녹음 폴더는 /로 시작하는 경로여야 합니다: %1").arg(request.recordings));
  // Both or neither: a server without its folder, or a folder without a server, is refused.
  if (request.server.isEmpty() != request.server_folder.isEmpty())
    return Fail(out, QStringLiteral("데이터베이스 서버(--server)와 서버의 데이터베이스 폴더(--server-folder)는 함께 주어야 합니다."));
  // Counted in QString characters before conversion; e.g. a 42-character server address is
  // refused.
  if (request.server.size() > 41 || request.server_folder.size() > 254 || request.input_name.size() > 39)
    return Fail(out, QStringLiteral("서버 주소(41자), 서버 폴더(254자), 입력 장치 이름(39자)이 너무 깁니다."));

  const QByteArray account_name = request.account.toLocal8Bit();
  const struct passwd* found = ::getpwnam(account_name.constData());
  if (!found)
    return Fail(out, QStringLiteral("서비스 계정 %1이(가) 없습니다. 패키지를 설치하면 만들어집니다 "
                                    "(또는: adduser --system --group %1; adduser %1 audio).")
                         .arg(request.account));
  // Copied because a later passwd lookup may overwrite the buffer getpwnam returns.
  const struct passwd account = *found;
  Ownership own{account.pw_uid, account.pw_gid, 0750, 0600};
  if (!request.group.isEmpty()) {
    const struct group* g = ::getgrnam(request.group.toLocal8Bit().constData());
    if (!g) return Fail(out, QStringLiteral("그룹 %1이(가) 없습니다.").arg(request.group));
    own.gid = g->gr_gid;
    // With a group, folders get the setgid bit so files made in them take that group, and files
    // become 0640.
    own.folder = 02750;
    own.file = 0640;
  }

  const QString base = QDir::cleanPath(request.base);
  // e.g. base "/srv/vespermallow/" with line "a" gives "/srv/vespermallow/a/", because cleanPath
  // first drops the base's own slash.
  out.folder = WithSlash(request.line.isEmpty() ? base : base + QLatin1Char('/') + request.line);
  out.unit = request.line.isEmpty() ? QStringLiteral("vespermallow-recorder.service")
                                    : QStringLiteral("vespermallow-recorder@%1.service").arg(request.line);
  // A given folder is cleaned and slashed like the default, so the later comparison with the
  // line's DataVoice/ holds.
  const QString recordings = WithSlash(request.recordings.isEmpty() ? out.folder + QStringLiteral("DataVoice")
                                                                    : QDir::cleanPath(request.recordings));
  const QString account_file = out.folder + QStringLiteral("System/dbaccount.ini");

  // The server database is opened with the account before anything is made.
  std::optional<DatabaseCredentials> credentials = request.credentials;
  if (!request.server.isEmpty()) {
    // A line's account file, when present, must pass ReadAccountFile's checks, or the setup stops
    // here.
    if (!credentials && QFileInfo::exists(account_file)) {
      QString why;
      credentials = ReadAccountFile(account_file, &why);
      if (!credentials) return Fail(out, why);
    }
    if (!credentials)
      return Fail(out, QStringLiteral("데이터베이스 서버의 계정을 주세요: --account-file 파일 "
                                      "(다른 회선의 System/dbaccount.ini), 또는 환경 변수 ISC_USER와 ISC_PASSWORD."));
    DatabaseLocation location;
    // Built from the same values the settings will record, so the name tried here is the one later
    // written to disk.
    location.clientserver_mode = 1;
    location.database_server_domain = cp949::ToSettingText(request.server);
    location.databasecs_address_path = cp949::ToSettingText(request.server_folder);
    db::Database database;
    database.SetDatabaseName(BuildDatabaseName(location));
    database.SetUserName(credentials->user_name);
    database.SetPassword(credentials->password);
    database.SetDialect(1);
    try {
      // Opened and closed at once, only to prove that server, folder and account work before
      // anything is made.
      database.Open();
      database.Close();
    } catch (const db::DbError& e) {
      return Fail(out, QStringLiteral("서버의 데이터베이스를 열 수 없습니다: %1\n%2")
                           .arg(QString::fromLocal8Bit(BuildDatabaseName(location).c_str()), QString::fromLocal8Bit(e.what())));
    }
  }

  // Noted before anything is made: it decides at the end whether the base goes to the account or
  // back to its owner.
  const bool base_existed = QFileInfo(base).isDir();
  // Only for a named line, whose folder the account reaches through the base; with no line the
  // base itself becomes the account's.
  if (!request.line.isEmpty() && base_existed && !AccountCanEnter(base, account, own.gid))
    return Fail(out, QStringLiteral("서비스 계정 %1이(가) 기준 폴더에 들어갈 수 없습니다: %2").arg(request.account, base));

  // Folders above the base are the system's (like /srv): open to all, as the account must pass.
  const mode_t old_mask = ::umask(022);
  // Only the base's parent is made here, so the base itself is made later, under the stricter
  // mask.
  if (!QDir().mkpath(QFileInfo(base).path())) {
    ::umask(old_mask);
    return Fail(out, QStringLiteral("폴더를 만들 수 없습니다: %1").arg(QFileInfo(base).path()));
  }
  ::umask(077);
  QStringList errors;
  TakenFolders taken;
  QString failure;
  // A failure does not return: the later steps still give the taken folders back.
  if (!TakeLineFolder(base, request.line, &taken, &errors)) failure = QStringLiteral("회선 폴더를 만들 수 없습니다.");
  // No server means a local database, which SetUpApplicationFolder keeps if it exists; with a
  // server, no Database/ is made.
  if (failure.isEmpty() && request.server.isEmpty()) {
    const SetupOutcome made = SetUpApplicationFolder(out.folder);
    if (made.result == SetupResult::Failed)
      failure = made.message;
    else
      out.messages << made.message;
  } else if (failure.isEmpty()) {
    for (const char* part : {"System", "DataVoice"})
      if (!QDir().mkpath(out.folder + QLatin1String(part)))
        failure = QStringLiteral("폴더를 만들 수 없습니다: %1").arg(out.folder + QLatin1String(part));
  }
  // mkpath also succeeds when the folder already exists.
  if (failure.isEmpty() && !QDir().mkpath(recordings))
    failure = QStringLiteral("녹음 폴더를 만들 수 없습니다: %1").arg(recordings);

  if (failure.isEmpty()) {
    IniFile settings(out.folder + QStringLiteral("System/vespermallow.ini"));
    // A name finds the device wherever today's numbering puts it; no name: the default input.
    settings.WriteInteger("SECTION_BASE", "RECORD_WAVEIN_DEVICEID", request.input_name.isEmpty() ? -1 : 0);
    settings.WriteString("SECTION_BASE", "RECORD_WAVEIN_DEVICENAME", cp949::ToSettingText(request.input_name));
    settings.WriteString("SECTION_BASE", "RECORD_WAVEIN_RECORD_PATH", cp949::ToSettingText(recordings));
    if (request.server.isEmpty()) {
      settings.WriteInteger("DATABASE_PATH", "clientserver_mode", 0);
    } else {
      settings.WriteInteger("DATABASE_PATH", "clientserver_mode", 1);
      settings.WriteString("DATABASE_PATH", "database_server_domain", cp949::ToSettingText(request.server));
      settings.WriteString("DATABASE_PATH", "databasecs_address_path", cp949::ToSettingText(request.server_folder));
    }
    // The account file is written only when the request carried credentials and the settings
    // saved; a file read from disk stays as it is.
    bool saved = settings.Save();
    if (saved && request.credentials) {
      IniFile file(account_file);
      file.WriteString("DATABASE_ACCOUNT", "user_name", request.credentials->user_name);
      file.WriteString("DATABASE_ACCOUNT", "password", request.credentials->password);
      saved = file.Save();
    }
    if (!saved) failure = QStringLiteral("설정 파일을 쓸 수 없습니다: %1System/").arg(out.folder);
  }
  ::umask(old_mask);

  // Given to the account (or back to it), also after a failure.
  bool owned = true;
  // A base made here goes to the account; a base taken from another owner gets that owner back,
  // with mode & 07777 keeping the setgid and sticky bits.
  if (!request.line.isEmpty()) {
    if (!base_existed) {
      owned = ApplyFolder(base, own, &errors);
    } else if (taken.base_taken) {
      owned = ::fchown(taken.base, taken.base_info.st_uid, taken.base_info.st_gid) == 0 &&
              ::fchmod(taken.base, taken.base_info.st_mode & 07777) == 0;
      if (!owned) errors << QStringLiteral("기준 폴더의 소유자를 되돌릴 수 없습니다: %1 (%2)").arg(base, Reason());
    }
  }
  // Runs whenever the line folder exists, even after a failure, so folders root took go back to
  // the account.
  if (QFileInfo::exists(out.folder)) owned = ApplyLineFolder(base, request.line, own, &errors) && owned;
  // The default recordings folder was done with the line folder; a separate one is handed over
  // only on success.
  if (failure.isEmpty() && recordings != out.folder + QStringLiteral("DataVoice/"))
    owned = ApplyFolderTree(QDir::cleanPath(recordings), own, &errors) && owned;
  // The collected errors come first, then the failure, or a generic hand-over message when only
  // ownership failed.
  if (!failure.isEmpty() || !owned) {
    out.messages << errors;
    return Fail(out, failure.isEmpty() ? QStringLiteral("회선 폴더를 서비스 계정에 넘기지 못했습니다: %1").arg(out.folder) : failure);
  }

  out.messages << QStringLiteral("회선 폴더: %1 (소유자 %2%3)")
                      .arg(out.folder, request.account,
                           request.group.isEmpty() ? QString() : QStringLiteral(", 그룹 %1이(가) 녹음을 읽을 수 있음").arg(request.group));
  out.messages << QStringLiteral("입력 장치: %1").arg(request.input_name.isEmpty() ? QStringLiteral("기본 장치") : request.input_name);
  out.messages << QStringLiteral("녹음 폴더: %1").arg(recordings);
  out.messages << (request.server.isEmpty()
                       ? QStringLiteral("데이터베이스: %1Database/vespermallowdb.fdb").arg(out.folder)
                       : QStringLiteral("데이터베이스: 서버 %1, %2 (계정: %3)").arg(request.server, request.server_folder, account_file));
  if (base != kDefaultBase)
    out.messages << QStringLiteral("서비스 단위 파일은 %1 아래의 폴더를 씁니다: 이 폴더는 시험용입니다.").arg(kDefaultBase);
  // e.g. "/data/rec/" lies outside "/srv/vespermallow"; the slash keeps "/srv/vespermallow2/" from
  // passing as inside.
  if (!recordings.startsWith(WithSlash(base)))
    out.messages << QStringLiteral("녹음 폴더가 %1 밖에 있어, 서비스가 쓸 수 있게 해야 합니다: systemctl edit %2 으로 "
                                   "[Service] 아래에 ReadWritePaths=%3 을 넣으세요.")
                        .arg(kDefaultBase, out.unit, QDir::cleanPath(recordings));
  // The unit is named without ".service", and the instance name is added for a named line.
  out.commands << QStringLiteral("systemctl enable --now %1")
                      .arg(request.line.isEmpty() ? QStringLiteral("vespermallow-recorder")
                                                  : QStringLiteral("vespermallow-recorder@%1").arg(request.line));
  out.ok = true;
  return out;
}
