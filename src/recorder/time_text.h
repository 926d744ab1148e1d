#pragma once
#include <QString>

// "m:ss.mmm" under an hour, "h:mm:ss.mmm" from an hour on; the first field is not padded.
QString TimeToString(long long ms);

// The clock's four digits for a time text: its minutes and seconds ("0105" for "1:05.123"; from an
// hour on, those of the hour). Empty for a text that holds no time.
QString ClockDigits(const QString& time_text);
