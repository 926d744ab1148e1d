/*
 * Converts between CP949 bytes and QString through iconv, using converters that each thread opens
 * on first use and resets before each conversion. Decoding puts U+FFFD in place of each byte it
 * cannot decode and then goes on. Encoding either stops at the first character CP949 lacks or
 * writes '?' for it, as the caller chooses. The settings form builds on both: a text CP949 cannot
 * hold is written with "&#x…;" references, and reading decodes them only when one of them names
 * such a character. CutToBytes walks lead bytes from the start, so fixed-size fields are cut on
 * character boundaries.
 */
#include "config/cp949.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace cp949 {
namespace {

// iconv descriptors are not thread-safe; one pair per thread, opened once.
class Converter {
 public:
  // iconv_open returns (iconv_t)-1 on failure; ok() tests for that, and callers then fall back
  // instead of converting.
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  // Resetting on every fetch means a conversion left unfinished on this thread cannot carry its
  // shift state into the next one.
  iconv_t get() {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // reset shift state
    return cd_;
  }
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

 private:
  iconv_t cd_;
};

// Each thread opens its own pair on the first call and keeps it until the thread ends.
Converter& Decoder() {
  thread_local Converter c("UTF-16LE", "CP949");
  return c;
}
Converter& Encoder() {
  thread_local Converter c("CP949", "UTF-16LE");
  return c;
}

// Pure ASCII reads the same in CP949 and Latin-1, so such text skips iconv entirely.
bool IsAscii(std::string_view bytes) {
  for (unsigned char b : bytes)
    if (b >= 0x80) return false;
  return true;
}

}  // namespace

QString ToQString(std::string_view bytes) {
  if (IsAscii(bytes)) return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
  Converter& conv = Decoder();
  // Without a converter the bytes are shown as Latin-1: the text is garbled but still has one
  // character per byte.
  if (!conv.ok()) return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
  iconv_t cd = conv.get();
  // One UTF-16 unit per input byte is enough, because a one-byte character and a two-byte
  // character each give one unit; the extra slot is spare.
  std::vector<char16_t> out(bytes.size() + 1);
  char* in_ptr = const_cast<char*>(bytes.data());
  size_t in_left = bytes.size();
  char* out_ptr = reinterpret_cast<char*>(out.data());
  size_t out_left = out.size() * sizeof(char16_t);
  while (in_left > 0) {
    // A successful return means all input was consumed, so the loop ends.
    if (iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) != static_cast<size_t>(-1)) break;
    if (errno == EILSEQ || errno == EINVAL) {
      // Not CP949 (or a lead byte cut off at the end): show a replacement and go on.
      *reinterpret_cast<char16_t*>(out_ptr) = u'\uFFFD';
      out_ptr += sizeof(char16_t);
      out_left -= sizeof(char16_t);
      // Skipping only one byte lets a valid character that starts at the next byte still decode: a
      // stray lead byte followed by ASCII 'A' gives U+FFFD and then 'A'.
      ++in_ptr;
      --in_left;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    } else {
      break;  // E2BIG cannot happen: every byte yields at most one UTF-16 unit
    }
  }
  // The bytes written, divided by two, give the unit count.
  const auto units = static_cast<qsizetype>((out_ptr - reinterpret_cast<char*>(out.data())) / 2);
  return QString(reinterpret_cast<const QChar*>(out.data()), units);
}

namespace {

// Encodes, and on a character CP949 lacks either stops (returns false, *bad set) or puts '?'.
bool Encode(const QString& text, std::string* out, bool lossy, QString* bad) {
  // Cleared first, so a refused text leaves out empty.
  out->clear();
  if (text.isEmpty()) return true;
  Converter& conv = Encoder();
  if (!conv.ok()) return false;
  iconv_t cd = conv.get();
  const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
  char* in_ptr = reinterpret_cast<char*>(const_cast<char16_t*>(units));
  size_t in_left = static_cast<size_t>(text.size()) * sizeof(char16_t);
  // CP949 needs at most two bytes per UTF-16 unit, and a '?' for a surrogate pair uses one byte
  // for two units, so this size covers every case.
  std::string buffer(static_cast<size_t>(text.size()) * 2 + 4, '\0');
  char* out_ptr = buffer.data();
  size_t out_left = buffer.size();
  while (in_left > 0) {
    if (iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) != static_cast<size_t>(-1)) break;
    if (errno != EILSEQ && errno != EINVAL) return false;
    // Which character failed: one UTF-16 unit, or a surrogate pair.
    const auto index = static_cast<qsizetype>((in_ptr - reinterpret_cast<const char*>(units)) / 2);
    qsizetype width = 1;
    if (text.at(index).isHighSurrogate() && index + 1 < text.size() && text.at(index + 1).isLowSurrogate())
      width = 2;
    if (!lossy) {
      if (bad) *bad = text.mid(index, width);
      return false;
    }
    *out_ptr++ = '?';
    --out_left;
    // Skipping the whole pair writes an emoji as one '?' rather than two.
    in_ptr += width * 2;
    in_left -= static_cast<size_t>(width) * 2;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  buffer.resize(static_cast<size_t>(out_ptr - buffer.data()));
  *out = std::move(buffer);
  return true;
}

}  // namespace

