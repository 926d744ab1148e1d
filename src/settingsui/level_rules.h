#pragma once
// The voice-activation levels of the settings dialog, without the widgets: the two threshold
// sliders that keep the end level at or below the start level, and the sensitivity steps.

namespace level_rules {

inline constexpr int kThresholdMax = 200;    // both threshold sliders run 0..200
inline constexpr int kSensitivityMin = -50;  // the sensitivity LED panel keeps -50..100
inline constexpr int kSensitivityMax = 100;
inline constexpr int kSensitivityStep = 5;
inline constexpr int kSensitivityRaiseBelow = -25;  // the right button raises only below this

// Where the end slider goes when the start slider has moved to `start`: down with it, never above.
int EndAfterStartMoved(int start, int end);
// Where the start slider goes when the end slider has moved to `end`: up with it, never below.
int StartAfterEndMoved(int start, int end);
// The LED bar (0..100) shows half of the slider last moved.
int BarValue(int slider_position);

// `rsbLeft`: 5 lower, not below -50. `rsbRight`: 5 higher, only while below -25.
int SensitivityLeft(int value);
int SensitivityRight(int value);

}  // namespace level_rules
