/*
 * Checks the worksheet writer at the byte level. It covers the whole layout of a small list and
 * the label cell's 250-byte limit, which is cut at CP949 character boundaries. It also covers the
 * 16-bit row ceiling, and what read, write and open failures leave behind. Most tests write into a
 * QByteArray through WriteToBuffer and inspect it with the fixture's record reader; the file-based
 * tests also check what stays on disk. The memo placeholder and the general number format are
 * checked separately.
 */
#include "export/worksheet_writer.h"

#include "worksheet_fixture.h"

#include "config/cp949.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// 똠 (a syllable only CP949 has beyond EUC-KR) and 한글, in CP949.
const std::string kTtom = "\x8C\x63";
const std::string kHangul = "\xC7\xD1\xB1\xDB";

// Lets byte tables be written as lists of small integers; values above 127 are stored through a
// char conversion.
QByteArray Bytes(std::initializer_list<int> values) {
  QByteArray out;
  for (int v : values) out.append(static_cast<char>(v));
  return out;
}

// Returns whatever bytes reached the buffer even when the write fails, so tests can inspect
// partial output. The writer's result is copied out only when a pointer is given.
QByteArray WriteToBuffer(VectorSource& source, const WorksheetOptions& options = {}, WorksheetResult* result = nullptr) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  const WorksheetResult r = WriteWorksheet(buffer, source, options);
  if (result) *result = r;
  return bytes;
}

// A complete output starts with kBof then kCodePage and ends with kEof. The failure tests treat a
// missing kEof as the sign of an export that stopped early.
const QByteArray kBof = Bytes({0x09, 0x08, 0x08, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00});
const QByteArray kCodePage = Bytes({0x42, 0x00, 0x02, 0x00, 0xB5, 0x03});  // 949
const QByteArray kEof = Bytes({0x0A, 0x00, 0x00, 0x00});

// Without a title row, the field names fill row 0 and the single record fills row 1. Each label's
// length word is 8 plus its text length, so "A" gives 0x09 and "BC" gives 0x0A. records_written
// counts records, not cells.
TEST(WorksheetWriter, WritesTheTwoColumnExampleByteForByte) {
  VectorSource source({{"N", "Name"}, {"T", "Tel"}}, {{"A", "BC"}});
  WorksheetResult result;
  const QByteArray bytes = WriteToBuffer(source, {}, &result);
  ASSERT_TRUE(result.ok) << result.error.toStdString();
  EXPECT_EQ(result.records_written, 1);
  const QByteArray expected = kBof + kCodePage +
                              Bytes({0x04, 0x02, 0x09, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 'N'}) +
                              Bytes({0x04, 0x02, 0x09, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 'T'}) +
                              Bytes({0x04, 0x02, 0x09, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x41}) +
                              Bytes({0x04, 0x02, 0x0A, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x42, 0x43}) +
                              kEof;
  EXPECT_EQ(bytes.toHex(' ').toStdString(), expected.toHex(' ').toStdString());
}

// The build number passed in lands little-endian inside the BOF: 0x1234 is written as 34 12. The
// codepage record follows right after.
TEST(WorksheetWriter, BuildNumberGoesIntoTheBof) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(BeginWorksheet(buffer, 0x1234));
  EXPECT_EQ(bytes.toHex(' ').toStdString(), (Bytes({0x09, 0x08, 0x08, 0x00, 0x00, 0x00, 0x10, 0x00, 0x34, 0x12, 0x00, 0x00}) + kCodePage).toHex(' ').toStdString());
}

// Captions are copied as raw bytes, so CP949 captions such as kTtom come out unchanged in row 1.
TEST(WorksheetWriter, EmptyListGivesHeadingRowsOnly) {
  VectorSource source({{"NAME", kHangul}, {"TELNO", kTtom}}, {});
  WorksheetOptions options;
  options.include_title_row = true;
  WorksheetResult result;
  const QByteArray bytes = WriteToBuffer(source, options, &result);
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(LabelCells(bytes), (std::vector<LabelCell>{{0, 0, "NAME"}, {0, 1, "TELNO"}, {1, 0, kHangul}, {1, 1, kTtom}}));
  EXPECT_TRUE(bytes.startsWith(kBof + kCodePage));
  EXPECT_TRUE(bytes.endsWith(kEof));
}

