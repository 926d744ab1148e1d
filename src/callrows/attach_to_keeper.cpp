/*
 * Hands the writer the keeper's reconnect pauses, flushes its journal on each restore, and
 * repoints it at `connection`, captured by reference, whenever the keeper opens.
 */
#include "callrows/attach_to_keeper.h"

#include "callrows/queued_call_rows.h"
#include "db/connection_keeper.h"

void AttachToKeeper(QueuedCallRows& rows, ConnectionKeeper& keeper, const db::Database& connection) {
  rows.SetReconnectPauses(keeper.FirstPauseMs(), keeper.LongestPauseMs());
  QObject::connect(&keeper, &ConnectionKeeper::restored, &rows, &QueuedCallRows::FlushJournal);
  QObject::connect(&keeper, &ConnectionKeeper::opened, &rows, [&rows, &connection] { rows.UseConnection(connection); });
}
