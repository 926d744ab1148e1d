// db_search_bench [--rows=N] [google benchmark flags]
// Makes a database with a call table of N rows (default 1,000,000) in a temporary folder, then
// times, for the history search (all columns, a date range, newest first):
//   - open the search and fetch its first 100 rows,
//   - walk every row of it, reading every column,
// once through our data layer (attach + open + fetch + close) and once through isql-fb running
// the same query text with the same values (a whole isql-fb run, output thrown away).
// Prints the ratios ours / isql-fb at the end; below 1 means we are faster.

#include "appfolder/app_folder_setup.h"
#include "db/dataset.h"
#include "db/table_statements.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace {

int g_rows = 1000000;
// Set by MakeDatabase. Every run, ours and isql-fb's, attaches to this file again.
std::string g_path;
// Equals the time of row 0, so the >= bound includes the first row.
const char* kFrom = "2020-01-01 00:00:00";
const char* kTo = "2099-12-31 23:59:59";

// The parameter form (:SFROM, :STO) is bound by RunOurs. The literal form puts the same bounds in
// as quoted text, because an isql-fb script is given no parameter values.
std::string SearchCondition(bool literal) {
  if (!literal) return "WHERE STIME >= :SFROM AND STIME <= :STO";
  return std::string("WHERE STIME >= '") + kFrom + "' AND STIME <= '" + kTo + "'";
}

// The select text comes from CallTableStatements, the same one RunOurs passes to
// ApplyTableStatements, so both sides ask for the same columns, range and order.
std::string SearchText(bool literal) {
  return CallTableStatements().select + "\n" + SearchCondition(literal) + "\nORDER BY STIME DESC";
}

// ru_maxrss is the process's peak resident size, in kilobytes on Linux. It never drops, so a
// difference between two readings shows only growth past the earlier peak, and 0 if the work stays
// under it.
long PeakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Returns false with the setup message when the folder is not newly created. main catches any
// db::DbError that escapes from here.
bool MakeDatabase(QTemporaryDir& dir) {
  const SetupOutcome outcome = SetUpApplicationFolder(dir.path());
  if (outcome.result != SetupResult::Created) {
    std::fprintf(stderr, "%s\n", outcome.message.toLocal8Bit().constData());
    return false;
  }
  g_path = outcome.database_path.toStdString();
  db::Database fdb;
  fdb.SetDatabaseName(g_path);
  fdb.Open();
  // Rows made by the server itself; times one second apart, names and numbers varying.
  fdb.ExecuteImmediate(
      "EXECUTE BLOCK AS "
      "DECLARE I INTEGER = 0; DECLARE T TIMESTAMP; DECLARE X TIMESTAMP; DECLARE S1 VARCHAR(30); DECLARE S2 VARCHAR(30); "
      "DECLARE A VARCHAR(8); DECLARE B VARCHAR(8); "
      "BEGIN T = '2020-01-01 00:00:00'; "
      "WHILE (I < " + std::to_string(g_rows) + ") DO BEGIN "
      "X = DATEADD(I SECOND TO T); S1 = EXTRACT(YEAR FROM X) || '-' || LPAD(EXTRACT(MONTH FROM X), 2, '0') || '-' || LPAD(EXTRACT(DAY FROM X), 2, '0') || ' ' || LPAD(EXTRACT(HOUR FROM X), 2, '0') || ':' || LPAD(EXTRACT(MINUTE FROM X), 2, '0') || ':' || LPAD(CAST(EXTRACT(SECOND FROM X) AS INTEGER), 2, '0'); "
      "X = DATEADD(I + 60 SECOND TO T); S2 = EXTRACT(YEAR FROM X) || '-' || LPAD(EXTRACT(MONTH FROM X), 2, '0') || '-' || LPAD(EXTRACT(DAY FROM X), 2, '0') || ' ' || LPAD(EXTRACT(HOUR FROM X), 2, '0') || ':' || LPAD(EXTRACT(MINUTE FROM X), 2, '0') || ':' || LPAD(CAST(EXTRACT(SECOND FROM X) AS INTEGER), 2, '0'); "
      "A = CAST(CAST(1000 + MOD(I, 9000) AS INTEGER) AS VARCHAR(8)); "
      "B = CAST(CAST(1000 + MOD(I * 7, 9000) AS INTEGER) AS VARCHAR(8)); "
      "INSERT INTO VESPERMALLOW (OID, INOUT, STATE, TELNO, STIME, ETIME, TIMES, RECFILE, RECFILESIZE, NAME, OFFICE, "
      "GROUP1, BIGO1, BIGO2, BIGO3) VALUES ("
      "'200101:000000:' || LPAD(CAST(MOD(:I, 1000000) AS VARCHAR(8)), 6, '0'), 'IN', 'DONE', '02)' || :A || '-' || :B, "
      "SUBSTRING(:S1 FROM 1 FOR 19), SUBSTRING(:S2 FROM 1 FOR 19), '', "
      "'rec' || CAST(:I AS VARCHAR(12)) || '.wav', CAST(MOD(:I, 100000) * 13 AS INTEGER), "
      "'caller ' || CAST(MOD(:I, 5000) AS VARCHAR(8)), 'office ' || CAST(MOD(:I, 300) AS VARCHAR(8)), "
      "'group ' || CAST(MOD(:I, 7) AS VARCHAR(8)), 'free one', '', 'free three'); "
      "I = I + 1; END END");
  // Closed so that each timed run starts with its own attach, and so this connection does not hold
  // the file while isql-fb attaches.
  fdb.Close();
  return true;
}

