// The data layer's statement text: ":NAME" parameters become "?" markers outside quotes and
// comments, scripts split at ";", and values convert between text and numbers.

#include "db/sql_params.h"
#include "db/value.h"
#include "fuzz/support/fuzz_target.h"

#include <cmath>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view sql = fuzz::AsText(data, size);

  const db::ParsedSql parsed = db::ParseNamedParams(sql);
  std::size_t name_bytes = 0;
  for (const std::string& name : parsed.params) {
    FUZZ_CHECK(db::IsPlainSqlName(name), "a parameter is a plain name");
    FUZZ_CHECK(db::UpperAscii(name) == name, "names come upper-cased");
    name_bytes += name.size();
  }
  // Each ":NAME" became one "?"; nothing else changed length.
  FUZZ_CHECK(parsed.text.size() == sql.size() - name_bytes, "only parameters are replaced");
  // No parameter is left behind: the text passes through a second time unchanged.
  const db::ParsedSql again = db::ParseNamedParams(parsed.text);
  FUZZ_CHECK(again.params.empty() && again.text == parsed.text, "every parameter was found");
  // Values line up with the markers, a NULL for each name without a value.
  db::NamedValues values;
  if (!parsed.params.empty()) db::SetNamedValue(values, ":" + parsed.params.front(), db::Value(std::int64_t{1}));
  const std::vector<db::Value> ordered = db::ValuesInOrder(values, parsed.params);
  FUZZ_CHECK(ordered.size() == parsed.params.size(), "one value per marker");

  for (const std::string& statement : db::SplitSqlScript(sql)) {
    FUZZ_CHECK(!statement.empty(), "no empty statement");
    FUZZ_CHECK(statement.find_first_of(" \t\r\n") != 0 && std::string(" \t\r\n").find(statement.back()) == std::string::npos,
               "statements are trimmed");
  }

  // A text value read as a number, whatever it holds; a double of any size read as an integer.
  const db::Value text{sql};
  (void)text.AsInteger();
  const double f = text.AsFloat();
  FUZZ_CHECK(!std::isnan(f) || sql.find_first_of("nN") != std::string_view::npos, "NaN only from a text saying so");
  if (size >= 8) {
    double d;
    std::memcpy(&d, data, 8);
    const db::Value number{d};
    (void)number.AsInteger();
    FUZZ_CHECK(db::Value(number.AsString()).AsFloat() == d || std::isnan(d), "a double's text reads back");
  }
  return 0;
}