// With the title row, records start at row 2. That gives 2 heading rows × 2 columns plus 3 records
// × 2 columns = 10 cells. before_cell fires once per cell, headings included. on_record fires
// after each record, with the total taken from RecordCount. An empty text still gets its own label
// cell (cells[5]).
TEST(WorksheetWriter, RecordsFollowTheTitleRowAndReportProgress) {
  VectorSource source({{"A", "a"}, {"B", "b"}}, {{"1", ""}, {"-5", kTtom}, {"x", "y"}});
  WorksheetOptions options;
  options.include_title_row = true;
  int cells_announced = 0;
  std::vector<std::pair<qint64, qint64>> progress;
  options.before_cell = [&] { ++cells_announced; };
  options.on_record = [&](qint64 done, qint64 total) { progress.emplace_back(done, total); };
  const auto cells = LabelCells(WriteToBuffer(source, options));
  ASSERT_EQ(cells.size(), 10u);
  EXPECT_EQ(cells[4], (LabelCell{2, 0, "1"}));
  EXPECT_EQ(cells[5], (LabelCell{2, 1, ""}));
  EXPECT_EQ(cells[7], (LabelCell{3, 1, kTtom}));
  EXPECT_EQ(cells[9], (LabelCell{4, 1, "y"}));
  EXPECT_EQ(cells_announced, 10);
  EXPECT_EQ(progress, (std::vector<std::pair<qint64, qint64>>{{1, 3}, {2, 3}, {3, 3}}));
}

// kept is the length of the prefix that must remain after trimming.
struct TrimCase {
  const char* what;
  std::string text;
  std::size_t kept;
};

// The trail-byte case shows that whether a cut splits a character depends on pairing the bytes
// from the start of the text, not on the value of the byte at the limit alone.
TEST(TrimToCharBoundary, CutsAtTheLimitWithoutSplittingACharacter) {
  const std::string a249(249, 'A');
  const std::vector<TrimCase> cases = {
      {"250 bytes stay whole", std::string(250, 'x'), 250},
      {"251 single bytes keep 250", std::string(251, 'x'), 250},
      {"a character across the limit is dropped whole", a249 + kTtom, 249},
      {"a character ending at the limit is kept", std::string(248, 'A') + kTtom + "Z", 250},
      // 한 = C7 D1: its trail byte D1 lies at the limit and has a lead byte's value, yet is a trail.
      {"a trail byte that looks like a lead byte is kept", std::string(248, 'A') + kHangul, 250},
      {"Korean from the start", kHangul + kHangul + kHangul, 5 - 1},
      {"shorter text is untouched", "abc", 3},
  };
  for (const TrimCase& c : cases) {
    // Only the three-kHangul text is 12 bytes long, so it alone gets a limit of 5. Bytes 0–3 are
    // two characters and byte 4 is a lead byte, so 4 bytes are kept.
    const std::size_t limit = c.text.size() == 12 ? 5 : 250;
    EXPECT_EQ(TrimToCharBoundary(c.text, limit), std::string_view(c.text).substr(0, c.kept)) << c.what;
  }
}

// A written label is 12 bytes plus the kept text, here at row 7, column 3. Text past the limit is
// dropped no matter how much follows it.
TEST(WorksheetWriter, LabelCellHoldsAtMost250Bytes) {
  for (const auto& [text, kept] : std::vector<std::pair<std::string, int>>{
           {std::string(250, 'x'), 250}, {std::string(251, 'x'), 250}, {std::string(249, 'A') + kTtom, 249},
           {std::string(249, 'A') + kTtom + std::string(400, 'z'), 249}}) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(WriteLabelCell(buffer, 7, 3, text));
    ASSERT_EQ(bytes.size(), 12 + kept);
    EXPECT_EQ(Word(bytes, 2), 8 + kept);
    EXPECT_EQ(Word(bytes, 4), 7);
    EXPECT_EQ(Word(bytes, 6), 3);
    EXPECT_EQ(Word(bytes, 10), kept);
    EXPECT_EQ(bytes.mid(12).toStdString(), text.substr(0, kept));
  }
}