// Converting every column to a string makes each value be read, and the summed length gives the
// loop a result to hand to DoNotOptimize.
void ReadAllColumns(db::DataSet& ds, std::size_t& bytes) {
  for (int i = 0; i < ds.FieldCount(); ++i) bytes += ds.FieldAt(i).AsString().size();
}

// Ours: attach, open the search, fetch `limit` rows (0: all), close, detach.
void RunOurs(int limit, std::size_t& rows, std::size_t& bytes) {
  db::Database fdb;
  fdb.SetDatabaseName(g_path);
  fdb.Open();
  db::DataSet ds(fdb);
  // Unidirectional only for the full walk (limit 0). The 100-row fetch opens the dataset in its
  // default mode.
  ds.SetUniDirectional(limit == 0);
  ApplyTableStatements(ds, CallTableStatements(), SearchCondition(false), "ORDER BY STIME DESC");
  ds.SetParam("SFROM", std::string(kFrom));
  ds.SetParam("STO", std::string(kTo));
  ds.Open();
  // rows comes in at 0 from the caller, so a limit of 100 reads 100 rows and leaves rows at 100.
  // Eof ends the loop earlier on a smaller table.
  for (; !ds.Eof() && (limit == 0 || static_cast<int>(rows) < limit); ds.Next()) {
    ReadAllColumns(ds, bytes);
    ++rows;
  }
  ds.Close();
  fdb.Close();
}

// An empty query runs the literal history search; any other text replaces it, as the start-only
// benchmark does. A positive limit adds SET ROWCOUNT, the counterpart of RunOurs' limit. Output
// goes to the null device.
void RunIsql(int limit, const std::string& query = {}) {
  QProcess isql;
  isql.setStandardOutputFile(QProcess::nullDevice());
  isql.start("isql-fb", {"-q", QString::fromStdString(g_path)});
  isql.waitForStarted();
  std::string script = "SET HEADING OFF;\n";
  if (limit > 0) script += "SET ROWCOUNT " + std::to_string(limit) + ";\n";
  script += (query.empty() ? SearchText(true) : query) + ";\nQUIT;\n";
  isql.write(script.c_str());
  isql.closeWriteChannel();
  // Waits with no timeout. A non-zero exit is only reported, and the iteration still counts in the
  // timing.
  isql.waitForFinished(-1);
  if (isql.exitCode() != 0) std::fprintf(stderr, "isql-fb: %s\n", isql.readAllStandardError().constData());
}

void BM_SearchFirst100_Ours(benchmark::State& state) {
  for (auto _ : state) {
    std::size_t rows = 0, bytes = 0;
    RunOurs(100, rows, bytes);
    // A table made with fewer than 100 rows marks the benchmark as errored instead of timing a
    // shorter fetch.
    if (rows != 100) state.SkipWithError("fewer than 100 rows");
    benchmark::DoNotOptimize(bytes);
  }
}

