#pragma once
// Every target defines the libFuzzer entry point; the corpus replay test calls the same function.

#include "fuzz/support/fuzz_check.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace fuzz {

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Splits `input` at the first line feed: the line (without it) and the rest.
inline std::string_view TakeLine(std::string_view& input) {
  const std::size_t nl = input.find('\n');
  const std::string_view line = input.substr(0, nl);
  input = nl == std::string_view::npos ? std::string_view() : input.substr(nl + 1);
  return line;
}

}  // namespace fuzz
