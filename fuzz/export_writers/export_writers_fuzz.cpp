// The worksheet and the HTML table fed hostile field values. Input: fields separated by the byte
// 0x1E; the first is the title, the next ones the cells of a table with `columns` columns (first
// byte). Both files are read back: every cell must hold its field's text (cut where the format
// says), and nothing in a value may change the structure around it.

#include "config/cp949.h"
#include "export/html_cells.h"
#include "export/worksheet_writer.h"
#include "fuzz/support/fuzz_target.h"

#include <QBuffer>

#include <string>
#include <vector>

namespace {

// Serves the parsed fields as a worksheet source. Records are the cells taken `columns` at a time,
// and a trailing partial row is never a record. Field names are cells 0 to columns-1, and captions
// are those same cells reversed, so both heading rows reuse the first record's fields.
class FieldsSource : public WorksheetSource {
 public:
  FieldsSource(std::vector<std::string> cells, int columns) : cells_(std::move(cells)), columns_(columns) {}
  int ColumnCount() const override { return columns_; }
  std::string FieldName(int column) const override { return Cell(column); }
  // The caption order is mirrored. With 3 columns, column 0 gets Cell(2) and column 2 gets
  // Cell(0).
  std::string TitleCaption(int column) const override { return Cell(columns_ - 1 - column); }
  // Integer division drops leftover cells: 7 cells in 3 columns give 2 records, and cell 6 is
  // never read as a record. `columns_` is at least 1, because the entry point computes it as 1 +
  // data[0] % 6.
  qint64 RecordCount() const override { return static_cast<qint64>(cells_.size()) / columns_; }
  // First and Next always report success; the end of the records shows only through AtEnd.
  bool First() override {
    row_ = 0;
    return true;
  }
  bool Next() override {
    ++row_;
    return true;
  }
  bool AtEnd() const override { return row_ >= RecordCount(); }
  bool CellText(int column, std::string* text) override {
    *text = Cell(static_cast<int>(row_) * columns_ + column);
    return true;
  }
  // An index past the stored cells reads as an empty string, so names and captions exist even when
  // there are fewer cells than columns.
  std::string Cell(int index) const {
    return index < static_cast<int>(cells_.size()) ? cells_[static_cast<std::size_t>(index)] : std::string();
  }

