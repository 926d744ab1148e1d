#pragma once
// The user's XDG autostart entry for the program ($XDG_CONFIG_HOME/autostart/vespermallow.desktop,
// ~/.config when unset): the desktop starts the program at login while the entry is there. It is
// kept in step with the office profile's is_autostart.

#include <QString>
#include <QStringList>

namespace autostart {

QString EntryPath();

// The command line of the entry: the program by its own path, with VESPERMALLOW_HOME when the
// program runs with one (an installed program in /usr/bin is named by its name alone).
QStringList ProgramCommand(const QString& program_path, const QString& app_home);

// A desktop entry's Exec value for an argument list (the entry's own quoting rules).
QString ExecLine(const QStringList& command);

// Writes the entry (enabled) or removes it (disabled). False when the file could not be written
// or removed; `error` then says why, in Korean.
bool Sync(bool enabled, const QStringList& command, QString* error = nullptr);

}  // namespace autostart
