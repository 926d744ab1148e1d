#pragma once
// Checks of the fuzz targets. A failed check prints what was expected and aborts, which libFuzzer
// reports as a crash (keeping the input) and the corpus replay test reports as a failure.

#include <cstdio>
#include <cstdlib>

namespace fuzz {

// Name of the input being replayed (set by the corpus replay test), printed with a failed check.
inline const char*& CurrentInputName() {
  static const char* name = nullptr;
  return name;
}

[[noreturn]] inline void CheckFailed(const char* condition, const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: check failed: %s (%s)%s%s\n", file, line, condition, what,
               CurrentInputName() ? " input: " : "", CurrentInputName() ? CurrentInputName() : "");
  std::abort();
}

}  // namespace fuzz

#define FUZZ_CHECK(condition, what) \
  ((condition) ? static_cast<void>(0) : ::fuzz::CheckFailed(#condition, what, __FILE__, __LINE__))
