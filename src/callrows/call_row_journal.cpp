/*
 * Holds one process's pending call rows in rows_ and mirrors them to its own file, rewriting the
 * whole file through a synced temporary on every change. The constructor makes the folder and
 * exclusively locks this process's lock file; Put, Remove and Adopt change rows_ and then save.
 * Adopt takes over journals whose lock it can acquire, and deletes their files only after its own
 * save succeeds.
 */
#include "callrows/call_row_journal.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace {

// ParseJournal returns no rows unless the first line equals this text exactly.
constexpr char kHeader[] = "vespermallow call rows 1";

// Percent-encoding leaves no tab or newline inside a field, so the splits in ParseJournal cannot
// be broken by a value.
QByteArray Field(const std::string& bytes) { return QByteArray::fromStdString(bytes).toPercentEncoding(); }
std::string Bytes(const QByteArray& field) { return QByteArray::fromPercentEncoding(field).toStdString(); }

// write may store fewer bytes than asked; the loop advances past them, retries an interrupted call
// and fails on any other error.
bool WriteAll(int fd, const QByteArray& data) {
  const char* p = data.constData();
  qsizetype left = data.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= n;
  }
  return true;
}

// Syncing the directory puts the rename itself on disk; a folder that cannot be opened is skipped.
void SyncFolder(const QString& folder) {
  const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Replaces `path` with `data`: written beside it, synced, renamed over it, owner-only.
bool ReplaceFile(const QString& path, const QByteArray& data) {
  const QByteArray target = QFile::encodeName(path);
  const QByteArray temporary = target + ".tmp";
  const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool written = WriteAll(fd, data) && ::fsync(fd) == 0;
  ::close(fd);
  // On any failure the temporary is removed and the target keeps its previous contents whole.
  if (!written || ::rename(temporary.constData(), target.constData()) != 0) {
    ::unlink(temporary.constData());
    return false;
  }
  SyncFolder(QFileInfo(path).absolutePath());
  return true;
}

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

}  // namespace

QByteArray FormatJournal(const std::vector<PendingCallRow>& rows) {
  // One line per row of 13 tab-separated fields, in the order ParseJournal reads them by position.
  QByteArray text = QByteArray(kHeader) + '\n';
  for (const PendingCallRow& r : rows) {
    const QList<QByteArray> fields = {r.key.toUtf8().toPercentEncoding(),
                                      Field(r.record_id),
                                      r.inserted ? "1" : "0",
                                      r.open ? "1" : "0",
                                      Field(r.inout),
                                      Field(r.stime),
                                      Field(r.etime),
                                      Field(r.recfile),
                                      QFile::encodeName(r.path).toPercentEncoding(),
                                      QByteArray::number(r.size),
                                    r.caller_pending ? "1" : "0",
                                    Field(r.telno),
                                    Field(r.state)};
    text += fields.join('\t') + '\n';
  }
  return text;
}

std::vector<PendingCallRow> ParseJournal(const QByteArray& text) {
  std::vector<PendingCallRow> rows;
  const QList<QByteArray> lines = text.split('\n');
  if (lines.isEmpty() || lines.first() != kHeader) return rows;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QList<QByteArray> f = lines[i].split('\t');
    // Ten fields before the line's caller was kept; a torn or foreign line is not a row.
    if (f.size() != 10 && f.size() != 13) continue;
    PendingCallRow r;
    r.key = QString::fromUtf8(QByteArray::fromPercentEncoding(f[0]));
    r.record_id = Bytes(f[1]);
    r.inserted = f[2] == "1";
    r.open = f[3] == "1";
    r.inout = Bytes(f[4]);
    r.stime = Bytes(f[5]);
    r.etime = Bytes(f[6]);
    r.recfile = Bytes(f[7]);
    r.path = QFile::decodeName(QByteArray::fromPercentEncoding(f[8]));
    r.size = f[9].toLongLong();
    if (f.size() == 13) {
      r.caller_pending = f[10] == "1";
      r.telno = Bytes(f[11]);
      r.state = Bytes(f[12]);
    }
    // A row with an empty key is dropped, since Put, Remove and Find address rows by key.
    if (!r.key.isEmpty()) rows.push_back(std::move(r));
  }
  return rows;
}

