#pragma once
// The 32-bit millisecond counter of voice activation. Elapsed time is the difference of two readings
// in unsigned 32-bit arithmetic, so the wrap after about 49.7 days does no harm.

#include <chrono>
#include <cstdint>
#include <functional>

using MsClock = std::function<std::uint32_t()>;

inline std::uint32_t SteadyMs() {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch()).count();
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms));
}

// Delays in milliseconds from single-precision seconds, truncated toward zero. The product is taken
// in double precision, so the float nearest 0.7 (0.69999998...) gives 699 ms.
inline std::uint32_t DelayMs(float seconds) {
  // The settings file is not validated: NaN reads as no delay and anything past an hour as an
  // hour, so no value can overflow the conversion below.
  constexpr double kLongest = 3600.0 * 1000.0;
  const double ms = static_cast<double>(seconds) * 1000.0;
  if (!(ms > 0.0)) return 0u;
  return static_cast<std::uint32_t>(ms < kLongest ? ms : kLongest);
}
