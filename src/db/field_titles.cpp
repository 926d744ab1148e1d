/*
 * Reads and writes the ten titles kept in table FTITLE (columns FTITLE1..FTITLE10) to and from
 * AppSettings::field_titles. It also maps the grid columns BIGO1..BIGO3 to the first three titles.
 * Loading and saving each return early on a closed connection and swallow db::DbError.
 */
#include "db/field_titles.h"

#include "db/database.h"
#include "db/dataset.h"
#include "db/query.h"

#include <cstdio>

void LoadFieldTitles(db::Database& database, AppSettings& settings) {
  if (!database.Connected()) return;
  try {
    db::DataSet ds(database);
    ds.SetSelectSQL("SELECT * FROM FTITLE ");
    ds.Open();
    ds.First();
    // Index i holds column FTITLE<i+1>, so field_titles[0] comes from FTITLE1 and field_titles[9]
    // from FTITLE10. An empty table sets every title to "".
    for (int i = 0; i < 10; ++i) {
      const std::string name = "FTITLE" + std::to_string(i + 1);
      settings.field_titles[static_cast<std::size_t>(i)] = ds.IsEmpty() ? std::string() : ds.FieldByName(name).AsString();
    }
    ds.Close();
  } catch (const db::DbError&) {
    // A database without the table keeps the titles as they were.
  }
}

void SaveFieldTitles(db::Database& database, AppSettings settings, const FieldTitles* written_before) {
  if (!database.Connected()) return;
  std::string sets;
  db::Query query(database);
  for (std::size_t i = 0; i < settings.field_titles.size(); ++i) {
    // Only changed titles go into the UPDATE. For example, if only indexes 2 and 4 differ, the
    // statement is "UPDATE FTITLE SET FTITLE3 = :FTITLE3, FTITLE5 = :FTITLE5". Each parameter is
    // named after its column.
    if (written_before && (*written_before)[i] == settings.field_titles[i]) continue;
    const std::string column = "FTITLE" + std::to_string(i + 1);
    sets += (sets.empty() ? "" : ", ") + column + " = :" + column;
    query.SetParam(column, db::Value(settings.field_titles[i].str()));
  }
  // When nothing differs, no statement is prepared or run.
  if (sets.empty()) return;
  try {
    // The UPDATE has no WHERE, so it rewrites every row of FTITLE.
    query.SetSQL("UPDATE FTITLE SET " + sets);
    query.Exec();
  } catch (const db::DbError&) {
    // Swallowed: the titles simply stay as the database had them.
  }
}

std::optional<QString> FieldTitleForColumn(const QString& field_name, const QString& design_title,
                                           const AppSettings& settings) {
  if (field_name.isEmpty() || design_title.isEmpty()) return std::nullopt;
  // Positions 0..2 of this array give the title index, so BIGO2 takes field_titles[1].
  static const QString names[3] = {QStringLiteral("BIGO1"), QStringLiteral("BIGO2"), QStringLiteral("BIGO3")};
  for (int i = 0; i < 3; ++i)
    if (field_name == names[i]) return settings.field_titles[static_cast<std::size_t>(i)].text();
  return std::nullopt;
}