std::optional<std::string> FromQString(const QString& text, QString* error) {
  std::string out;
  QString bad;
  // An empty bad after a failure means iconv failed for some other reason, such as having no
  // converter, and the general message is used instead.
  if (Encode(text, &out, false, &bad)) return out;
  if (error) {
    *error = bad.isEmpty()
                 ? QStringLiteral("글자를 변환할 수 없습니다.")
                 : QStringLiteral("'%1' 문자는 저장할 수 없습니다. 한글, 영문, 숫자와 기본 기호만 사용할 수 있습니다.").arg(bad);
  }
  return std::nullopt;
}

std::string FromQStringLossy(const QString& text) {
  std::string out;
  Encode(text, &out, true, nullptr);
  return out;
}

namespace {

bool Holds(const QString& character) { return FromQString(character).has_value(); }

// The reference at `at` ("&#x" hex digits ";"): its code point, and where it ends.
bool ParseReference(const QString& text, qsizetype at, char32_t* code, qsizetype* end) {
  // Example: at "&#xE9;" the loop reads E and 9, the value is 0xE9, and end is the index just
  // after ';'.
  if (!text.mid(at, 3).startsWith(QLatin1String("&#x"))) return false;
  qsizetype i = at + 3;
  char32_t value = 0;
  int digits = 0;
  // Reading up to seven digits lets an over-long reference be seen and refused, instead of being
  // cut after six digits.
  while (i < text.size() && digits < 7) {
    const char16_t c = text.at(i).unicode();
    const int d = c >= '0' && c <= '9'   ? c - '0'
                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                  : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                         : -1;
    if (d < 0) break;
    value = value * 16 + static_cast<char32_t>(d);
    ++digits;
    ++i;
  }
  if (digits == 0 || digits > 6 || i >= text.size() || text.at(i) != QLatin1Char(';')) return false;
  // Values beyond Unicode or in the surrogate range are not code points, so the reference stays
  // literal text.
  if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
  *code = value;
  *end = i + 1;
  return true;
}

}  // namespace

std::string ToSettingText(const QString& text) {
  // A text CP949 fully holds is stored byte for byte, with no '&' escaped. That is why reading
  // must not decode references in such a text.
  if (auto plain = FromQString(text)) return *plain;
  std::string out;
  for (qsizetype i = 0; i < text.size();) {
    const qsizetype width = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
    const QString character = text.mid(i, width);
    i += width;
    // '&' is escaped only on this path, so a literal "&#x…;" next to a foreign character is not
    // taken for a reference when read back.
    if (character == QLatin1String("&")) {
      out += "&#x26;";
    } else if (auto bytes = FromQString(character)) {
      out += *bytes;
    } else {
      char reference[16];
      // A surrogate pair is first joined into one code point; for "é" this gives E9 and the
      // reference "&#xE9;".
      const char32_t code = width == 2 ? QChar::surrogateToUcs4(character.at(0), character.at(1)) : character.at(0).unicode();
      std::snprintf(reference, sizeof reference, "&#x%X;", static_cast<unsigned>(code));
      out += reference;
    }
  }
  return out;
}

QString FromSettingText(std::string_view bytes) {
  const QString text = ToQString(bytes);
  if (!text.contains(QLatin1String("&#x"))) return text;
  QString decoded;
  bool foreign = false;
  for (qsizetype i = 0; i < text.size();) {
    char32_t code = 0;
    qsizetype end = 0;
    if (ParseReference(text, i, &code, &end)) {
      const QString character = QString::fromUcs4(&code, 1);
      if (!Holds(character)) foreign = true;
      decoded += character;
      i = end;
    } else {
      decoded += text.at(i++);
    }
  }
  // Example: "&#x41;" alone reads back as those six characters, because 'A' is in CP949, while
  // "jos&#xE9;" reads as "josé".
  return foreign ? decoded : text;
}

std::string_view CutToBytes(std::string_view bytes, std::size_t max_bytes) {
  std::size_t pos = 0;
  while (pos < bytes.size() && bytes[pos] != '\0') {
    // Example: with two two-byte characters and max_bytes 3, the result is a 2-byte prefix,
    // because the second character would end at byte 4.
    const std::size_t width = IsLeadByte(static_cast<unsigned char>(bytes[pos])) ? 2 : 1;
    if (pos + width > max_bytes || pos + width > bytes.size()) break;
    if (width == 2 && bytes[pos + 1] == '\0') break;  // a NUL is never a trail byte: it ends the text
    pos += width;
  }
  return bytes.substr(0, pos);
}

}  // namespace cp949
