/*
 * Lets a running recorder announce itself and its state in the folder's System subfolder, and lets
 * another process read that back. The recorder holds a shared flock on the lock file for its
 * lifetime (Hold), and rewrites the status file as a whole on each change (Write). ReadStatus
 * decides whether a recorder is running by trying an exclusive non-blocking lock, then parses the
 * status file. DescribeStatus turns a reading into text and an exit code: 3 when none is running,
 * 1 when the state has a problem, 0 otherwise.
 */
#include "headless/status_file.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

QString StatusPath(const QString& folder) { return folder + QStringLiteral("System/recorder.status"); }
QString LockPath(const QString& folder) { return folder + QStringLiteral("System/recorder.lock"); }
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

}  // namespace

StatusFile::StatusFile(const QString& folder) : folder_(folder) {}

StatusFile::~StatusFile() {
  // Closing the descriptor releases the shared lock, so readers see the recorder as gone.
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

bool StatusFile::Hold(QString* error) {
  // A second call keeps the descriptor and lock already held.
  if (lock_fd_ >= 0) return true;
  const int fd = ::open(QFile::encodeName(LockPath(folder_)).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  // A shared lock lets readers' exclusive attempt fail for as long as this descriptor stays open.
  if (fd < 0 || ::flock(fd, LOCK_SH) != 0) {
    if (error) *error = QString::fromLocal8Bit(std::strerror(errno));
    if (fd >= 0) ::close(fd);
    return false;
  }
  lock_fd_ = fd;
  return true;
}

bool StatusFile::Write(const RecorderState& state) {
  // QSaveFile writes to a temporary file and replaces the status file only on commit, so a reader
  // never sees half of it.
  QSaveFile file(StatusPath(folder_));
  if (!file.open(QIODevice::WriteOnly)) return false;
  QStringList lines{QStringLiteral("pid=%1").arg(QCoreApplication::applicationPid()),
                    QStringLiteral("updated=") + QDateTime::currentDateTime().toString(Qt::ISODate),
                    QStringLiteral("text=") + state.Text()};
  lines << state.ToLines();
  file.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
  return file.commit();
}

StatusReading ReadStatus(const QString& folder) {
  StatusReading r;
  // Opened without O_CREAT, so a missing lock file reads as not running and nothing is created.
  const int fd = ::open(QFile::encodeName(LockPath(folder)).constData(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    // Taken only while no recorder holds its shared lock; let go at once.
    r.running = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
  }
  QFile file(StatusPath(folder));
  // Without a status file `found` stays false, even when a recorder holds the lock.
  if (!file.open(QIODevice::ReadOnly)) return r;
  r.found = true;
  const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  for (const QString& line : lines) {
    // A pid that cannot be parsed reads as 0.
    if (line.startsWith(QLatin1String("pid="))) r.pid = line.mid(4).toLongLong();
    if (line.startsWith(QLatin1String("updated="))) r.updated = QDateTime::fromString(line.mid(8), Qt::ISODate);
  }
  // FromLines receives every line, the pid, updated and text lines included.
  r.state = RecorderState::FromLines(lines);
  return r;
}

StatusReport DescribeStatus(const QString& folder, const StatusReading& reading) {
  StatusReport report;
  // Exit code 3 applies even when an old status file was found; its last state is shown only as
  // information.
  if (!reading.running) {
    report.text = QStringLiteral("이 폴더에서 실행 중인 녹음기가 없습니다: %1").arg(folder);
    if (reading.found)
      report.text += QStringLiteral("\n마지막 상태 (%1): %2")
                         .arg(reading.updated.toString(kTimeFormat), reading.state.Text());
    report.exit_code = 3;
    return report;
  }
  report.text = QStringLiteral("실행 중 (pid %1, %2): %3")
                    .arg(reading.pid)
                    .arg(reading.updated.toString(kTimeFormat), reading.state.Text());
  if (reading.state.BackupFailedAt() && !reading.state.BackupError().isEmpty())
    report.text += QStringLiteral("\n백업 오류: ") + reading.state.BackupError();
  // While running, the exit code depends only on HasProblem; a backup error adds text but not a
  // code of its own.
  report.exit_code = reading.state.HasProblem() ? 1 : 0;
  return report;
}
