#pragma once
// Starting companion programs (the document viewer, the updater) without a shell: the program and
// each argument go to the new process as they are, so no text in them can change what runs.

#include <QString>
#include <QtGlobal>

#include <optional>

// Starts `file` with `parameters` as its single argument (none when not given). A relative name is
// looked up in the current directory, then, when it has no folder part, on PATH. Names keep their
// Windows form ("Pagelet.exe"): a program that does not exist as an executable file is not
// started. The new process inherits the current directory.
// With `wait`, returns only after the started program has ended.
// Returns the process id, or 0 when nothing was started.
qint64 RunProgram(const QString& file, const std::optional<QString>& parameters = std::nullopt, bool wait = false);

// The program `file` names, as an absolute path, or empty when there is no such executable file.
QString FindProgram(const QString& file);
