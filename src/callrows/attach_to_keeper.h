#pragma once
// Keeps the call-row writer with the data module's connection, the same way in both programs: the
// writer's own connection is tried again with the keeper's pauses, the rows kept while the
// database was away are written as soon as the keeper has it back, and when the data module opens
// another database (its location was changed) the rows follow it (QueuedCallRows::databaseChanged).
// Call it before rows.Start().
//
//   QueuedCallRows rows(dm.fdbTel, ApplicationFolder() + "Journal");
//   AttachToKeeper(rows, dm.keeper(), dm.fdbTel);
//   rows.Start();

class ConnectionKeeper;
class QueuedCallRows;

namespace db {
class Database;
}

// `connection` is the data module's: the writer copies its settings whenever the keeper opens it.
void AttachToKeeper(QueuedCallRows& rows, ConnectionKeeper& keeper, const db::Database& connection);