CallRowJournal::CallRowJournal(QString folder) : folder_(std::move(folder)) {
  // Without a trailing slash, lock_file_ has the same form as the paths Adopt builds from folder_
  // plus '/', so its comparison finds this process's own lock.
  if (folder_.endsWith(QLatin1Char('/'))) folder_.chop(1);
  const QByteArray encoded = QFile::encodeName(folder_);
  // An existing folder is accepted; on other failures error_ is set and fd_lock_ stays -1, so
  // Usable is false.
  if (::mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST) {
    error_ = QString::fromLocal8Bit(std::strerror(errno));
    return;
  }
  ::chmod(encoded.constData(), 0700);  // rows name the office's calls: nobody else reads them
  static std::atomic<int> journals{0};  // several in one process (tests) never share a name
  // Process id, millisecond time and a counter make the name: pid 42, time 1000, first journal
  // gives calls-42-1000-1.
  const QString base = QStringLiteral("%1/calls-%2-%3-%4")
                           .arg(folder_)
                           .arg(QCoreApplication::applicationPid())
                           .arg(QDateTime::currentMSecsSinceEpoch())
                           .arg(++journals);
  file_ = base + QStringLiteral(".rows");
  lock_file_ = base + QStringLiteral(".lock");
  const int fd = ::open(QFile::encodeName(lock_file_).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  // LOCK_NB makes a held lock fail at once instead of waiting.
  if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    error_ = QString::fromLocal8Bit(std::strerror(errno));
    if (fd >= 0) ::close(fd);
    return;
  }
  fd_lock_ = fd;
}

CallRowJournal::~CallRowJournal() {
  // Closing the descriptor at the end releases the lock, which lets another process adopt a
  // non-empty journal left behind.
  if (fd_lock_ < 0) return;
  // Rows still waiting stay for the next program to adopt; an empty journal leaves nothing.
  if (rows_.empty()) {
    QFile::remove(file_);
    QFile::remove(lock_file_);
  }
  ::close(fd_lock_);
}

bool CallRowJournal::Save() { return Usable() && ReplaceFile(file_, FormatJournal(rows_)); }

bool CallRowJournal::Put(PendingCallRow& row) {
  if (!Usable()) return false;
  if (row.key.isEmpty())
    row.key = QStringLiteral("%1-%2").arg(QFileInfo(file_).completeBaseName()).arg(++next_key_);
  bool replaced = false;
  for (PendingCallRow& r : rows_)
    if (r.key == row.key) {
      r = row;
      replaced = true;
    }
  if (!replaced) rows_.push_back(row);
  return Save();
}

bool CallRowJournal::Remove(const QString& key) {
  const auto before = rows_.size();
  std::erase_if(rows_, [&](const PendingCallRow& r) { return r.key == key; });
  // A key not present writes nothing and returns true; otherwise the result is the save's.
  return rows_.size() == before || Save();
}

// The pointer points into rows_, so a later Put, Remove or Adopt can invalidate it.
const PendingCallRow* CallRowJournal::Find(const QString& key) const {
  for (const PendingCallRow& r : rows_)
    if (r.key == key) return &r;
  return nullptr;
}

int CallRowJournal::Adopt() {
  if (!Usable()) return 0;
  int taken = 0;
  const QStringList locks = QDir(folder_).entryList({QStringLiteral("calls-*.lock")}, QDir::Files);
  for (const QString& name : locks) {
    const QString lock = folder_ + QLatin1Char('/') + name;
    if (lock == lock_file_) continue;
    const int fd = ::open(QFile::encodeName(lock).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {  // its program is still running
      ::close(fd);
      continue;
    }
    const QString rows_file = lock.left(lock.size() - 5) + QStringLiteral(".rows");
    const std::vector<PendingCallRow> theirs = ParseJournal(ReadFile(rows_file));
    bool saved = true;
    if (!theirs.empty()) {
      for (const PendingCallRow& r : theirs) rows_.push_back(r);
      saved = Save();
    }
    // Theirs goes only once ours holds the rows; the lock file last, while we still hold it.
    if (saved) {
      QFile::remove(rows_file);
      QFile::remove(rows_file + QStringLiteral(".tmp"));
      QFile::remove(lock);
      taken += static_cast<int>(theirs.size());
    } else {
      // The adopted rows were appended last, so trimming that many restores rows_, and the other
      // files stay for a later Adopt.
      rows_.resize(rows_.size() - theirs.size());
    }
    ::close(fd);
  }
  return taken;
}
