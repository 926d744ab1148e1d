/*
 * Formats capture formats as text for the settings dialog and lists the formats its chooser
 * offers; an invalid format yields empty parts and a fixed "unknown format" message.
 */
#include "settingsui/format_description.h"

namespace format_description {

QString TagName(const AudioFormat& format) { return format.IsValid() ? QStringLiteral("PCM") : QString(); }

QString Text(const AudioFormat& format) {
  if (!format.IsValid()) return {};
  // Any channel count other than 1 is shown as "Stereo".
  return QStringLiteral("%1 Hz, %2 Bit, %3")
      .arg(format.sample_rate)
      .arg(format.bits)
      .arg(format.channels == 1 ? QStringLiteral("Mono") : QStringLiteral("Stereo"));
}

QString Describe(const AudioFormat& format) {
  const QString tag = TagName(format);
  const QString text = Text(format);
  if (tag.isEmpty() || text.isEmpty()) return QStringLiteral("알수 없는 포맷 입니다.");
  return tag + QStringLiteral(" - ") + text;
}

// Rate is the outer loop and channels the inner one, so the order is 8000/8/mono, 8000/8/stereo,
// 8000/16/mono and so on, 16 formats in all.
QVector<AudioFormat> ChooserFormats() {
  QVector<AudioFormat> formats;
  for (int rate : {8000, 11025, 22050, 44100}) {
    for (int bits : {8, 16}) {
      for (int channels : {1, 2}) formats.push_back(AudioFormat{rate, bits, channels});
    }
  }
  return formats;
}

}  // namespace format_description
