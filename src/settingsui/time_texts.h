#pragma once
// The three time lists of the settings dialog, without the widgets: their choices, the text each
// stored value is shown as, and the number read back from what the user typed.

#include <QString>
#include <QStringList>

#include <optional>

namespace time_texts {

// "0", "0.1" .. "0.9", "1.0" .. "20.0".
QStringList StartTimeChoices();
// "2" .. "20".
QStringList EndTimeChoices();
// "30", "40", "50", "60", "90", "120".
QStringList StopTimeChoices();

// "%5.1f" with the blanks trimmed: 0.1 -> "0.1", 1 -> "1.0".
QString StartTimeText(float seconds);
// The shortest general text of the value widened to double, up to 15 significant digits:
// 7 -> "7", 0.1f -> "0.100000001490116".
QString EndTimeText(float seconds);
QString StopTimeText(int minutes);

// The number the text begins with (after blanks): "1.5초" -> 1.5, "abc" -> 0, "" -> 0.
double LeadingNumber(const QString& text);
// The whole number the text begins with: "40분" -> 40, "40.9" -> 40, "abc" -> 0. Values beyond
// the 32-bit range are held at its ends.
int LeadingInteger(const QString& text);

// The ranges the dialog accepts, so that no stored value overflows the millisecond arithmetic of
// voice activation: seconds 0..86400, minutes 0..1440 (0: no maximum). Empty when the value fits,
// else the Korean message naming the field.
inline constexpr double kMaxSeconds = 86400;
inline constexpr int kMaxMinutes = 1440;
std::optional<QString> CheckSeconds(const QString& field, double seconds);
std::optional<QString> CheckMinutes(const QString& field, int minutes);

}  // namespace time_texts
