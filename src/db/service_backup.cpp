/*
 * Runs a Firebird service-manager backup and streams its output into a local file. ServiceTargetOf
 * splits the connection name into the service to attach to and the database path as that engine
 * sees it. BackupDatabase attaches with a parameter block made by Builder and starts the backup
 * action with "stdout" as the backup file. It then queries the service in a loop, appending each
 * returned chunk to `file`.part until a reply carries neither data nor a sign of more. The part
 * file is flushed, fsynced and renamed, and SyncFolder then syncs the folder. A BackupProgress,
 * when given, is shared with another thread: bytes and last_answer_ms are written here, and cancel
 * is read before each query and again before the rename.
 */
#include "db/service_backup.h"

#include "db/fb_support.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>

#include <firebird/Interface.h>

#include <vector>

using namespace Firebird;

namespace db {

ServiceTarget ServiceTargetOf(const std::string& database_name) {
  // Only the first colon splits, so a Windows path after a host keeps its own colon:
  // "host:D:\db.fdb" gives service "host:service_mgr" and database "D:\db.fdb".
  const auto colon = database_name.find(':');
  // A local path never begins with a host; a one-letter "host" is a drive letter (embedded on Windows).
  if (database_name.empty() || database_name.front() == '/' || colon == std::string::npos || colon < 2)
    return {"service_mgr", database_name};
  return {database_name.substr(0, colon) + ":service_mgr", database_name.substr(colon + 1)};
}

namespace {

// Owns one Firebird parameter-block builder and disposes of it on destruction; each call hands its
// status to Check. Length and Buffer read the builder's own buffer, so a block is passed on only
// while its Builder is in scope.
class Builder {
 public:
  Builder(unsigned kind, unsigned char tag) {
    fb::Status status;
    builder_ = fb::Util()->getXpbBuilder(&status, kind, nullptr, 0);
    status.Check();
    // A zero tag means no leading tag is inserted.
    if (tag) {
      builder_->insertTag(&status, tag);
      status.Check();
    }
  }
  ~Builder() { builder_->dispose(); }
  void Add(unsigned char tag, const std::string& value) {
    fb::Status status;
    builder_->insertString(&status, tag, value.c_str());
    status.Check();
  }
  unsigned Length() {
    fb::Status status;
    const unsigned length = builder_->getBufferLength(&status);
    status.Check();
    return length;
  }
  const unsigned char* Buffer() {
    fb::Status status;
    const unsigned char* buffer = builder_->getBuffer(&status);
    status.Check();
    return buffer;
  }

