#pragma once
// A settings file with the semantics of the Windows profile functions: sections and keys are found
// without regard to letter case, blanks around keys and values are ignored, a present key is
// replaced in place, a new key goes to the end of its section and a new section to the end of the
// file. Every line the program does not touch (comments, other sections, blank lines, bytes that
// are not text at all) is written back exactly as it was read. Values are CP949 bytes, untouched.
//
// Unlike the Windows functions, changes collect in memory and Save() replaces the file in one
// step (temporary file in the same folder, then rename), so a crash or a full disk leaves either
// the old file or the new one, never half of it.

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class IniFile {
 public:
  // Reads the file; a missing or unreadable file reads as empty.
  explicit IniFile(QString path);

  const QString& path() const { return path_; }

  std::optional<std::string> Value(std::string_view section, std::string_view key) const;
  std::string ReadString(std::string_view section, std::string_view key, std::string_view fallback) const;
  std::int32_t ReadInteger(std::string_view section, std::string_view key, std::int32_t fallback) const;
  double ReadFloat(std::string_view section, std::string_view key, double fallback) const;

  // A value is one line: anything from a line break on is not written.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, std::int32_t value);
  void WriteFloat(std::string_view section, std::string_view key, double value);

  // Replaces the file with the current contents. False when it could not be written; the old
  // file is then unchanged.
  bool Save();

  // The whole file as it would be written.
  std::string Contents() const;

 private:
  struct Line {
    std::string text;  // without its line ending
    std::string eol;   // "\r\n", "\n" or "" for a last line without one
  };

  // Index of the header line of the first section of that name, or npos.
  std::size_t FindSection(std::string_view section) const;
  // One past the last line that belongs to the section starting at header index `header`.
  std::size_t SectionEnd(std::size_t header) const;
  std::size_t FindKey(std::size_t header, std::string_view key) const;

  QString path_;
  std::vector<Line> lines_;
  std::string default_eol_ = "\r\n";
};
