// The HTML table byte for byte, over a real dataset.

#include "export/html_table_writer.h"

#include "call_dataset_fixture.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The fixed start of every export titled "RECORDING INFO": the title appears both in <title> and
// in a one-cell title row. Expected outputs append the heading and record rows to this and end
// with kTail, then the whole text goes through Cp.
const char* kHead =
    "<html>\n"
    "<head> \n"
    "<meta http-equiv=\"content-type\" content=\"text/html; charset=ks_c_5601-1987\"> \n"
    "<title>RECORDING INFO</title>\n"
    "<meta name=\"generator\" content=\"(주)Orvandel\"> \n"
    "</head>\n"
    "<body>\n"
    "<table  bgcolor='white' border='1' cellspacing='1' cellpadding='1' align='left' "
    "style='font-family:굴림; font-size:13px;' >\n"
    "<tr bgcolor='#00D8E9EC'>\n"
    "<td align='Center'><font face = '굴림' size=2.5>RECORDING INFO</font></td>\n"
    "</tr>\n";
const char* kTail = "</table>\n</body>\n</html>\n";

// Every Export writes the same file name in the temporary folder, so a second call in one test
// overwrites the first. progress_ keeps collecting across calls.
class HtmlTable : public CallDataSetTest {
 protected:
  // Returns the bytes of the written file. A failed write or open is recorded as a test failure,
  // and an unopenable file gives empty bytes. result receives the writer's result only when given.
  QByteArray Export(bool memo, bool title_row, ExportResult* result = nullptr) {
    HtmlTableOptions options;
    options.title = "RECORDING INFO";
    options.include_memo = memo;
    options.include_title_row = title_row;
    options.on_record = [this](qint64 written, qint64 total) { progress_.push_back({written, total}); };
    const QString path = dir_.filePath("excel_temp.htm");
    const ExportResult r = WriteHtmlTable(path, *ds_, CallColumns(), options);
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    if (result) *result = r;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
  }

  // Expected texts are written in UTF-8 here; converting them to CP949 lets them be compared byte
  // for byte with the writer's output.
  static QByteArray Cp(const std::string& utf8) { return QByteArray::fromStdString(Cp949(utf8.c_str())); }

  QTemporaryDir dir_;
  std::vector<std::pair<qint64, qint64>> progress_;
};

// With no records, the writer still emits the names row and the captions row. The RECORDING INFO
// row from kHead appears whatever include_title_row says, since that option only adds the captions
// row. on_record is never called.
TEST_F(HtmlTable, EmptyDatasetGivesTheHeadingRowsOnly) {
  OpenCalls();
  ExportResult result;
  const QByteArray html = Export(true, true, &result);
  EXPECT_EQ(html, Cp(std::string(kHead) +
                     "<tr bgcolor='yellow'>\n"
                     "<td align='Center'>NAME</td>\n<td align='Center'>TELNO</td>\n"
                     "<td align='Center'>VIEWSIZEKB</td>\n<td align='Center'>MEMO1</td>\n"
                     "</tr>\n"
                     "<tr bgcolor='yellow'>\n"
                     "<td align='Center'>이름</td>\n<td align='Center'>전화번호</td>\n"
                     "<td align='Center'>크기(KB)</td>\n<td align='Center'>메모</td>\n"
                     "</tr>\n" + kTail));
  EXPECT_EQ(result.records_written, 0);
  EXPECT_TRUE(progress_.empty());
}

// The first export leaves the dataset at Eof, yet the second export still writes all three rows.
// So the writer moves back to the first record itself instead of carrying on from the current
// position.
TEST_F(HtmlTable, RowsWithNullsMemosAndTheCalculatedSize) {
  AddThreeCalls();
  OpenCalls();
  const std::string names =
      "<tr bgcolor='yellow'>\n"
      "<td align='Center'>NAME</td>\n<td align='Center'>TELNO</td>\n<td align='Center'>VIEWSIZEKB</td>\n";
  // Without the memo option the memo column has neither heading nor cells; nulls read as
  // empty text and 0; '&', '<', '>' in texts are written as references; the integer cell has no line feed of its own.
  EXPECT_EQ(Export(false, false),
            Cp(std::string(kHead) + names + "</tr>\n" +
               "<tr>\n<td></td>\n<td>02)555-0001</td>\n<td align='Right'>0</td></tr>\n"
               "<tr>\n<td>똠방각하</td>\n<td>010)1234-5678</td>\n<td align='Right'>4</td></tr>\n"
               "<tr>\n<td>&lt;b&gt;A&amp;B&lt;/b&gt;</td>\n<td>031)777-7777</td>\n<td align='Right'>-2</td></tr>\n" + kTail));
  // The second export has not run yet, so the last progress call here is the first export's 3 of
  // 3.
  EXPECT_EQ(progress_.back(), std::make_pair(qint64{3}, qint64{3}));
  EXPECT_TRUE(ds_->Eof());  // the walk leaves the dataset at its end

  // With it, the memo goes in whole, line break included.
  EXPECT_EQ(Export(true, false),
            Cp(std::string(kHead) + names + "<td align='Center'>MEMO1</td>\n</tr>\n" +
               "<tr>\n<td></td>\n<td>02)555-0001</td>\n<td align='Right'>0</td><td></td>\n</tr>\n"
               "<tr>\n<td>똠방각하</td>\n<td>010)1234-5678</td>\n<td align='Right'>4</td>"
               "<td>첫 줄\n둘째 줄 똠</td>\n</tr>\n"
               "<tr>\n<td>&lt;b&gt;A&amp;B&lt;/b&gt;</td>\n<td>031)777-7777</td>\n<td align='Right'>-2</td><td></td>\n</tr>\n" +
               kTail));
}