 private:
  std::vector<std::string> cells_;
  int columns_;
  // Index of the current record: First resets it and Next advances it.
  qint64 row_ = 0;
};

// Little-endian 16-bit read. Bytes 0x04 0x02 give 0x0204. The caller must make sure `at + 1` lies
// within the array.
quint16 Word(const QByteArray& bytes, qsizetype at) {
  return static_cast<quint16>(static_cast<unsigned char>(bytes[at]) | (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

// Reads the worksheet's records back and compares every LABEL with what should be in its cell.
void CheckWorksheet(const QByteArray& file, FieldsSource& source, bool title_row) {
  struct Label {
    quint16 row, column;
    std::string text;
  };
  std::vector<Label> labels;
  qsizetype at = 0;
  std::vector<quint16> kinds;
  // Each record is a 2-byte kind, a 2-byte length and then `length` bytes of payload. The walk
  // must land exactly on the end of the file.
  while (at < file.size()) {
    FUZZ_CHECK(at + 4 <= file.size(), "a whole record header");
    const quint16 kind = Word(file, at);
    const quint16 length = Word(file, at + 2);
    // The record's bounds are checked before any payload field is read.
    FUZZ_CHECK(at + 4 + length <= file.size(), "a record lies within the file");
    kinds.push_back(kind);
    // For the LABEL record, the payload holds the row at +4, the column at +6 and the text length
    // at +10, with the text starting at +12. That is 8 fixed bytes plus the text.
    if (kind == 0x0204) {
      FUZZ_CHECK(length >= 8, "a LABEL holds row, column, format and length");
      const quint16 text_length = Word(file, at + 10);
      FUZZ_CHECK(8 + text_length == length, "the LABEL's text fills its record");
      labels.push_back({Word(file, at + 4), Word(file, at + 6), file.mid(at + 12, text_length).toStdString()});
    }
    at += 4 + length;
  }
  FUZZ_CHECK(kinds.size() >= 3 && kinds.front() == 0x0809 && kinds[1] == 0x0042 && kinds.back() == 0x000A,
             "BOF, CODEPAGE, cells, EOF");
  const int columns = source.ColumnCount();
  // The heading rows are the field-name row plus the caption row when a title row was asked for.
  // With 2 records, 3 columns and a title row, 12 LABELs are expected.
  const qint64 heading = title_row ? 2 : 1;
  FUZZ_CHECK(static_cast<qint64>(labels.size()) == (heading + source.RecordCount()) * columns, "one LABEL per cell");
  std::size_t i = 0;
  for (qint64 row = 0; row < heading + source.RecordCount(); ++row) {
    for (int c = 0; c < columns; ++c, ++i) {
      // Row 0 expects the field names, row 1 the captions if there is a title row, and the rest
      // expect record cells shifted down by the heading rows.
      const std::string field = row == 0                ? source.FieldName(c)
                                : row == 1 && title_row ? source.TitleCaption(c)
                                                        : source.Cell(static_cast<int>((row - heading) * columns + c));
      const std::string_view cut = TrimToCharBoundary(field, kLabelTextLimit);
      FUZZ_CHECK(cut.data() == field.data() && cut.size() <= kLabelTextLimit, "a prefix within the cell limit");
      // A field longer than the limit may lose one extra byte so that a two-byte character is not
      // split. The cut therefore ends at the limit or one byte short of it.
      FUZZ_CHECK(field.size() <= kLabelTextLimit ? cut.size() == field.size() : cut.size() + 1 >= kLabelTextLimit,
                 "cut only as much as needed");
      std::size_t pos = 0;
      while (pos < cut.size()) pos += cp949::IsLeadByte(static_cast<unsigned char>(cut[pos])) ? 2 : 1;
      FUZZ_CHECK(field.size() <= kLabelTextLimit || pos == cut.size(), "no character split at the cut");
      // LABELs must come in row-major order, matching the nested loops.
      FUZZ_CHECK(labels[i].row == row && labels[i].column == c, "cells in order");
      FUZZ_CHECK(labels[i].text == cut, "the cell holds the field's text");
    }
  }
}

// Reverses the four entity replacements in a single left-to-right pass. "&amp;lt;" becomes "&lt;",
// not "<", and an '&' starting none of them is kept as it is.
std::string Unescaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    bool replaced = false;
    for (const auto& [ref, c] : {std::pair{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}}) {
      if (text.substr(i).starts_with(ref)) {
        out += c;
        i += std::string_view(ref).size();
        replaced = true;
        break;
      }
    }
    if (!replaced) out += text[i++];
  }
  return out;
}

// The contents of every cell ("<td...>" to "</td>") in order, as a reader of the table sees them:
// markup ends at the first '<' inside, so a value holding markup would show up here.
std::vector<std::string> HtmlCells(std::string_view html) {
  std::vector<std::string> cells;
  std::size_t at = 0;
  while ((at = html.find("<td", at)) != std::string_view::npos) {
    std::size_t open = html.find('>', at);
    FUZZ_CHECK(open != std::string_view::npos, "a cell tag ends");
    std::size_t start = open + 1;
    // An optional font wrapper opening the cell is skipped before the text starts.
    if (html.substr(start).starts_with("<font")) start = html.find('>', start) + 1;
    const std::size_t end = html.find('<', start);
    FUZZ_CHECK(end != std::string_view::npos, "a cell ends");
    cells.push_back(Unescaped(html.substr(start, end - start)));
    // A cell that opened a font wrapper must close it and then close the cell immediately.
    if (html.substr(end).starts_with("</font>")) FUZZ_CHECK(html.substr(end + 7).starts_with("</td>"), "title cell");
    else FUZZ_CHECK(html.substr(end).starts_with("</td>"), "the cell's text holds no markup");
    // The next search resumes at the end of this cell's text, so a "<td" inside a value cannot be
    // read as a new cell.
    at = end;
  }
  return cells;
}

// Writes a head with the title, two heading rows (names, then captions) and one row per record.
// Each row holds the record's cells followed by an integer and a float derived from its last cell.
// `expected` is built in the same order that HtmlCells reads cells back. The title is expected cut
// to 79 bytes.
void CheckHtml(const std::string& title, FieldsSource& source) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  const int columns = source.ColumnCount();
  std::vector<std::string> names, captions;
  for (int c = 0; c < columns; ++c) {
    names.push_back(source.FieldName(c));
    captions.push_back(source.TitleCaption(c));
  }
  bool ok = WriteHtmlHead(buffer, title) && WriteHtmlHeadingRow(buffer, names) && WriteHtmlHeadingRow(buffer, captions);
  std::vector<std::string> expected;
  expected.push_back(std::string(cp949::CutToBytes(title, 79)));
  expected.insert(expected.end(), names.begin(), names.end());
  expected.insert(expected.end(), captions.begin(), captions.end());
  source.First();
  std::string text;
  while (ok && !source.AtEnd()) {
    ok = WriteHtmlLine(buffer, "<tr>");
    for (int c = 0; c < columns; ++c) {
      source.CellText(c, &text);
      // Odd columns go through the memo writer and even columns through the text writer. Three
      // columns give text, memo, text.
      ok = ok && (c % 2 ? WriteHtmlMemoCell(buffer, text) : WriteHtmlTextCell(buffer, text));
      expected.push_back(text);
    }
    // `text` still holds the row's last cell here. For "abcd", the integer is 1 and the float is
    // 4/7, printed "0.571429".
    ok = ok && WriteHtmlIntegerCell(buffer, static_cast<std::int64_t>(text.size()) - 3) &&
         WriteHtmlFloatCell(buffer, static_cast<float>(text.size()) / 7.0f) && WriteHtmlLine(buffer, "</tr>");
    expected.push_back(std::to_string(static_cast<std::int64_t>(text.size()) - 3));
    char digits[64];
    // The float is widened to double and printed with six decimals, so the writer's output must
    // match this format exactly.
    std::snprintf(digits, sizeof digits, "%.6f", static_cast<double>(static_cast<float>(text.size()) / 7.0f));
    expected.push_back(digits);
    source.Next();
  }
  ok = ok && WriteHtmlEnd(buffer);
  FUZZ_CHECK(ok, "a buffer takes every byte");
  const std::string html = buffer.data().toStdString();
  // Both searches take the first match, so an unescaped "</title>" inside the title would cut it
  // short and fail the comparison.
  const std::size_t title_at = html.find("<title>");
  const std::size_t title_end = html.find("</title>");
  FUZZ_CHECK(title_at != std::string::npos && title_end != std::string::npos &&
                 Unescaped(std::string_view(html).substr(title_at + 7, title_end - title_at - 7)) == expected.front(),
             "the title in the head");
  FUZZ_CHECK(HtmlCells(html) == expected, "every cell holds its value");
  FUZZ_CHECK(html.ends_with("</table>\n</body>\n</html>\n"), "the table is closed at the end");
}

}  // namespace

