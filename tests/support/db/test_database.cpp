/*
 * Builds each test's database by running the setup program on a fresh temporary application
 * folder, then opens it through the embedded engine by its file path. The constructor stores
 * success in ok_, or the setup's exit status and output in error_.
 */
#include "support/db/test_database.h"

#include "db/connection_string.h"

#include <QFile>
#include <QProcess>

QString TestDatabase::SetupProgram() { return QStringLiteral(VM_SETUP_PROGRAM); }

int TestDatabase::RunSetup(const QString& folder, QString* output) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(SetupProgram(), {folder});
  // A setup still running after 60 s is killed and reaped, so no child outlives the test, and is
  // reported as -1.
  if (!process.waitForFinished(60000)) {
    process.kill();
    process.waitForFinished();
    if (output) *output = QStringLiteral("setup did not finish: ") + process.errorString();
    return -1;
  }
  if (output) *output = QString::fromLocal8Bit(process.readAll());
  return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

TestDatabase::TestDatabase() {
  QString output;
  const int status = RunSetup(folder_.path(), &output);
  // A zero exit alone is not enough: the database file must also exist under "Database/".
  ok_ = status == 0 && QFile::exists(DatabasePath());
  if (!ok_) error_ = QStringLiteral("vespermallow-setup exit %1: %2").arg(status).arg(output);
}

QString TestDatabase::DatabasePath() const {
  return folder_.File(QStringLiteral("Database/") + QString::fromLatin1(kDatabaseFileName));
}

void TestDatabase::Attach(db::Database& database) const {
  database.SetDatabaseName(QFile::encodeName(DatabasePath()).toStdString());
  database.Open();
}
