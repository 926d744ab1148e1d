/*
 * Prints library diagnostics to stderr only when VESPERMALLOW_LIBRARY_MESSAGES is set to something
 * other than empty or "0". Qt's own messages go through the same check, except critical and fatal
 * ones.
 */
#include "config/library_messages.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace library_messages {
namespace {

void QtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  const QByteArray line = text.toLocal8Bit();
  // Critical and fatal messages print whatever the setting, and fatal ones then abort the program.
  if (type == QtCriticalMsg || type == QtFatalMsg) {
    std::fprintf(stderr, "%s\n", line.constData());
    std::fflush(stderr);
    if (type == QtFatalMsg) std::abort();
    return;
  }
  const char* category = context.category && std::strcmp(context.category, "default") != 0 ? context.category : "qt";
  Report(category, line.constData());
}

}  // namespace

bool Shown() {
  // The variable is read once per process, so later changes to it have no effect.
  static const bool shown = [] {
    const char* value = std::getenv("VESPERMALLOW_LIBRARY_MESSAGES");
    return value && *value && std::strcmp(value, "0") != 0;
  }();
  return shown;
}

void Report(const char* source, const char* text) {
  if (!Shown() || !text) return;
  // Trailing line breaks are dropped, so each report is one line with its source in brackets.
  std::size_t length = std::strlen(text);
  while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r')) --length;
  std::fprintf(stderr, "[%s] %.*s\n", source, static_cast<int>(length), text);
}

void InstallQtMessageHandler() { qInstallMessageHandler(QtMessage); }

}  // namespace library_messages