// The old file is 100000 bytes, far longer than the new export. A run of five x's would show that
// the file was overwritten from the start but never cut short.
TEST_F(HtmlTable, ExistingFileIsReplacedAndAFolderThatIsMissingFails) {
  AddThreeCalls();
  OpenCalls();
  {
    QFile old(dir_.filePath("excel_temp.htm"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(100000, 'x'));
  }
  const QByteArray html = Export(false, false);
  EXPECT_TRUE(html.startsWith("<html>\n"));
  EXPECT_FALSE(html.contains('x' + QByteArray("xxxx")));

  HtmlTableOptions options;
  // The options are left at their defaults; the missing folder alone makes the open fail.
  const ExportResult missing = WriteHtmlTable(dir_.filePath("no/such/excel_temp.htm"), *ds_, CallColumns(), options);
  EXPECT_FALSE(missing.ok);
  EXPECT_FALSE(missing.error.isEmpty());
}

TEST_F(HtmlTable, ALongTitleIsCutAtACharacter) {
  OpenCalls();
  HtmlTableOptions options;
  // The writer keeps fewer than 80 bytes of title. The cut falls inside 똠, so the whole character
  // goes and exactly 78 'a's remain.
  options.title = std::string(78, 'a') + Cp949("똠");  // 80 bytes: 똠 takes bytes 79 and 80
  const QString path = dir_.filePath("t.htm");
  ASSERT_TRUE(WriteHtmlTable(path, *ds_, CallColumns(), options).ok);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.readAll().contains(QByteArray("<title>") + QByteArray(78, 'a') + "</title>"));
}

// Each cell writer is checked on its own buffer. Number cells are right-aligned with no line feed,
// and floats show six decimals (3.5f → 3.500000). Text and memo cells end in a line feed and
// escape &, < and >, and memos also escape the double quote. INT_MIN is spelled -2147483647 - 1
// because the literal 2147483648 does not fit in int.
TEST(HtmlCells, NumbersAsTheirDigitsTextsEscaped) {
  struct Case {
    std::function<bool(QIODevice&)> write;
    const char* bytes;
  };
  const std::vector<Case> cases{
      {[](QIODevice& d) { return WriteHtmlIntegerCell(d, -2147483647 - 1); }, "<td align='Right'>-2147483648</td>"},
      {[](QIODevice& d) { return WriteHtmlFloatCell(d, 3.5f); }, "<td align='Right'>3.500000</td>"},
      {[](QIODevice& d) { return WriteHtmlFloatCell(d, -0.1f); }, "<td align='Right'>-0.100000</td>"},
      {[](QIODevice& d) { return WriteHtmlFloatCell(d, 1234567.0f); }, "<td align='Right'>1234567.000000</td>"},
      {[](QIODevice& d) { return WriteHtmlTextCell(d, ""); }, "<td></td>\n"},
      {[](QIODevice& d) { return WriteHtmlMemoCell(d, "x</td></tr>\"&"); }, "<td>x&lt;/td&gt;&lt;/tr&gt;&quot;&amp;</td>\n"},
      {[](QIODevice& d) { return WriteHtmlLine(d, "<tr>"); }, "<tr>\n"},
  };
  for (const Case& c : cases) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(c.write(buffer));
    EXPECT_EQ(buffer.data(), QByteArray(c.bytes));
  }
}

// A long export shows its progress a few times a second, not once per record, and always its end.
TEST(ProgressPacer, ShowsAtMostOncePerIntervalAndTheLastRecord) {
  std::vector<qint64> shown;
  // From the bounds below, calls reach the callback at most once per 20 ms. A 200 ms loop
  // therefore allows about 10 paced calls plus the final one.
  ProgressPacer pacer([&](qint64 written, qint64) { shown.push_back(written); }, 20);
  QElapsedTimer timer;
  timer.start();
  qint64 written = 0;
  while (timer.elapsed() < 200) pacer.Record(++written, 1000000000);
  // Written equal to total is passed on even before the interval has passed, which is why
  // shown.back() is the total.
  pacer.Record(1000000000, 1000000000);
  EXPECT_GE(shown.size(), 3u);
  EXPECT_LE(shown.size(), 12u);  // 200 ms / 20 ms, and the last record
  EXPECT_EQ(shown.back(), 1000000000);
  // So many records arrive that forwarding each one would break the upper bound; this proves the
  // pacing actually skipped calls.
  EXPECT_GT(written, 1000);
}

}  // namespace
