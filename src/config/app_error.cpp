/*
 * Keeps one process-wide error handler behind a mutex; a report copies the handler under the lock,
 * calls it outside the lock, and falls back to standard error when none is set.
 */
#include "config/app_error.h"

#include <cstdio>
#include <mutex>

namespace {
std::mutex g_mutex;
AppErrorHandler g_handler;
}  // namespace

AppErrorHandler SetAppErrorHandler(AppErrorHandler handler) {
  std::lock_guard lock(g_mutex);
  std::swap(g_handler, handler);
  return handler;
}

void ReportAppError(const QString& message) {
  AppErrorHandler handler;
  {
    std::lock_guard lock(g_mutex);
    handler = g_handler;
  }
  if (handler) {
    handler(message);
  } else {
    std::fprintf(stderr, "vespermallow: %s\n", message.toLocal8Bit().constData());
  }
}
