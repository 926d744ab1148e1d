#pragma once
// The ten user-chosen field titles of AppSettings live in the single row of table FTITLE.
// TDm::LoadSettings / SaveSettings call these right after the INI half, once they have connected;
// call them directly only when the INI half is handled elsewhere. Both do nothing (quietly) on a
// connection that is not open; an error while saving is swallowed.

#include "config/app_settings.h"

#include <QString>

#include <optional>

namespace db {
class Database;
}

void LoadFieldTitles(db::Database& database, AppSettings& settings);  // first row; a table without rows gives ""
using FieldTitles = decltype(AppSettings::field_titles);
// Every row of FTITLE; with `written_before`, only the titles that differ from it (none: no write).
void SaveFieldTitles(db::Database& database, AppSettings settings, const FieldTitles* written_before = nullptr);

// The title rule of ApplyFieldTitles for one grid column: the columns bound to BIGO1..BIGO3 (exact
// name) whose design title is not empty take field_titles 1..3; nullopt leaves the title alone.
std::optional<QString> FieldTitleForColumn(const QString& field_name, const QString& design_title,
                                           const AppSettings& settings);
