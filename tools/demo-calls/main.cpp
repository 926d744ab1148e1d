// vespermallow-demo-calls DIR COUNT [CUSTOMERS] [--days=N]: adds COUNT made-up calls (newest an hour
// ago, going back a few minutes each) to the database of the application folder DIR, in one
// transaction; with CUSTOMERS, as many customers too. With --days the calls are spread over the
// office hours of the last N days instead, from a few dozen callers who call again, some of them
// missed (for pictures of the statistics).

#include "config/call_states.h"
#include "config/phone_number.h"
#include "config/app_path.h"
#include "config/cp949.h"
#include "config/date_time.h"
#include "db/data_module.h"
#include "db/query.h"
#include "db/record_id.h"

#include <QCoreApplication>
#include <QDateTime>

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Name parts are picked at random, or by caller number in the --days mode; both tables have 10
// entries, which the caller % 10 indexing relies on.
const char* kFamily[] = {"김", "이", "박", "최", "정", "강", "조", "윤", "장", "임"};
const char* kGiven[] = {"민준", "서연", "도윤", "지우", "하준", "서윤", "시우", "하은", "주원", "지민"};
// The empty last entry leaves some calls and customers without an office.
const char* kOffice[] = {"한빛상사", "우리건설", "바다물산", "푸른약국", "새봄학원", "동네치과", ""};
// The first entry is listed three times, so it is drawn three times in five.
const char* kInOut[] = {"수신", "수신", "수신", "발신", "기타"};
const char* kState[] = {"상담완료", "재통화", "견적요청", ""};

