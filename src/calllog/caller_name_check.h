#pragma once
// The call record editor saves only with a caller's name of at least 4 bytes in CP949: two Hangul
// syllables or four Latin letters.

#include <QString>

inline constexpr int kMinCallerNameBytes = 4;

// The message shown when the name is too short.
QString CallerNameTooShortMessage();

// True when the name (as typed) takes at least 4 bytes in CP949. Characters CP949 cannot hold
// count as one byte each, so they never make a short name pass.
bool CallerNameLongEnough(const QString& name);
