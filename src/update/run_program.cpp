/*
 * Resolves a program name to an executable path and starts it without a shell. It runs either
 * detached or, when asked to wait, as a child that shares this process's input and output until it
 * ends.
 */
#include "update/run_program.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

QString FindProgram(const QString& file) {
  if (file.isEmpty()) return {};
  const QFileInfo info(QDir::current(), file);
  if (info.isFile() && info.isExecutable()) return info.absoluteFilePath();
  if (file.contains(QLatin1Char('/'))) return {};
  return QStandardPaths::findExecutable(file);
}

qint64 RunProgram(const QString& file, const std::optional<QString>& parameters, bool wait) {
  const QString program = FindProgram(file);
  if (program.isEmpty()) return 0;
  QStringList arguments;
  if (parameters) arguments << *parameters;

  if (!wait) {
    qint64 pid = 0;
    return QProcess::startDetached(program, arguments, QDir::currentPath(), &pid) ? pid : 0;
  }
  QProcess process;
  process.setProcessChannelMode(QProcess::ForwardedChannels);
  process.setInputChannelMode(QProcess::ForwardedInputChannel);
  process.start(program, arguments);
  // A wait of -1 has no time limit. The pid is read right after the start because it is returned
  // once the process has ended.
  if (!process.waitForStarted(-1)) return 0;
  const qint64 pid = process.processId();
  process.waitForFinished(-1);
  return pid;
}
