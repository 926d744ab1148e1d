/*
 * Pure helpers that keep the end threshold at or below the start threshold and step the
 * sensitivity inside its limits.
 */
#include "settingsui/level_rules.h"

#include <algorithm>

namespace level_rules {

// Example: start 50, end 80 gives 50; start 90, end 80 keeps 80.
int EndAfterStartMoved(int start, int end) { return start < end ? start : end; }

int StartAfterEndMoved(int start, int end) { return start < end ? end : start; }

int BarValue(int slider_position) { return slider_position / 2; }

int SensitivityLeft(int value) { return std::clamp(value - kSensitivityStep, kSensitivityMin, kSensitivityMax); }

// Values of -25 and above are returned unchanged, e.g. -30 becomes -25 and -25 then stays.
int SensitivityRight(int value) {
  if (value >= kSensitivityRaiseBelow) return value;
  return std::clamp(value + kSensitivityStep, kSensitivityMin, kSensitivityMax);
}

}  // namespace level_rules
