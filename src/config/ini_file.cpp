/*
 * Holds a profile-style INI file as a list of lines, each with its own line ending, read once in
 * the constructor. Lookups find the first header with a matching name, then the first matching key
 * before the next header. Writes edit a single line in that list or insert one. Contents joins the
 * lines back together, so untouched lines come out byte for byte, and Save hands that text to
 * QSaveFile.
 */
#include "config/ini_file.h"

#include "config/profile_number.h"

#include <QFile>
#include <QSaveFile>

namespace {

constexpr std::size_t npos = static_cast<std::size_t>(-1);

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Only ASCII letters fold to lower case; CP949 bytes compare exactly.
    auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; };
    if (lower(static_cast<unsigned char>(a[i])) != lower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// The section name of a header line "[name]", if the line is one.
std::optional<std::string_view> SectionName(std::string_view line) {
  std::string_view t = Trim(line);
  if (t.empty() || t.front() != '[') return std::nullopt;
  // Anything after the first ']' on a header line is ignored.
  const std::size_t close = t.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return Trim(t.substr(1, close - 1));
}

// Key and value of a "key = value" line.
bool SplitKeyValue(std::string_view line, std::string_view* key, std::string_view* value) {
  // The line splits at the first '=', so a value may contain '=' but a key cannot.
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) return false;
  *key = Trim(line.substr(0, eq));
  *value = Trim(line.substr(eq + 1));
  return true;
}

std::string OneLine(std::string_view value) {
  const std::size_t stop = value.find_first_of("\r\n");
  return std::string(stop == std::string_view::npos ? value : value.substr(0, stop));
}

}  // namespace

IniFile::IniFile(QString path) : path_(std::move(path)) {
  QFile file(path_);
  if (!file.open(QIODevice::ReadOnly)) return;
  const QByteArray data = file.readAll();
  std::string_view all(data.constData(), static_cast<std::size_t>(data.size()));
  // The first line that ends in a line break sets the ending used for new lines; a file with no
  // line break keeps "\r\n".
  bool eol_seen = false;
  while (!all.empty()) {
    const std::size_t nl = all.find('\n');
    Line line;
    // A last line without a break keeps an empty eol, so Save adds none. A file that ends in a
    // break yields no extra empty line, so it is written back unchanged.
    if (nl == std::string_view::npos) {
      line.text = std::string(all);
      all = {};
    } else {
      std::string_view text = all.substr(0, nl);
      if (!text.empty() && text.back() == '\r') {
        text.remove_suffix(1);
        line.eol = "\r\n";
      } else {
        line.eol = "\n";
      }
      line.text = std::string(text);
      all.remove_prefix(nl + 1);
      if (!eol_seen) {
        default_eol_ = line.eol;
        eol_seen = true;
      }
    }
    lines_.push_back(std::move(line));
  }
}

std::size_t IniFile::FindSection(std::string_view section) const {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const auto name = SectionName(lines_[i].text);
    // Only the first section of a given name is used; later sections with the same name are never
    // read or written.
    if (name && EqualsNoCase(*name, section)) return i;
  }
  return npos;
}

std::size_t IniFile::SectionEnd(std::size_t header) const {
  std::size_t i = header + 1;
  while (i < lines_.size() && !SectionName(lines_[i].text)) ++i;
  return i;
}

std::size_t IniFile::FindKey(std::size_t header, std::string_view key) const {
  const std::size_t end = SectionEnd(header);
  for (std::size_t i = header + 1; i < end; ++i) {
    std::string_view k, v;
    if (SplitKeyValue(lines_[i].text, &k, &v) && EqualsNoCase(k, key)) return i;
  }
  return npos;
}

std::optional<std::string> IniFile::Value(std::string_view section, std::string_view key) const {
  const std::size_t header = FindSection(section);
  if (header == npos) return std::nullopt;
  const std::size_t at = FindKey(header, key);
  if (at == npos) return std::nullopt;
  std::string_view k, v;
  SplitKeyValue(lines_[at].text, &k, &v);
  return std::string(v);
}

std::string IniFile::ReadString(std::string_view section, std::string_view key, std::string_view fallback) const {
  auto v = Value(section, key);
  return v ? *v : std::string(fallback);
}

std::int32_t IniFile::ReadInteger(std::string_view section, std::string_view key, std::int32_t fallback) const {
  auto v = Value(section, key);
  if (!v) return fallback;
  // A value that is present but cannot be parsed also gives the fallback.
  return ParseProfileInteger(*v).value_or(fallback);
}

double IniFile::ReadFloat(std::string_view section, std::string_view key, double fallback) const {
  auto v = Value(section, key);
  if (!v) return fallback;
  return ParseProfileFloat(*v).value_or(fallback);
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  // The key is written as the caller gave it, with no blanks around '='.
  std::string text = std::string(key) + "=" + OneLine(value);
  std::size_t header = FindSection(section);
  if (header == npos) {
    // A last line without a break gets one first, or the new header would join onto it.
    if (!lines_.empty() && lines_.back().eol.empty()) lines_.back().eol = default_eol_;
    lines_.push_back({"[" + std::string(section) + "]", default_eol_});
    lines_.push_back({std::move(text), default_eol_});
    return;
  }
  const std::size_t at = FindKey(header, key);
  if (at != npos) {
    lines_[at].text = std::move(text);
    return;
  }
  // After the last non-blank line of the section, so blank lines between sections stay between them.
  std::size_t insert = SectionEnd(header);
  while (insert > header + 1 && Trim(lines_[insert - 1].text).empty()) --insert;
  // Example: lines "[A]", "x=1", "", "[B]" give a section end of 3; backing over the blank line
  // puts the new key at 2, right after "x=1". When the insert point follows the file's last line
  // and that line has no break, it gets one.
  if (insert > 0 && lines_[insert - 1].eol.empty()) lines_[insert - 1].eol = default_eol_;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insert), Line{std::move(text), default_eol_});
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
  WriteString(section, key, std::to_string(value));
}

void IniFile::WriteFloat(std::string_view section, std::string_view key, double value) {
  WriteString(section, key, FormatProfileFloat(value));
}

std::string IniFile::Contents() const {
  std::string out;
  for (const Line& line : lines_) {
    out += line.text;
    out += line.eol;
  }
  return out;
}

bool IniFile::Save() {
  QSaveFile file(path_);
  if (!file.open(QIODevice::WriteOnly)) return false;
  const std::string data = Contents();
  // A short write cancels the save, so the temporary file is dropped and the old file stays.
  if (file.write(data.data(), static_cast<qint64>(data.size())) != static_cast<qint64>(data.size())) {
    file.cancelWriting();
    return false;
  }
  // commit does the rename; if it fails, the old file is also left in place.
  return file.commit();
}
