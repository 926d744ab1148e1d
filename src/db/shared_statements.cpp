/*
 * Two text helpers: DigitsOnly keeps the decimal digits of a prefix of bounded width, and
 * RecordingFilePath joins a recordings folder with the bare name of a stored file.
 */
#include "db/shared_statements.h"


#include <QFileInfo>

std::string DigitsOnly(std::string_view text, int length) {
  std::size_t limit = length <= 0 ? text.size() : static_cast<std::size_t>(length);
  // Example: "02-1234" with length 4 scans only "02-1" and gives "021".
  limit = std::min({limit, text.size(), std::size_t{126}});
  std::string digits;
  for (std::size_t i = 0; i < limit; ++i) {
    const char c = text[i];
    if (c == '\0') break;
    if (c >= '0' && c <= '9') digits.push_back(c);
  }
  return digits;
}

QString RecordingFilePath(const QString& folder, const QString& file) {
  // Both separators end a folder part: names may come from the Windows program's rows.
  QString name = file;
  const qsizetype cut = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
  // "C:\rec\a.wav" becomes "a.wav"; a name without a separator is kept whole.
  if (cut >= 0) name = name.mid(cut + 1);
  QString base = folder;
  if (base.endsWith(QLatin1Char('/'))) base.chop(1);
  return base + QLatin1Char('/') + name;
}
