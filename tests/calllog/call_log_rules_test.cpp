// The call log's rules that need no window and no database: the search condition, the calculated
// fields, the caller-name check and the cell colours.
#include "calllog/call_cell_colors.h"
#include "calllog/call_view_fields.h"
#include "calllog/caller_name_check.h"
#include "calllog/history_search.h"
#include "config/cp949.h"

#include <gtest/gtest.h>

namespace {

// Expected parameter values are compared as CP949 bytes, the form BuildHistorySearch puts into
// them.
std::string Cp(const char* utf8) { return cp949::FromQStringLossy(QString::fromUtf8(utf8)); }

std::string Param(const HistorySearchQuery& q, const std::string& name) {
  for (const auto& [n, v] : q.params)
    if (n == name) return v.AsString();
  return "<none>";
}

// The seconds in `from` (14:05:33) show that the bounds are passed on to the second, not rounded
// to the day.
HistorySearchFilter Range() {
  HistorySearchFilter f;
  f.from = QDateTime(QDate(2026, 11, 16), QTime(14, 5, 33));
  f.to = QDateTime(QDate(2026, 12, 16), QTime(23, 59, 59));
  return f;
}

TEST(HistorySearch, DateRangeOnlyByDefaultWithBoundsToTheSecond) {
  const auto q = BuildHistorySearch(Range());
  ASSERT_TRUE(q);
  EXPECT_EQ(q->condition, "WHERE STIME >= :SFROM AND STIME <= :STO");
  EXPECT_EQ(q->order, "ORDER BY STIME DESC");
  EXPECT_EQ(Param(*q, "SFROM"), "2026-11-16 14:05:33");
  EXPECT_EQ(Param(*q, "STO"), "2026-12-16 23:59:59");
}

TEST(HistorySearch, UserTextsTravelOnlyAsParameters) {
  HistorySearchFilter f = Range();
  f.name = QString::fromUtf8("  홍' OR 1=1 --  ");
  f.tel = QString::fromUtf8("전화 010-12가34");
  f.inout = QString::fromUtf8("수신");
  f.state = QString::fromUtf8("완료");
  const auto q = BuildHistorySearch(f);
  ASSERT_TRUE(q);
  // The first quote in the condition belongs to '%'; if the condition had no quote at all, both
  // sides would be npos. Either way the user's quote never reaches the SQL text.
  EXPECT_EQ(q->condition.find('\''), q->condition.find("'%'"));  // only the SQL's own quotes
  EXPECT_EQ(q->condition.find("OR 1=1"), std::string::npos);
  EXPECT_EQ(Param(*q, "SNAME"), Cp("홍' OR 1=1 --"));  // trimmed
  // Only the digits of the phone text are kept: "전화 010-12가34" gives "0101234".
  EXPECT_EQ(Param(*q, "STEL"), "0101234");
  EXPECT_EQ(Param(*q, "SINOUT"), Cp("수신"));
  EXPECT_EQ(Param(*q, "SSTATE"), Cp("완료"));
}

TEST(HistorySearch, BlankFiltersAddNothingAndUnencodableNamesAreRefused) {
  HistorySearchFilter f = Range();
  f.name = QStringLiteral("   ");
  f.tel = QStringLiteral("  ");
  // Blank texts are trimmed to nothing and add no parameter, leaving only SFROM and STO.
  EXPECT_EQ(BuildHistorySearch(f)->params.size(), 2u);
  // An emoji has no CP949 encoding, so no query is built and an error text is given.
  f.name = QString::fromUtf8("😀");
  QString error;
  EXPECT_FALSE(BuildHistorySearch(f, &error));
  EXPECT_FALSE(error.isEmpty());
}

TEST(HistorySearch, DefaultRangeIsThirtyDaysBackToTheEndOfToday) {
  const HistorySearchFilter f = DefaultHistorySearchRange(QDateTime(QDate(2026, 12, 16), QTime(14, 5, 33)));
  EXPECT_EQ(f.from, QDateTime(QDate(2026, 11, 16), QTime(14, 5, 33)));
  EXPECT_EQ(f.to, QDateTime(QDate(2026, 12, 16), QTime(23, 59, 59)));
}

TEST(CallViewFields, LengthAndSize) {
  const struct {
    const char* stime;
    const char* etime;
    std::int64_t size;
    const char* times;
    std::int64_t kb;
  } cases[] = {
      {"2026-12-16 10:00:00", "2026-12-16 11:05:03", 1023, "05:03", 0},  // whole hours dropped
      {"2026-12-16 10:00:00", "2026-12-16 10:00:07", 1024, "00:07", 1},
      {"2026-12-16 23:59:30", "2026-12-17 00:01:00", 4097, "01:30", 4},
      {"2026-12-16 10:00:00", "", 5000, "  :  ", 0},
      {"", "2026-12-16 10:00:00", 5000, "  :  ", 0},
      {"2026-12-16 10:00:00", "not a time", 5000, "  :  ", 0},
      {"2026-13-45 10:00:00", "2026-12-16 10:00:00", 5000, "  :  ", 0},
  };
  // The hours are dropped: 10:00:00 to 11:05:03 shows 05:03, and a span across midnight, 23:59:30
  // to 00:01:00, shows 01:30. The size is whole kilobytes, 4097 / 1024 = 4. An empty or unreadable
  // time gives "  :  " and 0 KB even when the size is 5000.
  for (const auto& c : cases) {
    const CallViewFields v = ComputeCallViewFields(c.stime, c.etime, c.size);
    EXPECT_EQ(v.times, QString::fromLatin1(c.times)) << c.stime << " / " << c.etime;
    EXPECT_EQ(v.size_kb, c.kb) << c.stime << " / " << c.etime;
  }
}

// The check counts CP949 bytes: two Korean characters are 4 bytes and pass, while "abc" (3) and
// "홍" (2) fail.
TEST(CallerName, AtLeastFourBytesInCp949) {
  EXPECT_TRUE(CallerNameLongEnough(QString::fromUtf8("홍길")));
  EXPECT_TRUE(CallerNameLongEnough(QStringLiteral("abcd")));
  EXPECT_FALSE(CallerNameLongEnough(QStringLiteral("abc")));
  EXPECT_FALSE(CallerNameLongEnough(QString::fromUtf8("홍")));
  EXPECT_FALSE(CallerNameLongEnough(QString()));
  EXPECT_EQ(CallerNameTooShortMessage(), QString::fromUtf8("사용자 이름을 입력해 주세요. (한글3자리 이상)"));
}

TEST(CallCellColors, ByColumnDirectionAndCurrentRow) {
  const struct {
    const char* field;
    const char* text;
    bool current;
    QColor background, fore;
  } cases[] = {
      {"TELNO", "", false, QColor(223, 241, 251), Qt::black},
      {"RECFILE", "", false, QColor(254, 245, 239), Qt::black},
      {"STIME", "", false, Qt::white, Qt::blue},
      {"VIEWTIMES", "01:00", false, Qt::white, Qt::red},
      {"INOUT", "수신", false, QColor(100, 194, 240), Qt::white},
      {"INOUT", "발신", false, QColor(252, 191, 50), Qt::white},
      {"INOUT", "기타", false, Qt::white, Qt::black},
      {"VIEWTIMES", "01:00", true, QColor(177, 203, 214), Qt::white},
  };
  // The current row overrides the column colours: VIEWTIMES is red on white elsewhere but white on
  // (177, 203, 214) in the current row. For INOUT the colour depends on the text, and any unknown
  // text gives black on white.
  for (const auto& c : cases) {
    const CallCellColor colors = CallCellColors(c.field, QString::fromUtf8(c.text), c.current);
    EXPECT_EQ(colors.background, c.background) << c.field << " " << c.text;
    EXPECT_EQ(colors.text, c.fore) << c.field << " " << c.text;
  }
}

}  // namespace
