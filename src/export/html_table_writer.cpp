#include "export/html_table_writer.h"

#include "config/cp949.h"

#include <QFile>

#include <charconv>
#include <cstdio>
#include <exception>

namespace {

bool Put(QIODevice& out, std::string_view bytes) {
  return out.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
}

// "굴림" and "(주)" in CP949.
constexpr std::string_view kGulim = "\xB1\xBC\xB8\xB2";
constexpr std::string_view kJu = "\xC1\xD6";

// The texts are CP949, which is more than EUC-KR: a reader taking "euc-kr" at its word (as
// LibreOffice does) garbles the syllables only CP949 has, such as 똠. ks_c_5601-1987 is the
// label Windows gives code page 949, and LibreOffice, Excel and browsers read it as CP949.
constexpr std::string_view kContentTypeLine =
    "<meta http-equiv=\"content-type\" content=\"text/html; charset=ks_c_5601-1987\"> ";

bool IsHtmlColumn(const ExportColumn& column, bool include_memo) {
  return IsExportedColumn(column) && (include_memo || column.type != db::Field::Type::Blob);
}

}  // namespace

bool WriteHtmlLine(QIODevice& out, std::string_view text) { return Put(out, text) && Put(out, "\n"); }

bool WriteHtmlTextCell(QIODevice& out, std::string_view text) {
  return Put(out, "<td>") && Put(out, text) && Put(out, "</td>\n");
}

bool WriteHtmlIntegerCell(QIODevice& out, std::int64_t value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  return Put(out, "<td align='Right'>") && Put(out, std::string_view(digits, end - digits)) && Put(out, "</td>");
}

bool WriteHtmlFloatCell(QIODevice& out, float value) {
  // Fixed notation with six decimals and a '.' whatever the process's locale says.
  char digits[64];
  const auto result = std::to_chars(digits, digits + sizeof digits, static_cast<double>(value),
                                    std::chars_format::fixed, 6);
  if (result.ec != std::errc()) return false;
  return Put(out, "<td align='Right'>") && Put(out, std::string_view(digits, result.ptr - digits)) &&
         Put(out, "</td>");
}

bool WriteHtmlMemoCell(QIODevice& out, std::string_view text) {
  return Put(out, "<td>") && Put(out, text) && Put(out, "</td>\n");
}

ExportResult WriteHtmlTable(const QString& path, db::DataSet& data, const std::vector<ExportColumn>& columns,
                            const HtmlTableOptions& options) {
  ExportResult result;
  std::vector<const ExportColumn*> exported;
  for (const ExportColumn& column : columns)
    if (IsHtmlColumn(column, options.include_memo)) exported.push_back(&column);
  const std::string title(cp949::CutToBytes(options.title, 79));

  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    result.error = QStringLiteral("파일을 만들 수 없습니다: %1").arg(path);
    return result;
  }
  auto heading_row = [&](bool captions) {
    bool ok = WriteHtmlLine(file, "<tr bgcolor='yellow'>");
    for (const ExportColumn* column : exported)
      ok = ok && WriteHtmlLine(file, "<td align='Center'>" + (captions ? column->caption : column->field_name) + "</td>");
    return ok && WriteHtmlLine(file, "</tr>");
  };

  bool ok = false;
  try {
    const std::string gulim(kGulim);
    ok = WriteHtmlLine(file, "<html>") && WriteHtmlLine(file, "<head> ") &&
         WriteHtmlLine(file, kContentTypeLine) &&
         WriteHtmlLine(file, "<title>" + title + "</title>") &&
         WriteHtmlLine(file, "<meta name=\"generator\" content=\"(" + std::string(kJu) + ")Orvandel\"> ") &&
         WriteHtmlLine(file, "</head>") && WriteHtmlLine(file, "<body>") &&
         WriteHtmlLine(file, "<table  bgcolor='white' border='1' cellspacing='1' cellpadding='1' align='left' "
                             "style='font-family:" + gulim + "; font-size:13px;' >") &&
         WriteHtmlLine(file, "<tr bgcolor='#00D8E9EC'>") &&
         WriteHtmlLine(file, "<td align='Center'><font face = '" + gulim + "' size=2.5>" + title + "</font></td>") &&
         WriteHtmlLine(file, "</tr>") && heading_row(false) && (!options.include_title_row || heading_row(true));

    const qint64 total = ok ? data.RecordCount() : 0;
    if (ok) data.First();
    while (ok && !data.Eof()) {
      ok = WriteHtmlLine(file, "<tr>");
      for (const ExportColumn* column : exported) {
        if (!ok) break;
        const db::Field& field = data.FieldAt(column->field_index);
        switch (column->type) {
          case db::Field::Type::Text: ok = WriteHtmlTextCell(file, field.AsString()); break;
          case db::Field::Type::Integer: ok = WriteHtmlIntegerCell(file, field.AsInteger()); break;
          case db::Field::Type::Float: ok = WriteHtmlFloatCell(file, static_cast<float>(field.AsFloat())); break;
          case db::Field::Type::Blob: ok = WriteHtmlMemoCell(file, field.AsString()); break;
        }
      }
      ok = ok && WriteHtmlLine(file, "</tr>");
      if (!ok) break;
      ++result.records_written;
      if (options.on_record) options.on_record(result.records_written, total);
      data.Next();
    }
    ok = ok && WriteHtmlLine(file, "</table>") && WriteHtmlLine(file, "</body>") && WriteHtmlLine(file, "</html>");
    if (!ok) result.error = QStringLiteral("파일에 쓸 수 없습니다: %1").arg(file.errorString());
  } catch (const std::exception& e) {
    ok = false;
    result.error = QStringLiteral("자료를 읽을 수 없습니다: %1").arg(QString::fromLocal8Bit(e.what()));
  }
  if (!file.flush() && ok) {
    ok = false;
    result.error = QStringLiteral("파일에 쓸 수 없습니다: %1").arg(file.errorString());
  }
  file.close();
  result.ok = ok;
  return result;
}