// Without a title row, the names take row 0 and the 65535 records take rows 1 to 65535, the
// largest value a 16-bit row word holds.
TEST(WorksheetWriter, FillsEvery16BitRowAndRefusesOneMore) {
  std::vector<std::vector<std::string>> rows(65535, std::vector<std::string>{"r"});
  rows.back() = {"last"};
  VectorSource fits({{"F", "f"}}, rows);
  WorksheetResult result;
  const QByteArray bytes = WriteToBuffer(fits, {}, &result);
  ASSERT_TRUE(result.ok) << result.error.toStdString();
  EXPECT_EQ(LabelCells(bytes).back(), (LabelCell{65535, 0, "last"}));

  // The same list with a title row needs row 65536: refused before a byte is written, and an
  // earlier export file stays as it was.
  QTemporaryDir dir;
  // The file is created beforehand so the test can show that the refused export never opens it for
  // writing.
  const QString path = dir.filePath("excel_temp.xls");
  {
    QFile earlier(path);
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier");
  }
  WorksheetOptions with_titles;
  with_titles.include_title_row = true;
  result = WriteWorksheet(path, fits, with_titles);
  EXPECT_FALSE(result.ok);
  // The error names the needed row count with a thousands separator, along with the Korean
  // message.
  EXPECT_TRUE(result.error.contains(QString::fromUtf8("65,536"))) << result.error.toStdString();
  EXPECT_TRUE(result.error.contains(QString::fromUtf8("너무 많습니다")));
  QFile earlier(path);
  ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
  EXPECT_EQ(earlier.readAll(), QByteArray("earlier"));
}

// A count of 10 passes the up-front row check, but the source really holds 65536 rows. The writer
// stops at row 65535 instead of wrapping to row 0, reports failure and leaves out the EOF.
TEST(WorksheetWriter, RefusesRowsAddedAfterCountingInsteadOfWrappingTheRowIndex) {
  VectorSource source({{"F", "f"}}, std::vector<std::vector<std::string>>(65536, {"r"}));
  source.SetCountedRecords(10);
  WorksheetResult result;
  const QByteArray bytes = WriteToBuffer(source, {}, &result);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.records_written, 65535);
  EXPECT_EQ(LabelCells(bytes).back().row, 65535);
  EXPECT_FALSE(bytes.endsWith(kEof));
}

// The third record fails to read. The first two stay in rows 1 and 2, and since the export did not
// finish, no EOF follows them.
TEST(WorksheetWriter, ReadFailureKeepsWhatWasWrittenWithoutEof) {
  VectorSource source({{"F", "f"}}, {{"one"}, {"two"}, {"three"}});
  source.FailReadingRecord(2);
  WorksheetResult result;
  const QByteArray bytes = WriteToBuffer(source, {}, &result);
  EXPECT_FALSE(result.ok);
  EXPECT_FALSE(result.error.isEmpty());
  EXPECT_EQ(result.records_written, 2);
  EXPECT_EQ(LabelCells(bytes).back(), (LabelCell{2, 0, "two"}));
  EXPECT_FALSE(bytes.endsWith(kEof));
}

// Writes to /dev/full fail with no space left on the device, so a failure must surface even though
// the open itself succeeds.
TEST(WorksheetWriter, ReportsAFullDiskAsFailure) {
  if (!QFile::exists("/dev/full")) GTEST_FAIL() << "/dev/full is missing";
  VectorSource source({{"F", "f"}}, std::vector<std::vector<std::string>>(5000, {std::string(200, 'x')}));
  const WorksheetResult result = WriteWorksheet(QStringLiteral("/dev/full"), source, {});
  EXPECT_FALSE(result.ok);
  EXPECT_FALSE(result.error.isEmpty());
}

TEST(WorksheetWriter, ReportsAFileThatCannotBeCreated) {
  VectorSource source({{"F", "f"}}, {});
  QTemporaryDir dir;
  // The folder does not exist, so the file cannot be opened. The error must carry the writer's
  // Korean message about the file that could not be made.
  const WorksheetResult result = WriteWorksheet(dir.filePath("missing/excel_temp.xls"), source, {});
  EXPECT_FALSE(result.ok);
  EXPECT_TRUE(result.error.contains(QString::fromUtf8("만들 수 없습니다"))) << result.error.toStdString();
}

TEST(WorksheetCells, MemoPlaceholderIsTheKoreanText) {
  // kMemoPlaceholder holds CP949 bytes, so it is decoded before being compared with UTF-8 text.
  EXPECT_EQ(cp949::ToQString(kMemoPlaceholder), QString::fromUtf8("<메모>"));
}

TEST(GeneralNumberText, MatchesTheGeneralNumberFormat) {
  const std::vector<std::pair<double, std::string>> cases = {
      {0, "0"},          {1, "1"},           {-5, "-5"},         {0.1, "0.1"},
      {1.5, "1.5"},      {2.0 / 3, "0.666666666666667"},          {123456789012345.0, "123456789012345"},
      {1e15, "1E15"},    {1.25e20, "1.25E20"}, {0.00001, "0.00001"}, {0.0000015, "1.5E-6"},
      {46000.5, "46000.5"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(GeneralNumberText(value), text) << value;
  EXPECT_EQ(GeneralNumberText(46000.25, ','), "46000,25");
}

}  // namespace