// Turns a UTF-8 literal into the CP949 bytes the database columns hold, losing characters CP949
// lacks.
std::string Cp(const char* utf8) { return cp949::FromQStringLossy(QString::fromUtf8(utf8)); }

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::vector<const char*> args;
  long days = 0;
  // --days=N may stand anywhere; every other argument keeps its order, so DIR and COUNT are the
  // first two of the rest.
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--days=", 7) == 0) days = std::strtol(argv[i] + 7, nullptr, 10);
    else args.push_back(argv[i]);
  }
  if (args.size() < 2) {
    std::fprintf(stderr, "사용법: vespermallow-demo-calls 폴더 통화수 [고객수] [--days=일수]\n");
    return 2;
  }
  SetApplicationFolderForProcess(QString::fromLocal8Bit(args[0]));
  const long count = std::strtol(args[1], nullptr, 10);
  const long customers = args.size() > 2 ? std::strtol(args[2], nullptr, 10) : 0;
  TDm dm;
  if (!dm.ConnectDatabase()) {
    std::fprintf(stderr, "데이터베이스를 열 수 없습니다: %s\n", argv[1]);
    return 1;
  }
  // Fixed seed, so the same arguments make the same random choices on every run.
  std::mt19937 random(20261216);
  // Draws an entry by taking the generator's value modulo the table length.
  auto pick = [&](auto& table) { return table[random() % std::size(table)]; };
  try {
    db::Transaction transaction(dm.fdbTel, db::Transaction::Kind::Update);
    transaction.Start();
    db::Query insert(dm.fdbTel, transaction);
    insert.SetAutoCommit(false);
    insert.SetSQL(
        "INSERT INTO VESPERMALLOW (OID, INOUT, STATE, TELNO, STIME, ETIME, TIMES, RECFILE, RECFILESIZE, NAME, "
        "OFFICE, GROUP1, BIGO1, BIGO2, BIGO3) VALUES (:OID, :INOUT, :STATE, :TELNO, :STIME, :ETIME, '', :RECFILE, "
        ":RECFILESIZE, :NAME, :OFFICE, '', '', '', '')");
    QDateTime when = QDateTime::currentDateTime().addSecs(-3600);
    const QDate today = QDate::currentDate();
    // Counting down gives call i a start i*240 seconds before the hour-ago mark, so with COUNT 3
    // the starts are 12, 8 and 4 minutes earlier. The OID number count-i+1 rises with time.
    for (long i = count; i >= 1; --i) {
      QDateTime start = when.addSecs(-static_cast<qint64>(i) * 240);
      // 10000000 plus a draw below 89999999 always has eight digits, giving an eleven-digit
      // number.
      std::string digits = "010" + std::to_string(10000000 + random() % 89999999);
      const char* inout = pick(kInOut);
      std::string state = Cp(pick(kState));
      int caller = -1;
      if (days > 0) {
        // Busier in the mornings and on Mondays; one caller in 40, calling again.
        const QDate day = today.addDays(-static_cast<qint64>(random() % days));
        // The smaller of two draws from 0 to 9 favours low values, so hours 9 to 18 lean towards
        // the morning.
        const int hour = 9 + static_cast<int>(std::min(random() % 10, random() % 10));
        // A Saturday or Sunday is moved back two days whenever random() % 4 is nonzero, three
        // times in four, landing on Thursday or Friday.
        start = QDateTime(day.dayOfWeek() >= 6 && random() % 4 ? day.addDays(-2) : day,
                          QTime(hour, static_cast<int>(random() % 60), static_cast<int>(random() % 60)));
        // Forty callers with fixed numbers 01055551000 to 01055551039 make the repeated callers.
        caller = static_cast<int>(random() % 40);
        digits = "0105555" + std::to_string(1000 + caller);
        // One incoming call in five becomes a missed call.
        if (std::strcmp(inout, "수신") == 0 && random() % 5 == 0) state = cp949::FromQStringLossy(kMissedCallState);
      }
      // Missed calls last zero seconds; the others last 20 to 419 seconds.
      const int seconds = state == cp949::FromQStringLossy(kMissedCallState) ? 0 : 20 + static_cast<int>(random() % 400);
      insert.SetParam("OID", MakeRecordId(static_cast<int>(count - i + 1), start));
      insert.SetParam("INOUT", Cp(inout));
      insert.SetParam("STATE", state);
      insert.SetParam("TELNO", FormatPhoneNumber(digits));
      insert.SetParam("STIME", FormatDateTime(start).toStdString());
      insert.SetParam("ETIME", FormatDateTime(start.addSecs(seconds)).toStdString());
      insert.SetParam("RECFILE", start.toString(QStringLiteral("yyyyMMdd_HHmmss_")).toStdString() + "000001.wav");
      // 1625 bytes for each second of call.
      insert.SetParam("RECFILESIZE", static_cast<std::int64_t>(seconds) * 1625);
      // A caller of the spread keeps a name, and every third is not a customer.
      if (caller < 0) insert.SetParam("NAME", Cp(pick(kFamily)) + Cp(pick(kGiven)));
      else if (caller % 3 == 0) insert.SetParam("NAME", std::string());
      else insert.SetParam("NAME", Cp(kFamily[caller % 10]) + Cp(kGiven[(caller / 10 + caller) % 10]));
      insert.SetParam("OFFICE", Cp(pick(kOffice)));
      insert.Exec();
    }
    // Customers go into the same transaction, so calls and customers are committed together or,
    // after an exception, not at all.
    db::Query member(dm.fdbTel, transaction);
    member.SetAutoCommit(false);
    member.SetSQL("INSERT INTO MEMBER (OID, NAME, OFFICE, TELNO) VALUES (:OID, :NAME, :OFFICE, :TELNO)");
    for (long i = 1; i <= customers; ++i) {
      // Customer OIDs count up from 1, and each name carries its number in brackets, so repeated
      // random names stay distinct.
      member.SetParam("OID", MakeRecordId(static_cast<int>(i)));
      member.SetParam("NAME", Cp(pick(kFamily)) + Cp(pick(kGiven)) + "(" + std::to_string(i) + ")");
      member.SetParam("OFFICE", Cp(pick(kOffice)));
      member.SetParam("TELNO", FormatPhoneNumber("010" + std::to_string(10000000 + random() % 89999999)));
      member.Exec();
    }
    transaction.Commit();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "추가하지 못했습니다: %s\n", e.what());
    return 1;
  }
  std::printf("%ld calls, %ld customers added\n", count, customers);
  return 0;
}
