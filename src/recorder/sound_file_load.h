#pragma once
// A sound file read whole into the capture format, for the file input.

#include "recorder/audio_format.h"

#include <QString>

#include <cstdint>
#include <vector>

// Any file libsndfile reads, mixed to the format's channels, resampled to its rate and written
// as its PCM bytes. False, with the reason in Korean, when the file cannot be used.
bool LoadSoundFile(const QString& path, const AudioFormat& format, std::vector<std::uint8_t>& out, QString& error);
