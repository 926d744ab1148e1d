/*
 * Writes a BIFF worksheet as a stream of little-endian 16-bit words, followed by the raw text
 * bytes of each label. BeginWorksheet, WriteLabelCell and EndWorksheet have to be called in that
 * order. WriteWorksheet checks the row and column limits before anything is written, then writes
 * the heading cells and walks the source forward, one row per record. Any failure returns at once
 * and leaves out the EOF record. The path overload does the check before opening the file, and it
 * checks the flush. GeneralNumberText is separate from this path: it formats numbers as cell text
 * for callers.
 */
#include "export/worksheet_writer.h"

#include "config/cp949.h"

#include <QFile>
#include <QIODevice>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr quint16 kBofRecord = 0x0809;
constexpr quint16 kCodePageRecord = 0x0042;
constexpr quint16 kLabelRecord = 0x0204;
constexpr quint16 kEofRecord = 0x000A;
constexpr quint16 kWorksheetType = 0x0010;

template <std::size_t N>
bool WriteWords(QIODevice& out, const std::array<quint16, N>& words) {
  std::array<char, N * 2> bytes;
  for (std::size_t i = 0; i < N; ++i) {
    bytes[2 * i] = static_cast<char>(words[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<char>(words[i] >> 8);
  }
  return out.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
}

QString WriteError(const QIODevice& out) {
  return QStringLiteral("엑셀 파일을 쓰지 못했습니다: %1").arg(out.errorString());
}

qint64 HeadingRows(const WorksheetOptions& options) { return options.include_title_row ? 2 : 1; }

// Why the list cannot go into a worksheet at all; empty when it can.
QString RefusalOf(const WorksheetSource& source, const WorksheetOptions& options) {
  const qint64 total = source.RecordCount();
  const int columns = source.ColumnCount();
  // A negative count is how the source reports that it could not read the list.
  if (total < 0 || columns < 0) return QStringLiteral("저장할 자료를 읽지 못했습니다.");
  // Example with the title row: 65534 records plus 2 heading rows make 65536 rows, which fit (last
  // index 65535); 65535 records make 65537 rows and are refused.
  if (HeadingRows(options) + total > kWorksheetRowLimit) {
    return QStringLiteral("자료가 %L1건으로 너무 많습니다. Excel v1.00 방식은 제목을 포함해 최대 %L2행까지만 "
                          "저장할 수 있습니다. 검색 범위를 줄이거나 Html 방식을 선택해 주세요.")
        .arg(total)
        .arg(kWorksheetRowLimit);
  }
  if (columns > kWorksheetColumnLimit) {
    return QStringLiteral("열이 %1개로 너무 많습니다. 최대 %2열까지만 저장할 수 있습니다.")
        .arg(columns)
        .arg(kWorksheetColumnLimit);
  }
  return {};
}

}  // namespace

// The BOF length 8 covers the four words after it; the CODEPAGE length 2 covers its single
// code-page word.
bool BeginWorksheet(QIODevice& out, quint16 build_number) {
  // The version field stays 0: Excel and the other readers take the stream as it is.
  return WriteWords(out, std::array<quint16, 6>{kBofRecord, 8, 0, kWorksheetType, build_number, 0}) &&
         WriteWords(out, std::array<quint16, 3>{kCodePageRecord, 2, kWorksheetCodePage});
}

bool WriteLabelCell(QIODevice& out, quint16 row, quint16 column, std::string_view text) {
  // The limit of 250 bytes keeps 8 + length well within a 16-bit record length.
  const std::string_view cell = TrimToCharBoundary(text, kLabelTextLimit);
  const auto length = static_cast<quint16>(cell.size());
  // The 8 bytes counted are row, column, a format word of 0 and the text length. The text bytes
  // follow without a terminator.
  return WriteWords(out, std::array<quint16, 6>{kLabelRecord, static_cast<quint16>(8 + length), row, column, 0, length}) &&
         out.write(cell.data(), length) == length;
}

bool EndWorksheet(QIODevice& out) { return WriteWords(out, std::array<quint16, 2>{kEofRecord, 0}); }

// Example with limit 3: for "A", lead, trail, "B" the walk goes 0→1→3 and keeps 3 bytes. For lead,
// trail, lead, trail it reaches 2, then the next character would end at 4 > 3, so it keeps 2.
std::string_view TrimToCharBoundary(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text;
  // Walk whole characters; unlike cp949::CutToBytes a NUL byte is cell data here, not an end.
  std::size_t pos = 0;
  while (pos < limit) {
    const std::size_t width = cp949::IsLeadByte(static_cast<unsigned char>(text[pos])) ? 2 : 1;
    if (pos + width > limit) break;
    pos += width;
  }
  return text.substr(0, pos);
}

WorksheetResult WriteWorksheet(QIODevice& out, WorksheetSource& source, const WorksheetOptions& options) {
  WorksheetResult result;
  result.error = RefusalOf(source, options);
  if (!result.error.isEmpty()) return result;
  const int columns = source.ColumnCount();
  const qint64 heading_rows = HeadingRows(options);
  const qint64 total = source.RecordCount();

  // before_cell runs for heading cells as well as record cells. The casts cannot wrap because rows
  // stay below 65536 (checked in the loop) and columns are at most 256 (checked by RefusalOf).
  const auto cell = [&](qint64 row, int column, std::string_view text) {
    if (options.before_cell) options.before_cell();
    return WriteLabelCell(out, static_cast<quint16>(row), static_cast<quint16>(column), text);
  };
  // Returns a copy, so records_written reports how far the walk got.
  const auto write_failed = [&] {
    result.error = WriteError(out);
    return result;
  };
  const auto read_failed = [&] {
    result.error = QStringLiteral("저장할 자료를 읽는 중 오류가 났습니다.");
    return result;
  };

  if (!BeginWorksheet(out, 0)) return write_failed();
  for (int c = 0; c < columns; ++c)
    if (!cell(0, c, source.FieldName(c))) return write_failed();
  if (options.include_title_row)
    for (int c = 0; c < columns; ++c)
      if (!cell(1, c, source.TitleCaption(c))) return write_failed();

  // When the walk cannot start, the heading cells are already in the stream but no EOF record
  // follows.
  if (!source.First()) return read_failed();
  qint64 row = heading_rows;
  std::string text;
  while (!source.AtEnd()) {
    // The list grew after it was counted: refuse rather than wrap the 16-bit row index.
    if (row >= kWorksheetRowLimit) {
      result.error = QStringLiteral("자료가 저장 중에 늘어나 최대 %L1행을 넘었습니다.").arg(kWorksheetRowLimit);
      return result;
    }
    for (int c = 0; c < columns; ++c) {
      // `text` is reused for every cell; clearing it keeps an earlier cell's text out of a later
      // one.
      text.clear();
      if (!source.CellText(c, &text)) return read_failed();
      if (!cell(row, c, text)) return write_failed();
    }
    ++row;
    ++result.records_written;
    if (options.on_record) options.on_record(result.records_written, total);
    if (!source.Next()) return read_failed();
  }
  // Only a complete walk ends with the EOF record.
  if (!EndWorksheet(out)) return write_failed();
  result.ok = true;
  return result;
}

WorksheetResult WriteWorksheet(const QString& path, WorksheetSource& source, const WorksheetOptions& options) {
  // A list that does not fit is refused before the file is touched, so an earlier export stays.
  WorksheetResult refused;
  refused.error = RefusalOf(source, options);
  if (!refused.error.isEmpty()) return refused;
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    WorksheetResult result;
    result.error = QStringLiteral("엑셀 파일을 만들 수 없습니다: %1 (%2)").arg(path, file.errorString());
    return result;
  }
  // This call runs RefusalOf again on the source.
  WorksheetResult result = WriteWorksheet(file, source, options);
  // A flush error replaces the result only when everything before it succeeded.
  if (!file.flush() && result.ok) {
    result.ok = false;
    result.error = WriteError(file);
  }
  file.close();
  return result;
}

