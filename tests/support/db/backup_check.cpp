/*
 * Checks restored backups: one function condenses every call row into a count and a SHA-256 hash,
 * and the other runs gbak to restore a backup file into a new database.
 */
#include "support/db/backup_check.h"

#include "db/database.h"
#include "db/dataset.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QTemporaryDir>

CallRowsDigest DigestCallRows(db::Database& database) {
  db::DataSet ds(database);
  ds.SetSelectSQL("SELECT * FROM VESPERMALLOW ORDER BY OID, STIME, RECFILE");
  ds.Open();
  CallRowsDigest digest;
  QCryptographicHash hash(QCryptographicHash::Sha256);
  // After each field comes byte 0x1f, and after each row byte 0x1e, so ("ab","c") and ("a","bc")
  // hash differently. The fixed ORDER BY makes equal tables give equal digests.
  for (ds.First(); !ds.Eof(); ds.Next()) {
    ++digest.count;
    for (int i = 0; i < ds.FieldCount(); ++i) {
      const std::string text = ds.FieldAt(i).AsString();
      hash.addData(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
      hash.addData(QByteArrayView("\x1f", 1));
    }
    hash.addData(QByteArrayView("\x1e", 1));
  }
  ds.Close();
  digest.checksum = hash.result();
  return digest;
}

bool RestoreWithGbak(const QString& backup, const QString& target, QString* output) {
  QTemporaryDir lock;
  QProcess gbak;
  auto env = QProcessEnvironment::systemEnvironment();
  // A fresh lock folder keeps the restore's embedded engine apart from other Firebird engines on
  // the machine. Removing ISC_USER and ISC_PASSWORD ensures only the user given on the command
  // line is used.
  env.insert(QStringLiteral("FIREBIRD_LOCK"), lock.path());
  env.remove(QStringLiteral("ISC_USER"));
  env.remove(QStringLiteral("ISC_PASSWORD"));
  gbak.setProcessEnvironment(env);
  gbak.setProcessChannelMode(QProcess::MergedChannels);
  gbak.start(QStringLiteral("gbak"), {QStringLiteral("-c"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), backup, target});
  const bool finished = gbak.waitForFinished(120000);
  if (output) *output = QString::fromLocal8Bit(gbak.readAll());
  return finished && gbak.exitStatus() == QProcess::NormalExit && gbak.exitCode() == 0;
}
