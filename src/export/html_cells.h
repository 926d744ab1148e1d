#pragma once
// The pieces of the HTML export: its head with the title row, the heading rows, the cells and the
// end. Lines end with a line feed only. Texts stay CP949 bytes; '&', '<', '>' and '"' in them are
// written as character references, so a field's text shows as it is and can neither break the
// table nor add markup to it.

#include <QIODevice>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// `text` with '&', '<', '>' and '"' replaced by references. CP949 trail bytes never take these
// values, so the replacement cannot split a character.
std::string HtmlEscaped(std::string_view text);

// The cell writers write exactly these bytes; each returns false when the device refused them.
bool WriteHtmlLine(QIODevice& out, std::string_view text);      // markup, line feed
bool WriteHtmlTextCell(QIODevice& out, std::string_view text);  // <td>text</td>, line feed
bool WriteHtmlIntegerCell(QIODevice& out, std::int64_t value);  // <td align='Right'>-12</td>
bool WriteHtmlFloatCell(QIODevice& out, float value);           // <td align='Right'>3.500000</td>
bool WriteHtmlMemoCell(QIODevice& out, std::string_view text);  // <td>text</td>, line feed; any length

// The document up to and including the title row. `title` is CP949, cut to 79 bytes at a
// character boundary.
bool WriteHtmlHead(QIODevice& out, std::string_view title);
// A yellow heading row of one centred cell per text.
bool WriteHtmlHeadingRow(QIODevice& out, const std::vector<std::string>& texts);
bool WriteHtmlEnd(QIODevice& out);
