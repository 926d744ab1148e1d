/*
 * Text helpers for SQL. ParseNamedParams rewrites ":NAME" parameters into "?" and lists their
 * names. SetNamedValue and FindNamedValue keep values in a small list keyed by upper-cased name,
 * and ValuesInOrder lines them up with the parsed names for binding. SplitSqlScript cuts a script
 * into statements. Both scanners step over quoted texts and comments as whole units, so a ":" or
 * ";" inside them is taken for neither a parameter nor a separator.
 */
#include "db/sql_params.h"

namespace db {
namespace {
// "$" may follow but not start a name, so ":$X" stays as text.
bool IsNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '$'; }
}  // namespace

std::string UpperAscii(std::string_view text) {
  std::string result(text);
  for (char& c : result)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return result;
}

bool IsPlainSqlName(std::string_view name) {
  if (name.empty() || !IsNameStart(name.front())) return false;
  for (char c : name)
    if (!IsNameChar(c)) return false;
  return true;
}

ParsedSql ParseNamedParams(std::string_view sql) {
  ParsedSql out;
  out.text.reserve(sql.size());
  std::size_t i = 0;
  const std::size_t n = sql.size();
  while (i < n) {
    const char c = sql[i];
    if (c == '\'' || c == '"') {
      // A quoted text runs to the matching quote; a doubled quote stays inside.
      std::size_t j = i + 1;
      while (j < n) {
        if (sql[j] == c) {
          // In 'it''s' the pair '' is stepped over, so the quoted text ends at the last quote, not
          // after "it".
          if (j + 1 < n && sql[j + 1] == c) {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      // An unclosed quote runs to the end of the input, so nothing after it is read as a
      // parameter.
      const std::size_t end = j < n ? j + 1 : n;
      out.text.append(sql.substr(i, end - i));
      i = end;
    } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      std::size_t j = sql.find('\n', i);
      if (j == std::string_view::npos) j = n;
      out.text.append(sql.substr(i, j - i));
      i = j;
    } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      std::size_t j = sql.find("*/", i + 2);
      j = (j == std::string_view::npos) ? n : j + 2;
      out.text.append(sql.substr(i, j - i));
      i = j;
    } else if (c == ':' && i + 1 < n && sql[i + 1] == ':') {
      out.text.append("::");
      i += 2;
    } else if (c == ':' && i + 1 < n && IsNameStart(sql[i + 1])) {
      std::size_t j = i + 1;
      while (j < n && IsNameChar(sql[j])) ++j;
      // Example: "a = :from AND b = :From" becomes "a = ? AND b = ?" with params FROM, FROM.
      out.params.push_back(UpperAscii(sql.substr(i + 1, j - i - 1)));
      out.text.push_back('?');
      i = j;
    } else {
      out.text.push_back(c);
      ++i;
    }
  }
  return out;
}

std::vector<std::string> SplitSqlScript(std::string_view script) {
  std::vector<std::string> statements;
  std::string current;
  std::string terminator = ";";
  // True once the current piece holds anything but blanks; comments are not copied into it, so a
  // comment-only piece flushes as nothing.
  bool has_code = false;
  std::size_t i = 0;
  const std::size_t n = script.size();
  auto flush = [&] {
    std::size_t b = current.find_first_not_of(" \t\r\n");
    std::size_t e = current.find_last_not_of(" \t\r\n");
    if (has_code && b != std::string::npos) {
      std::string statement = current.substr(b, e - b + 1);
      // isql's "SET TERM x": statements holding ";" themselves (trigger bodies) end with x instead.
      static constexpr std::string_view kSetTerm = "SET TERM ";
      // With "SET TERM ^ ;" the piece ends at the ";" as "SET TERM ^", so the terminator becomes
      // "^"; a later "SET TERM ; ^" ends at "^" and sets it back to ";".
      if (UpperAscii(statement.substr(0, kSetTerm.size())) == kSetTerm) {
        std::string next = statement.substr(kSetTerm.size());
        next.erase(0, next.find_first_not_of(" \t\r\n"));
        if (!next.empty()) terminator = next;
      } else {
        statements.push_back(std::move(statement));
      }
    }
    current.clear();
    has_code = false;
  };
  while (i < n) {
    const char c = script[i];
    if (c == '\'' || c == '"') {
      std::size_t j = i + 1;
      while (j < n && !(script[j] == c && !(j + 1 < n && script[j + 1] == c))) j += (script[j] == c) ? 2 : 1;
      const std::size_t end = j < n ? j + 1 : n;
      current.append(script.substr(i, end - i));
      has_code = true;
      i = end;
    } else if (c == '-' && i + 1 < n && script[i + 1] == '-') {
      std::size_t j = script.find('\n', i);
      // A line comment stops at its newline, which is then copied by the ordinary path.
      i = j == std::string_view::npos ? n : j;
    } else if (c == '/' && i + 1 < n && script[i + 1] == '*') {
      std::size_t j = script.find("*/", i + 2);
      i = j == std::string_view::npos ? n : j + 2;
    } else if (script.substr(i, terminator.size()) == terminator) {
      flush();
      i += terminator.size();
    } else {
      if (c != ' ' && c != '\t' && c != '\r' && c != '\n') has_code = true;
      current.push_back(c);
      ++i;
    }
  }
  // A last statement without a terminator is still kept.
  flush();
  return statements;
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) text += '\n';
    text += lines[i];
  }
  return text;
}

// ":from" and "FROM" both become the key FROM; setting it again replaces the value in place and
// keeps its position.
void SetNamedValue(NamedValues& values, std::string_view name, Value value) {
  std::string key = UpperAscii(name);
  if (!key.empty() && key.front() == ':') key.erase(0, 1);
  for (auto& p : values)
    if (p.first == key) {
      p.second = std::move(value);
      return;
    }
  values.emplace_back(std::move(key), std::move(value));
}

// No conversion happens here: the caller passes the name upper-cased and without a colon.
const Value* FindNamedValue(const NamedValues& values, std::string_view upper_name) {
  for (const auto& p : values)
    if (p.first == upper_name) return &p.second;
  return nullptr;
}

std::vector<Value> ValuesInOrder(const NamedValues& values, const std::vector<std::string>& names) {
  std::vector<Value> ordered;
  ordered.reserve(names.size());
  for (const std::string& name : names) {
    const Value* v = FindNamedValue(values, name);
    // A name without a value binds as a default Value, which is NULL.
    ordered.push_back(v ? *v : Value());
  }
  return ordered;
}

}  // namespace db
