/*
 * Picks a spreadsheet program to open an exported file and starts it. SpreadsheetCall tries fixed
 * names in order through the lookup it is given, so it can run with any lookup. OpenInSpreadsheet
 * uses a PATH search, starts the program detached, and otherwise hands the file to the desktop.
 */
#include "export/spreadsheet_launcher.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

std::optional<ProgramCall> SpreadsheetCall(const QString& path,
                                           const std::function<QString(const QString&)>& find_executable) {
  // LibreOffice under its several names (the --calc switch makes it open an HTML table as a
  // sheet), then Gnumeric.
  struct Candidate {
    const char* name;
    bool calc_switch;
  };
  // Order decides: the first name the lookup finds wins, and only libreoffice and soffice get
  // --calc.
  static const Candidate kCandidates[] = {
      {"localc", false}, {"libreoffice", true}, {"soffice", true}, {"gnumeric", false}};
  for (const Candidate& c : kCandidates) {
    const QString program = find_executable(QString::fromLatin1(c.name));
    if (program.isEmpty()) continue;
    // The path is a single argument, so spaces or shell characters in it are never split or
    // interpreted.
    ProgramCall call{program, {}};
    if (c.calc_switch) call.arguments << QStringLiteral("--calc");
    call.arguments << path;
    return call;
  }
  return std::nullopt;
}

void OpenInSpreadsheet(const QString& path) {
  const auto call = SpreadsheetCall(path, [](const QString& name) { return QStandardPaths::findExecutable(name); });
  // The desktop is also used when a program was found but could not be started.
  if (call && QProcess::startDetached(call->program, call->arguments)) return;
  QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