// The first byte gives 1 to 6 columns and, through bit 0x80, the title row. For example, 0x83
// gives 6 columns and a title row. The rest is split at 0x1E bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int columns = 1 + data[0] % 6;
  const bool title_row = data[0] & 0x80;
  std::string_view rest = fuzz::AsText(data + 1, size - 1);
  std::vector<std::string> fields;
  // Splitting always yields at least one field. Adjacent separators give empty fields, and a
  // trailing separator gives an empty last field.
  while (true) {
    const std::size_t sep = rest.find('\x1e');
    fields.emplace_back(rest.substr(0, sep));
    if (sep == std::string_view::npos) break;
    rest.remove_prefix(sep + 1);
  }
  // The first field is the title; the remaining fields are the table's cells.
  const std::string title = fields.front();
  fields.erase(fields.begin());
  FieldsSource source(fields, columns);

  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  WorksheetOptions options;
  options.include_title_row = title_row;
  // The same source feeds both writers. CheckHtml rewinds it with First, and CheckWorksheet reads
  // only by index, so the cursor left by the worksheet writer does not matter.
  const WorksheetResult result = WriteWorksheet(buffer, source, options);
  FUZZ_CHECK(result.ok, "a small table is written");
  CheckWorksheet(buffer.data(), source, title_row);
  CheckHtml(title, source);
  return 0;
}