void BM_SearchFirst100_Isql(benchmark::State& state) {
  for (auto _ : state) RunIsql(100);
}

// Peak RSS is read once before all iterations and once after, so the counter shows how far the
// walks together raised the peak, not a per-iteration figure.
void BM_SearchWalkAll_Ours(benchmark::State& state) {
  const long before = PeakRssKb();
  for (auto _ : state) {
    std::size_t rows = 0, bytes = 0;
    RunOurs(0, rows, bytes);
    // Every made row lies within kFrom..kTo, so a different count means the walk lost or repeated
    // rows.
    if (static_cast<int>(rows) != g_rows) state.SkipWithError("row count differs");
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["peak_rss_growth_MB"] = static_cast<double>(PeakRssKb() - before) / 1024.0;
}

void BM_SearchWalkAll_Isql(benchmark::State& state) {
  for (auto _ : state) RunIsql(0);
}

// isql-fb's own start and attach, to read the other figures against.
void BM_IsqlStartOnly(benchmark::State& state) {
  for (auto _ : state) RunIsql(0, "SELECT 1 FROM RDB$DATABASE");
}

// Our own attach and detach, the counterpart of isql-fb's start.
void BM_AttachOnly_Ours(benchmark::State& state) {
  for (auto _ : state) {
    db::Database fdb;
    fdb.SetDatabaseName(g_path);
    fdb.Open();
    fdb.Close();
  }
}

// Real time is measured because isql-fb's work happens in a child process that this process's CPU
// time would not include. The walk-all pair gets only 3 iterations because each one reads the
// whole table.
BENCHMARK(BM_AttachOnly_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_IsqlStartOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_SearchFirst100_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_SearchFirst100_Isql)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_SearchWalkAll_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SearchWalkAll_Isql)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Prints the usual tabular console output and also keeps each run's adjusted real time (in
// milliseconds, the unit set above) by name, for PrintRatios after all runs.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) times_[run.benchmark_name()] = run.GetAdjustedRealTime();
  }
  // Example: ours 500 ms, isql-fb 400 ms, start 50 ms, attach 20 ms. The ratio is 1.25. Since 350
  // exceeds 40, the net figure (500-20)/(400-50) = 1.37 is also printed.
  void PrintRatios() const {
    const double start = FindPrefix("BM_IsqlStartOnly");
    const double attach = FindPrefix("BM_AttachOnly_Ours");
    for (const char* name : {"BM_SearchFirst100", "BM_SearchWalkAll"}) {
      auto ours = FindPrefix(std::string(name) + "_Ours");
      auto isql = FindPrefix(std::string(name) + "_Isql");
      if (ours > 0 && isql > 0) {
        std::printf("%s: ours %.1f ms, isql-fb %.1f ms, ratio ours/isql-fb = %.2f", name, ours, isql, ours / isql);
        // The net figure means something only when the work outweighs the start.
        if (start > 0 && attach > 0 && isql - start > 0.1 * isql)
          std::printf("; without our attach (%.1f ms) and isql-fb's start (%.1f ms): %.2f", attach, start,
                      (ours - attach) / (isql - start));
        std::printf("\n");
      }
    }
  }

 private:
  // Run names carry suffixes such as "/iterations:10/real_time", so a prefix match is used.
  // Returns 0 when no run matches, which PrintRatios treats as missing.
  double FindPrefix(const std::string& prefix) const {
    for (const auto& [key, value] : times_)
      if (key.rfind(prefix, 0) == 0) return value;
    return 0;
  }
  std::map<std::string, double> times_;
};

}  // namespace

// g_rows must be set before MakeDatabase, which builds the one table that all benchmarks share.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--rows=", 7) == 0) g_rows = std::atoi(argv[i] + 7);
  benchmark::Initialize(&argc, argv);
  QTemporaryDir dir;
  std::printf("making a call table of %d rows...\n", g_rows);
  // Flushed so that the message appears before the long fill starts.
  std::fflush(stdout);
  try {
    if (!MakeDatabase(dir)) return 1;
  } catch (const db::DbError& e) {
    std::fprintf(stderr, "cannot make the call table: %s\n", e.what());
    return 1;  // the temporary folder goes with `dir`
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
