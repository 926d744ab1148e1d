#pragma once
#include <QString>

// "m:ss.mmm" under an hour, "h:mm:ss.mmm" from an hour on; the first field is not padded.
QString TimeToString(long long ms);
