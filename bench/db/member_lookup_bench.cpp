// member_lookup_bench [--members=N] [google benchmark flags]
// Makes a database with N customers (default 100,000) in a temporary folder, their numbers stored
// the ways desks have typed them ("  02)123-4567", "010-1234-5678", "031 777 8888"), and times
// the lookup of a caller's customer by the number read from the line, in the formats it arrives in:
// a number that is there, and one that is not.

#include "appfolder/app_folder_setup.h"
#include "db/database.h"
#include "db/member_find.h"
#include "db/schema_upgrade.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

int g_members = 100000;
std::unique_ptr<db::Database> g_db;

bool MakeDatabase(QTemporaryDir& dir) {
  const SetupOutcome outcome = SetUpApplicationFolder(dir.path());
  if (outcome.result != SetupResult::Created) {
    std::fprintf(stderr, "%s\n", outcome.message.toLocal8Bit().constData());
    return false;
  }
  g_db = std::make_unique<db::Database>();
  g_db->SetDatabaseName(outcome.database_path.toStdString());
  g_db->Open();
  // Three stored forms in turn: a Seoul landline laid out with its leading blanks, a mobile typed
  // with dashes, a provincial number typed with blanks.
  g_db->ExecuteImmediate(
      "EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE A VARCHAR(8); DECLARE B VARCHAR(8); DECLARE T VARCHAR(20); "
      "BEGIN WHILE (I < " + std::to_string(g_members) + ") DO BEGIN "
      "A = LPAD(CAST(MOD(I, 9000) + 1000 AS VARCHAR(8)), 4, '0'); "
      "B = LPAD(CAST(MOD(I * 7919, 10000) AS VARCHAR(8)), 4, '0'); "
      "IF (MOD(I, 3) = 0) THEN T = '  02)' || SUBSTRING(A FROM 2 FOR 3) || '-' || B; "
      "ELSE IF (MOD(I, 3) = 1) THEN T = '010-' || A || '-' || B; "
      "ELSE T = '031 ' || SUBSTRING(A FROM 2 FOR 3) || ' ' || B; "
      "INSERT INTO MEMBER (OID, NAME, OFFICE, GROUP1, TELNO) VALUES ("
      "'261201:000000:' || LPAD(CAST(:I AS VARCHAR(8)), 6, '0'), 'customer ' || CAST(:I AS VARCHAR(8)), "
      "'office', 'group', :T); I = I + 1; END END");
  QElapsedTimer index;
  index.start();
  UpgradeSchema(*g_db);  // what the first connection of a program does: the digits' index among it
  std::printf("members=%d upgrade (index made) in %lld ms\n", g_members, static_cast<long long>(index.elapsed()));
  return true;
}

// The customer of member number i, in the form the line gives it.
std::string LineNumber(int i) {
  char a[8], b[8];
  std::snprintf(a, sizeof a, "%04d", i % 9000 + 1000);
  std::snprintf(b, sizeof b, "%04d", (i * 7919) % 10000);
  if (i % 3 == 0) return std::string("  02)") + (a + 1) + "-" + b;
  if (i % 3 == 1) return std::string("010)") + a + "-" + b;
  return std::string("031") + (a + 1) + b;
}

void BM_LookupFound(benchmark::State& state) {
  int i = 0;
  for (auto _ : state) {
    const auto found = FindMemberIn(*g_db, LineNumber(i), {});
    if (!found) state.SkipWithError(("not found: " + LineNumber(i)).c_str());
    i = (i + 7) % g_members;
  }
}
BENCHMARK(BM_LookupFound)->Unit(benchmark::kMillisecond);

void BM_LookupUnknown(benchmark::State& state) {
  int i = 0;
  for (auto _ : state) {
    const std::string number = "070)" + std::to_string(1000 + i % 9000) + "-0000";
    if (FindMemberIn(*g_db, number, {})) state.SkipWithError("an unknown number was found");
    ++i;
  }
}
BENCHMARK(BM_LookupUnknown)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--members=", 10) == 0) g_members = std::atoi(argv[i] + 10);
  benchmark::Initialize(&argc, argv);
  QTemporaryDir dir;
  if (!dir.isValid() || !MakeDatabase(dir)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  g_db.reset();
  return 0;
}
