#pragma once
// The application's general error handler: failures that no window catches (a settings file that
// cannot be written) end here. The program installs a handler that shows a message box; the
// default writes to standard error so tools and tests without windows still say what happened.

#include <QString>

#include <functional>

using AppErrorHandler = std::function<void(const QString& message)>;

// Installs a handler and returns the previous one.
AppErrorHandler SetAppErrorHandler(AppErrorHandler handler);
void ReportAppError(const QString& message);
