#pragma once
// A minimal Excel worksheet (BIFF records: BOF, CODEPAGE, one LABEL per cell, EOF) that Excel,
// LibreOffice and xlrd open. Every cell is a text cell holding CP949 bytes.

#include <QString>
#include <QtGlobal>

#include <functional>
#include <string>
#include <string_view>

class QIODevice;

// Longest text a LABEL cell holds, in bytes.
inline constexpr std::size_t kLabelTextLimit = 250;
// Row indexes are 16-bit: rows 0..65535, heading rows included.
inline constexpr qint64 kWorksheetRowLimit = 65536;
inline constexpr qint64 kWorksheetColumnLimit = 256;
// Past this many rows (heading rows included) common readers of this worksheet format refuse the
// file (xlrd does; LibreOffice reads on), so the user is asked first.
inline constexpr qint64 kWorksheetCommonReaderRowLimit = 16384;
// The code page declared in the CODEPAGE record: Korean (CP949).
inline constexpr quint16 kWorksheetCodePage = 949;

// Writes the BOF record with `build_number`, then a CODEPAGE record declaring CP949, so that
// readers on any system decode the Korean text. False when the device refused the bytes.
bool BeginWorksheet(QIODevice& out, quint16 build_number);
// One LABEL record; text longer than kLabelTextLimit is cut by TrimToCharBoundary.
bool WriteLabelCell(QIODevice& out, quint16 row, quint16 column, std::string_view text);
bool EndWorksheet(QIODevice& out);

// When `text` is longer than `limit` bytes, its first `limit` bytes, or one byte less when the
// byte at `limit` (counted from 1) begins a double-byte character. Lead and trail bytes are told
// apart by reading the text from its start, so a trail byte that looks like a lead byte is kept.
std::string_view TrimToCharBoundary(std::string_view text, std::size_t limit);

// What the worksheet needs of a list: the exported columns in order and a forward-only walk
// over its records. Texts are CP949 bytes, already in their cell form.
class WorksheetSource {
 public:
  virtual ~WorksheetSource() = default;
  virtual int ColumnCount() const = 0;
  virtual std::string FieldName(int column) const = 0;
  virtual std::string TitleCaption(int column) const = 0;
  // Known before the walk, so that a list too long for the worksheet is refused up front.
  virtual qint64 RecordCount() const = 0;
  // Each returns false when the list could not be read.
  virtual bool First() = 0;
  virtual bool Next() = 0;
  virtual bool AtEnd() const = 0;
  virtual bool CellText(int column, std::string* text) = 0;
};

struct WorksheetOptions {
  bool include_title_row = false;
  // Called before every cell, so the caller's window can repaint during a long export.
  std::function<void()> before_cell;
  // Called after each record with the records written and RecordCount().
  std::function<void(qint64 written, qint64 total)> on_record;
};

struct WorksheetResult {
  bool ok = false;
  QString error;  // Korean, for the user; empty when ok
  qint64 records_written = 0;
};

// Writes the whole worksheet: field names in row 0, the title captions in row 1 when asked for,
// then one row per record. A list with more rows than the worksheet can address is refused
// before anything is written. On a failure midway the records written so far stay.
WorksheetResult WriteWorksheet(QIODevice& out, WorksheetSource& source, const WorksheetOptions& options);
// The same into the file at `path`, replacing any file there; the file is not created when the
// list is refused.
WorksheetResult WriteWorksheet(const QString& path, WorksheetSource& source, const WorksheetOptions& options);

// Cell text of a memo field while memo contents are not exported: "<메모>" in CP949.
inline constexpr std::string_view kMemoPlaceholder = "<\xB8\xDE\xB8\xF0>";

// Cell texts for fields that are not text, as Excel's general number format shows them: at most
// 15 significant digits, no trailing zeros, exponent form only for very large or small values.
std::string GeneralNumberText(double value, char decimal_point = '.');
