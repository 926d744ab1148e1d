#pragma once
// A call table of `rows` made-up calls, made by the server itself: one call a second from
// 2020-01-01, every one inside the history's widest search range.

#include "db/database.h"

#include <string>

// The timestamp variable X of an EXECUTE BLOCK as the call table's "yyyy-mm-dd hh:nn:ss" (a
// dialect-1 date casts to text in another form, so the stamp is assembled from its parts).
inline constexpr const char* kStampOfX =
    "EXTRACT(YEAR FROM X) || '-' || LPAD(EXTRACT(MONTH FROM X), 2, '0') || '-' || LPAD(EXTRACT(DAY FROM X), 2, '0') "
    "|| ' ' || LPAD(EXTRACT(HOUR FROM X), 2, '0') || ':' || LPAD(EXTRACT(MINUTE FROM X), 2, '0') || ':' || "
    "LPAD(CAST(EXTRACT(SECOND FROM X) AS INTEGER), 2, '0')";

inline void FillCalls(const std::string& path, int rows) {
  db::Database fdb;
  fdb.SetDatabaseName(path);
  fdb.Open();
  // One row per second from 2020-01-01, made by the server itself.
  const std::string stamp = kStampOfX;
  fdb.ExecuteImmediate(
      "EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE X TIMESTAMP; DECLARE S VARCHAR(30); DECLARE E VARCHAR(30); "
      "BEGIN WHILE (I < " + std::to_string(rows) + ") DO BEGIN "
      "X = DATEADD(I SECOND TO TIMESTAMP '2020-01-01 00:00:00'); S = " + stamp + "; "
      "X = DATEADD(65 + MOD(I, 3600) SECOND TO X); E = " + stamp + "; "
      "INSERT INTO VESPERMALLOW (OID, INOUT, STATE, TELNO, STIME, ETIME, TIMES, RECFILE, RECFILESIZE, NAME, OFFICE, "
      "GROUP1, BIGO1, BIGO2, BIGO3) VALUES ('200101:000000:' || LPAD(CAST(MOD(:I, 1000000) AS VARCHAR(8)), 6, '0'), "
      "IIF(MOD(:I, 3) = 0, 'OUT', 'IN'), 'DONE', '010)' || LPAD(CAST(MOD(:I, 10000) AS VARCHAR(8)), 4, '0') || '-5678', "
      "SUBSTRING(:S FROM 1 FOR 19), SUBSTRING(:E FROM 1 FOR 19), '', 'rec' || CAST(:I AS VARCHAR(12)) || '.wav', "
      "MOD(:I, 100000) * 13, 'caller ' || CAST(MOD(:I, 5000) AS VARCHAR(8)), "
      "'office ' || CAST(MOD(:I, 300) AS VARCHAR(8)), 'group', 'free one', '', 'free three'); I = I + 1; END END");
  fdb.Close();
}
