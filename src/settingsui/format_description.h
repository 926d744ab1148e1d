#pragma once
// Capture formats as the settings dialog shows and offers them: the description "PCM - 11025 Hz,
// 8 Bit, Mono" and the formats of the format chooser.

#include "recorder/audio_format.h"

#include <QString>
#include <QVector>

#include <optional>

namespace format_description {

// The format-tag name ("PCM"), empty for a format that cannot be described.
QString TagName(const AudioFormat& format);
// "11025 Hz, 8 Bit, Mono"; empty for a format that cannot be described.
QString Text(const AudioFormat& format);
// Tag name, " - ", text; "알수 없는 포맷 입니다." when the format cannot be described.
QString Describe(const AudioFormat& format);

// What the capture device delivers and the take writer takes: PCM at 8000, 11025, 22050 and
// 44100 Hz, 8 and 16 bit, mono and stereo, in that order.
QVector<AudioFormat> ChooserFormats();

}  // namespace format_description
