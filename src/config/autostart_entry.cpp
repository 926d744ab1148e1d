#include "config/autostart_entry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace autostart {
namespace {

QString ConfigHome() {
  const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is not valid for the XDG base directories and is ignored.
  if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg)) return xdg;
  return QDir::homePath() + QStringLiteral("/.config");
}

QString QuoteArgument(const QString& arg) {
  static const QString kReserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`=%");
  bool plain = !arg.isEmpty();
  for (QChar c : arg)
    if (kReserved.contains(c)) plain = false;
  if (plain) return arg;
  QString quoted = QStringLiteral("\"");
  for (QChar c : arg) {
    if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
      quoted += QLatin1Char('\\');
    quoted += c;
  }
  quoted += QLatin1Char('"');
  // The entry's own escape level: a backslash is written twice, a field code "%" as "%%".
  quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
  quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
  return quoted;
}

}  // namespace

QString EntryPath() { return ConfigHome() + QStringLiteral("/autostart/vespermallow.desktop"); }

QStringList ProgramCommand(const QString& program_path, const QString& app_home) {
  QStringList command;
  if (!app_home.isEmpty()) command << QStringLiteral("env") << QStringLiteral("VESPERMALLOW_HOME=") + app_home;
  const QFileInfo program(program_path);
  // On the PATH as installed: the entry stays right when the package moves the file.
  if (program.absolutePath() == QStringLiteral("/usr/bin"))
    command << program.fileName();
  else
    command << program.absoluteFilePath();
  return command;
}

QString ExecLine(const QStringList& command) {
  QStringList parts;
  for (const QString& arg : command) parts << QuoteArgument(arg);
  return parts.join(QLatin1Char(' '));
}

bool Sync(bool enabled, const QStringList& command, QString* error) {
  const QString path = EntryPath();
  if (!enabled) {
    if (!QFileInfo::exists(path) || QFile::remove(path)) return true;
    if (error) *error = QStringLiteral("자동 실행 항목을 지울 수 없습니다: %1").arg(path);
    return false;
  }
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
    if (error) *error = QStringLiteral("자동 실행 폴더를 만들 수 없습니다: %1").arg(QFileInfo(path).absolutePath());
    return false;
  }
  QString text = QStringLiteral(
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=Vespermallow\n"
      "Name[ko]=베스퍼멜로우 통화 녹음기\n"
      "Comment=Records the office's telephone calls\n"
      "Comment[ko]=사무실 전화 통화를 녹음합니다\n"
      "Icon=vespermallow\n"
      "Exec=%1\n"
      "Terminal=false\n"
      "X-GNOME-Autostart-enabled=true\n").arg(ExecLine(command));
  // Checked at every start: an entry that is already right is left alone (no write and flush to
  // disk while the window is coming up).
  const QByteArray bytes = text.toUtf8();
  if (QFile existing(path); existing.open(QIODevice::ReadOnly) && existing.size() == bytes.size() && existing.readAll() == bytes)
    return true;
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) < 0 || !file.commit()) {
    if (error) *error = QStringLiteral("자동 실행 항목을 쓸 수 없습니다: %1").arg(path);
    return false;
  }
  return true;
}

}  // namespace autostart
