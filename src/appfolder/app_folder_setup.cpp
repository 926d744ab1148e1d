/*
 * Makes the System, Database and DataVoice subfolders of an application folder. Then, only when
 * neither a file nor a link sits at the database path, it creates a Firebird database there and
 * runs the built-in schema through it one statement at a time. Each way out fills a SetupOutcome:
 * Failed (the default) with a reason, DatabaseKept when a file was already there, or Created. A
 * schema error closes and deletes the file just made, so a later run does not find a half-made
 * database and keep it.
 */
#include "appfolder/app_folder_setup.h"

#include "db/connection_string.h"
#include "db/database.h"
#include "db/sql_params.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

extern const char kSchemaSql[];

const char* BuiltInSchema() { return kSchemaSql; }

SetupOutcome SetUpApplicationFolder(const QString& folder) {
  SetupOutcome out;
  QDir root(folder);
  for (const char* sub : {"System", "Database", "DataVoice"}) {
    if (!root.mkpath(QString::fromLatin1(sub))) {
      out.message = QStringLiteral("폴더를 만들 수 없습니다: %1").arg(root.filePath(QString::fromLatin1(sub)));
      return out;
    }
  }
  const QString path = QDir(root.filePath(QStringLiteral("Database"))).absoluteFilePath(QString::fromLatin1(kDatabaseFileName));
  out.database_path = path;
  // A dangling link counts too: exists() follows it and reports false, while isSymLink() still
  // sees it, so nothing is created through it.
  if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
    out.result = SetupResult::DatabaseKept;
    out.message = QStringLiteral("데이터베이스가 이미 있어 그대로 둡니다 (덮어쓰지 않았습니다): %1").arg(path);
    return out;
  }
  db::Database database;
  database.SetDatabaseName(QFile::encodeName(path).toStdString());
  database.SetDialect(1);
  database.SetCharacterSet("NONE");
  try {
    database.Create();
  } catch (const db::DbError& e) {
    // Firebird itself refuses an existing file; anything else is a real failure.
    out.message = QStringLiteral("데이터베이스를 만들 수 없습니다: %1\n%2").arg(path, QString::fromLocal8Bit(e.what()));
    return out;
  }
  // The statements run in the order the script gives them; the first one that throws stops the
  // rest.
  try {
    for (const std::string& statement : db::SplitSqlScript(kSchemaSql)) database.ExecuteImmediate(statement);
  } catch (const db::DbError& e) {
    database.Close();
    QFile::remove(path);  // our own half-made file, never an older one
    out.message = QStringLiteral("데이터베이스 구조를 만들 수 없습니다: %1\n%2").arg(path, QString::fromLocal8Bit(e.what()));
    return out;
  }
  database.Close();
  out.result = SetupResult::Created;
  out.message = QStringLiteral("새 데이터베이스를 만들었습니다: %1").arg(path);
  return out;
}
