#include "db/field_titles.h"

#include "db/data_module.h"
#include "db/dataset.h"
#include "db/query.h"

#include <cstdio>

void LoadFieldTitles(AppSettings& settings) {
  if (!HasDm() || !Dm().ConnectDatabase()) return;
  try {
    db::DataSet ds(Dm().fdbTel);
    ds.SetSelectSQL("SELECT * FROM FTITLE ");
    ds.Open();
    ds.First();
    for (int i = 0; i < 10; ++i) {
      const std::string name = "FTITLE" + std::to_string(i + 1);
      settings.field_titles[static_cast<std::size_t>(i)] = ds.IsEmpty() ? std::string() : ds.FieldByName(name).AsString();
    }
    ds.Close();
  } catch (const db::DbError&) {
    // A database without the table keeps the titles as they were.
  }
}

void SaveFieldTitles(AppSettings settings) {
  if (!HasDm() || !Dm().ConnectDatabase()) return;
  try {
    db::Query query(Dm().fdbTel, Dm().ftrTel_update);
    query.SetSQL(
        "UPDATE FTITLE SET FTITLE1 = :FTITLE1, FTITLE2 = :FTITLE2, FTITLE3 = :FTITLE3, FTITLE4 = :FTITLE4, "
        "FTITLE5 = :FTITLE5, FTITLE6 = :FTITLE6, FTITLE7 = :FTITLE7, FTITLE8 = :FTITLE8, FTITLE9 = :FTITLE9, "
        "FTITLE10 = :FTITLE10");
    for (int i = 0; i < 10; ++i)
      query.SetParam("FTITLE" + std::to_string(i + 1), db::Value(settings.field_titles[static_cast<std::size_t>(i)].str()));
    query.Exec();
  } catch (const db::DbError&) {
    // Swallowed: the titles simply stay as the database had them.
  }
}

std::optional<QString> FieldTitleForColumn(const QString& field_name, const QString& design_title,
                                           const AppSettings& settings) {
  if (field_name.isEmpty() || design_title.isEmpty()) return std::nullopt;
  static const QString names[3] = {QStringLiteral("BIGO1"), QStringLiteral("BIGO2"), QStringLiteral("BIGO3")};
  for (int i = 0; i < 3; ++i)
    if (field_name == names[i]) return settings.field_titles[static_cast<std::size_t>(i)].text();
  return std::nullopt;
}
