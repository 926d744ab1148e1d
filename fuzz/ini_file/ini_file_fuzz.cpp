// The settings file: read, change keys the program writes, write, read again. The file must come
// back byte for byte when nothing changed; after the changes every line the program did not write
// must come back byte for byte (a last line without a line end may gain one), and the changed keys
// must read back as written.

#include "config/ini_file.h"
#include "config/profile_number.h"
#include "fuzz/support/fuzz_target.h"
#include "fuzz/support/memory_file.h"

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Key {
  std::string_view section;
  std::string_view name;
};

// Keys the program really writes, in sections shared with the Windows program.
constexpr std::array<Key, 10> kKeys{{{"SECTION_BASE", "RECORD_WAVEIN_RECORD_PATH"},
                                     {"SECTION_BASE", "sound_level_starttimes"},
                                     {"SECTION_BASE", "wavein_volume"},
                                     {"USER_INFO", "office"},
                                     {"USER_INFO", "user_pwd"},
                                     {"USER_INFO", "backup_days"},
                                     {"GRID_FONT", "FONT_NAME"},
                                     {"GRID_FONT", "FONT_SIZE"},
                                     {"DATABASE_PATH", "database_server_domain"},
                                     {"SECTION_NEW", "key"}}};

struct Line {
  std::string text;
  std::string eol;
  friend bool operator==(const Line&, const Line&) = default;
};

std::vector<Line> Lines(std::string_view all) {
  std::vector<Line> lines;
  while (!all.empty()) {
    const std::size_t nl = all.find('\n');
    Line line;
    if (nl == std::string_view::npos) {
      line.text = std::string(all);
      all = {};
    } else {
      line.text = std::string(all.substr(0, nl));
      line.eol = "\n";
      if (!line.text.empty() && line.text.back() == '\r') {
        line.text.pop_back();
        line.eol = "\r\n";
      }
      all.remove_prefix(nl + 1);
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

std::string_view TrimBlanks(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// A line the program may have written: "key=..." for a changed key, or a new section's header.
bool IsWrittenLine(const Line& line, const std::vector<Key>& changed) {
  for (const Key& k : changed) {
    if (line.text.starts_with(std::string(k.name) + "=")) return true;
    if (line.text == "[" + std::string(k.section) + "]") return true;
  }
  return false;
}

// An old line the program may have replaced: "key = ..." for a changed key.
bool IsReplaceableLine(const Line& line, const std::vector<Key>& changed) {
  const std::size_t eq = line.text.find('=');
  if (eq == std::string::npos) return false;
  const std::string_view key = TrimBlanks(std::string_view(line.text).substr(0, eq));
  for (const Key& k : changed)
    if (SameNoCase(key, k.name)) return true;
  return false;
}

std::uint32_t Hash(std::string_view bytes) {
  std::uint32_t h = 2166136261u;
  for (unsigned char c : bytes) h = (h ^ c) * 16777619u;
  return h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = fuzz::AsText(data, size);
  const fuzz::MemoryFile original(input);
  IniFile ini(original.path());
  FUZZ_CHECK(ini.Contents() == input, "an unchanged file is written back byte for byte");

  // Every key of every section the program knows reads without harm.
  for (const Key& k : kKeys) {
    (void)ini.ReadInteger(k.section, k.name, 7);
    const double f = ini.ReadFloat(k.section, k.name, 0.5);
    FUZZ_CHECK(std::isfinite(f), "a float setting is finite");
  }

  // Three changes: a text made of the file's own first bytes (blanks, '=', '[', line ends, NULs),
  // an integer and a float, into keys picked by the input.
  const std::uint32_t h = Hash(input);
  const Key text_key = kKeys[h % kKeys.size()];
  const Key int_key = kKeys[(h >> 8) % kKeys.size()];
  const Key float_key = kKeys[(h >> 16) % kKeys.size()];
  const std::string value(input.substr(0, 48));
  std::int32_t number = -2147483647 - 1;
  float single = 0.1f;
  if (size >= 12) {
    std::memcpy(&number, data + size - 4, 4);
    std::memcpy(&single, data + 8, 4);
    if (!std::isfinite(single)) single = 0.1f;
  }

  ini.WriteString(text_key.section, text_key.name, value);
  ini.WriteInteger(int_key.section, int_key.name, number);
  ini.WriteFloat(float_key.section, float_key.name, static_cast<double>(single));
  const std::string written = ini.Contents();

  const fuzz::MemoryFile again(written);
  const IniFile reread(again.path());
  FUZZ_CHECK(reread.Contents() == written, "a written file reads back as written");

  // The last write to a key wins; earlier writes to the same key are overwritten.
  if (!(float_key.section == int_key.section && float_key.name == int_key.name)) {
    FUZZ_CHECK(reread.ReadInteger(int_key.section, int_key.name, number ^ 1) == number, "integer reads back");
  }
  FUZZ_CHECK(static_cast<float>(reread.ReadFloat(float_key.section, float_key.name, -1)) == single,
             "float reads back exactly in single precision");
  const bool text_overwritten = (text_key.section == int_key.section && text_key.name == int_key.name) ||
                                (text_key.section == float_key.section && text_key.name == float_key.name);
  if (!text_overwritten) {
    const std::string one_line = value.substr(0, value.find_first_of("\r\n"));
    FUZZ_CHECK(reread.ReadString(text_key.section, text_key.name, "\x01") == TrimBlanks(one_line),
               "text reads back as one trimmed line");
  }

  // Every other line is kept in order, byte for byte.
  const std::vector<Key> changed{text_key, int_key, float_key};
  const std::vector<Line> before = Lines(input);
  const std::vector<Line> after = Lines(written);
  std::size_t i = 0;
  for (std::size_t j = 0; j < after.size(); ++j) {
    if (i < before.size() && after[j] == before[i]) {
      ++i;
    } else if (i + 1 == before.size() && before[i].eol.empty() && after[j].text + after[j].eol == before[i].text + "\n") {
      ++i;  // the last line gained a line end because something was written after it
    } else if (i + 1 == before.size() && before[i].eol.empty() && after[j].text + after[j].eol == before[i].text + "\r\n") {
      ++i;
    } else if (i < before.size() && IsReplaceableLine(before[i], changed) && IsWrittenLine(after[j], changed)) {
      ++i;
    } else {
      FUZZ_CHECK(IsWrittenLine(after[j], changed), "a line the program did not write appears or changed");
    }
  }
  FUZZ_CHECK(i == before.size(), "a line the program did not write was lost");
  return 0;
}
