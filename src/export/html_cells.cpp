/*
 * Writes the export's HTML piece by piece, each writer returning false as soon as the device takes
 * fewer bytes than given. Callers must follow a fixed order. WriteHtmlHead opens the document and
 * table and writes the title row. The heading, text, number and memo cell writers fill the rows,
 * and WriteHtmlEnd closes table, body and document.
 */
#include "export/html_cells.h"

#include "config/cp949.h"

#include <charconv>

namespace {

// A short write counts as failure, so every writer chained with && stops at the first one.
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

}  // namespace

// Works byte by byte on the CP949 text and replaces only & < > and the double quote; for example
// a<b gives a&lt;b.
std::string HtmlEscaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

bool WriteHtmlLine(QIODevice& out, std::string_view text) { return Put(out, text) && Put(out, "\n"); }

bool WriteHtmlTextCell(QIODevice& out, std::string_view text) {
  return Put(out, "<td>") && Put(out, HtmlEscaped(text)) && Put(out, "</td>\n");
}

bool WriteHtmlIntegerCell(QIODevice& out, std::int64_t value) {
  char digits[24];
  // 24 chars hold any 64-bit integer, whose longest form is 20 chars with its sign.
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  return Put(out, "<td align='Right'>") && Put(out, std::string_view(digits, end - digits)) && Put(out, "</td>");
}

bool WriteHtmlFloatCell(QIODevice& out, float value) {
  // Fixed notation with six decimals and a '.' whatever the process's locale says.
  char digits[64];
  // The fixed format writes, for example, 1.5 as 1.500000.
  const auto result = std::to_chars(digits, digits + sizeof digits, static_cast<double>(value),
                                    std::chars_format::fixed, 6);
  if (result.ec != std::errc()) return false;
  return Put(out, "<td align='Right'>") && Put(out, std::string_view(digits, result.ptr - digits)) &&
         Put(out, "</td>");
}

bool WriteHtmlMemoCell(QIODevice& out, std::string_view text) {
  return Put(out, "<td>") && Put(out, HtmlEscaped(text)) && Put(out, "</td>\n");
}

bool WriteHtmlHead(QIODevice& out, std::string_view title) {
  // The title is cut to 79 bytes before escaping, so the escaped text can be longer. The same text
  // is both the window title and the table's first row.
  const std::string shown = HtmlEscaped(cp949::CutToBytes(title, 79));
  const std::string gulim(kGulim);
  return WriteHtmlLine(out, "<html>") && WriteHtmlLine(out, "<head> ") && WriteHtmlLine(out, kContentTypeLine) &&
         WriteHtmlLine(out, "<title>" + shown + "</title>") &&
         WriteHtmlLine(out, "<meta name=\"generator\" content=\"(" + std::string(kJu) + ")Orvandel\"> ") &&
         WriteHtmlLine(out, "</head>") && WriteHtmlLine(out, "<body>") &&
         WriteHtmlLine(out, "<table  bgcolor='white' border='1' cellspacing='1' cellpadding='1' align='left' "
                            "style='font-family:" + gulim + "; font-size:13px;' >") &&
         WriteHtmlLine(out, "<tr bgcolor='#00D8E9EC'>") &&
         WriteHtmlLine(out, "<td align='Center'><font face = '" + gulim + "' size=2.5>" + shown + "</font></td>") &&
         WriteHtmlLine(out, "</tr>");
}

bool WriteHtmlHeadingRow(QIODevice& out, const std::vector<std::string>& texts) {
  bool ok = WriteHtmlLine(out, "<tr bgcolor='yellow'>");
  // After a failed line the loop still iterates but writes nothing more, since ok short-circuits.
  for (const std::string& text : texts) ok = ok && WriteHtmlLine(out, "<td align='Center'>" + HtmlEscaped(text) + "</td>");
  return ok && WriteHtmlLine(out, "</tr>");
}

bool WriteHtmlEnd(QIODevice& out) {
  return WriteHtmlLine(out, "</table>") && WriteHtmlLine(out, "</body>") && WriteHtmlLine(out, "</html>");
}