 private:
  IXpbBuilder* builder_ = nullptr;
};

// The reply's lengths are 16-bit little-endian: the bytes 0x10, 0x02 give 0x0210 = 528.
unsigned ReadLength(const unsigned char* p) { return p[0] | (p[1] << 8); }

// Makes a rename into `folder` durable.
void SyncFolder(const QString& folder) {
  // Opening the folder itself and fsyncing it commits the new directory entry; if the folder
  // cannot be opened, the sync is skipped without an error.
  const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

// A steady clock, so a change of the wall clock cannot make a live engine look silent.
std::int64_t BackupClockMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void BackupDatabase(const std::string& database_name, const std::optional<DatabaseCredentials>& account,
                    const QString& file, BackupProgress* progress) {
  // Stamped before the attach, so a watcher measures the connect from now rather than from zero.
  if (progress) progress->last_answer_ms = BackupClockMs();
  const ServiceTarget target = ServiceTargetOf(database_name);
  Builder attach(IXpbBuilder::SPB_ATTACH, isc_spb_current_version);
  // The embedded engine checks no password but wants to know who asks; a server checks both.
  attach.Add(isc_spb_user_name, account ? account->user_name : std::string("SYSDBA"));
  if (account) attach.Add(isc_spb_password, account->password);

  fb::Status status;
  IService* service = fb::Master()->getDispatcher()->attachServiceManager(&status, target.service.c_str(),
                                                                           attach.Length(), attach.Buffer());
  status.Check();
  if (progress) progress->last_answer_ms = BackupClockMs();
  // Detaches on every exit from here on, including the throws from fail; if the detach itself
  // fails, the handle is released instead.
  struct Detach {
    IService* service;
    ~Detach() {
      fb::Status s;
      service->detach(&s);
      if (s.Failed()) service->release();
    }
  } detach{service};

  Builder start(IXpbBuilder::SPB_START, isc_action_svc_backup);
  start.Add(isc_spb_dbname, target.database);
  // With "stdout" as the backup file, the engine sends the stream back in the query replies
  // instead of writing a file on its own machine.
  start.Add(isc_spb_bkp_file, "stdout");
  service->start(&status, start.Length(), start.Buffer());
  status.Check();

  // NewOnly refuses an existing .part file, and an existing target is refused too, so neither a
  // leftover part file nor an earlier backup is overwritten.
  QFile out(file + QStringLiteral(".part"));
  if (QFile::exists(file) || !out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
    throw DbError(QStringLiteral("백업 파일을 만들 수 없습니다: %1").arg(file).toStdString());
  // fail closes and deletes the part file before throwing, so only a complete backup can ever
  // reach `file`.
  const auto fail = [&](const std::string& message) {
    out.close();
    out.remove();
    throw DbError(message);
  };

  const unsigned char receive[] = {isc_info_svc_to_eof};
  // The engine answers within a second even with nothing to send, so a cancel is seen in time.
  const unsigned char wait[] = {isc_info_svc_timeout, 4, 0, 1, 0, 0, 0};  // 2-byte length, 4-byte seconds
  // The reply's length travels in 16 bits: a larger buffer is answered with "truncated" only.
  std::vector<unsigned char> buffer(32 * 1024);
  for (;;) {
    if (progress && progress->cancel.load()) fail("backup cancelled");
    service->query(&status, sizeof wait, wait, sizeof receive, receive,
                   static_cast<unsigned>(buffer.size()), buffer.data());
    if (progress) progress->last_answer_ms = BackupClockMs();
    // A failed query also removes the part file before the engine's status goes to Check.
    if (status.Failed()) {
      out.close();
      out.remove();
      status.Check();
    }
    bool more = false;
    bool got = false;
    const unsigned char* p = buffer.data();
    const unsigned char* end = p + buffer.size();
    // Each to_eof item is a tag, a 2-byte length and that many stream bytes; isc_info_end or the
    // end of the buffer stops the walk.
    while (p < end && *p != isc_info_end) {
      const unsigned char item = *p++;
      if (item == isc_info_svc_to_eof) {
        // Both checks keep a length read from the reply inside the buffer: with 10 bytes left and
        // a length of 30, the reply is rejected.
        if (end - p < 2) fail("malformed service reply");
        const unsigned length = ReadLength(p);
        p += 2;
        if (static_cast<unsigned>(end - p) < length) fail("malformed service reply");
        if (length > 0) {
          if (out.write(reinterpret_cast<const char*>(p), length) != length)
            fail(QStringLiteral("백업 파일을 쓸 수 없습니다: %1").arg(file).toStdString());
          got = true;
          if (progress) progress->bytes += length;
        }
        p += length;
      } else if (item == isc_info_truncated || item == isc_info_data_not_ready || item == isc_info_svc_timeout) {
        more = true;
        break;  // nothing follows
      } else {
        fail("unexpected service reply item " + std::to_string(item));
      }
    }
    // The stream is over when a reply brought no bytes and no sign of more.
    if (!got && !more) break;
  }
  // An empty file means the engine sent nothing, which is no usable backup.
  if (!out.flush() || out.size() == 0) fail(QStringLiteral("백업 파일이 비어 있습니다: %1").arg(file).toStdString());
  // The data must be on disk before the rename; a cancel that arrives this late still discards the
  // file.
  if (::fsync(out.handle()) != 0 || (progress && progress->cancel.load()))
    fail(QStringLiteral("백업 파일을 쓸 수 없습니다: %1").arg(file).toStdString());
  out.close();
  // The rename is the moment `file` appears; if it fails, the part file is removed.
  if (!QFile::rename(out.fileName(), file)) {
    out.remove();
    throw DbError(QStringLiteral("백업 파일을 만들 수 없습니다: %1").arg(file).toStdString());
  }
  SyncFolder(QFileInfo(file).absolutePath());
}

}  // namespace db