// Example: 999999999999999.9 is rounded by %.14e to 1.00000000000000e+15, so the exponent is 15
// and the result is "1E15". Another: 1e-6 has exponent -6 and becomes "1E-6".
std::string GeneralNumberText(double value, char decimal_point) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  if (value == 0) return "0";
  // Round to 15 significant digits first; the exponent decides the form.
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.14e", value);
  const char* e = std::strchr(buffer, 'e');
  const int exponent = std::atoi(e + 1);
  std::string text;
  // Exponential form for exponents of 15 and up or below -5. Trailing zeros, and then a bare
  // point, are dropped from the mantissa.
  if (exponent >= 15 || exponent < -5) {
    std::string mantissa(buffer, static_cast<std::size_t>(e - buffer));
    while (mantissa.back() == '0') mantissa.pop_back();
    if (mantissa.back() == '.') mantissa.pop_back();
    text = mantissa + "E" + std::to_string(exponent);
  } else {
    // 14 − exponent decimals keep 15 significant digits. For 1234.5 (exponent 3) that is 11
    // decimals, "1234.50000000000", trimmed to "1234.5"; for 0.00001 (exponent -5) it is 19
    // decimals, trimmed to "0.00001".
    std::snprintf(buffer, sizeof buffer, "%.*f", 14 - exponent, value);
    text = buffer;
    if (text.find('.') != std::string::npos) {
      while (text.back() == '0') text.pop_back();
      if (text.back() == '.') text.pop_back();
    }
  }
  // Applied after formatting, so the mantissa of the exponential form gets the chosen point too.
  for (char& c : text)
    if (c == '.') c = decimal_point;
  return text;
}
