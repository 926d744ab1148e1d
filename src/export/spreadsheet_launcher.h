#pragma once
// Opens an exported file in a spreadsheet program. The HTML table is a text/html file that the
// desktop would give to a web browser, so a spreadsheet program found on the machine is started
// on it directly (an argument list, never a shell); without one the desktop's own choice is used.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

struct ProgramCall {
  QString program;
  QStringList arguments;
};

// The spreadsheet program to start on `path`, from the programs `find_executable` knows
// (a name to its full path, "" when absent); nullopt when there is none.
std::optional<ProgramCall> SpreadsheetCall(const QString& path,
                                           const std::function<QString(const QString&)>& find_executable);

// Starts the spreadsheet program on `path`, or hands the file to the desktop.
void OpenInSpreadsheet(const QString& path);
