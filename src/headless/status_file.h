#pragma once
// The running recorder's state for an administrator (`vespermallow-recorder --status`): the
// recorder rewrites System/recorder.status in its application folder in one step at every change,
// and holds a shared lock on System/recorder.lock while it runs. A reader that can take that lock
// exclusively knows that no recorder is running on the folder, whatever the file still says.

#include "recorder/recorder_state.h"

#include <QDateTime>
#include <QString>

#include <optional>

class StatusFile {
 public:
  // `folder`: the application folder, ending in "/".
  explicit StatusFile(const QString& folder);
  ~StatusFile();
  StatusFile(const StatusFile&) = delete;
  StatusFile& operator=(const StatusFile&) = delete;

  // Takes the running lock; false (with errno's text in `error`) when the file cannot be opened.
  bool Hold(QString* error = nullptr);
  bool Write(const RecorderState& state);

 private:
  QString folder_;
  int lock_fd_ = -1;
};

struct StatusReading {
  bool running = false;          // a recorder holds the folder's lock
  bool found = false;            // a status file was there
  qint64 pid = 0;
  QDateTime updated;
  RecorderState state;
};

StatusReading ReadStatus(const QString& folder);

// What `--status` prints, in Korean, and its exit status: 0 running without a problem, 1 running
// with one, 3 no recorder running on the folder.
struct StatusReport {
  QString text;
  int exit_code = 3;
};
StatusReport DescribeStatus(const QString& folder, const StatusReading& reading);
