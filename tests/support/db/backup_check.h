#pragma once
// Checking a backup the way an office would: restored by Firebird's own restore program (gbak -c)
// into a new database file, then compared row by row with the original.

#include <QByteArray>
#include <QString>

namespace db {
class Database;
}

struct CallRowsDigest {
  int count = 0;
  QByteArray checksum;  // SHA-256 over every column of every call row, in OID order
  bool operator==(const CallRowsDigest&) const = default;
};

// The digest of the VESPERMALLOW table on an open connection.
CallRowsDigest DigestCallRows(db::Database& database);

// Restores `backup` into the new file `target` with gbak (embedded engine); false with gbak's own
// output in *output when it fails.
bool RestoreWithGbak(const QString& backup, const QString& target, QString* output = nullptr);
