/*
 * Reads a whole sound file through libsndfile as floats and mixes it to the target channel count.
 * It resamples with libsamplerate when the rates differ, then quantises to unsigned 8-bit or
 * little-endian signed 16-bit PCM in `out`. OpenSound checks the header first, so that buffer
 * sizes are never built from zero or negative counts. Each failure leaves a message in `error` and
 * returns false.
 */
#include "recorder/sound_file_load.h"

#include <QFile>

#include <samplerate.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>

namespace {

// The file opened for reading, or null with the reason in `error`.
SNDFILE* OpenSound(const QString& path, SF_INFO& info, QString& error) {
  // libsndfile expects a zeroed SF_INFO when opening for reading.
  info = SF_INFO{};
  SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
  if (!file) {
    error = QStringLiteral("입력 파일을 읽을 수 없습니다: %1 (%2)").arg(path, QString::fromLocal8Bit(sf_strerror(nullptr)));
    return nullptr;
  }
  // Zero channels or a zero rate would divide by zero further on, and negative frames would make a
  // negative buffer size.
  if (info.channels <= 0 || info.samplerate <= 0 || info.frames < 0) {
    sf_close(file);
    error = QStringLiteral("입력 파일의 형식이 잘못되었습니다: %1 (채널 %2, 샘플링 %3 Hz)")
                .arg(path)
                .arg(info.channels)
                .arg(info.samplerate);
    return nullptr;
  }
  return file;
}

}  // namespace

// The whole file as interleaved doubles in `format`'s rate and channels, then as PCM bytes.
bool LoadSoundFile(const QString& path, const AudioFormat& format, std::vector<std::uint8_t>& out, QString& error) {
  SF_INFO info;
  SNDFILE* file = OpenSound(path, info, error);
  if (!file) return false;
  std::vector<float> samples(static_cast<std::size_t>(info.frames * info.channels));
  // May read fewer frames than the header promised. From here on `frames`, the count actually
  // read, sizes everything.
  const sf_count_t frames = sf_readf_float(file, samples.data(), info.frames);
  sf_close(file);
  // To the capture channel count: mix down, or copy the one channel.
  std::vector<float> mixed(static_cast<std::size_t>(frames * format.channels));
  for (sf_count_t f = 0; f < frames; ++f) {
    double sum = 0;
    // The sum is used only when the channel counts differ.
    for (int c = 0; c < info.channels; ++c) sum += samples[static_cast<std::size_t>(f * info.channels + c)];
    for (int c = 0; c < format.channels; ++c) {
      // With equal counts each channel is copied. Otherwise every output channel gets the mean,
      // e.g. a stereo frame of 0.2 and 0.6 becomes 0.4 in mono, and mono 0.5 becomes 0.5 on both
      // stereo channels.
      mixed[static_cast<std::size_t>(f * format.channels + c)] =
          format.channels == info.channels ? samples[static_cast<std::size_t>(f * info.channels + c)]
                                           : static_cast<float>(sum / info.channels);
    }
  }
  if (info.samplerate != format.sample_rate && frames > 0) {
    const double ratio = static_cast<double>(format.sample_rate) / info.samplerate;
    // The size is an estimate plus 16 frames of slack, e.g. 44100 Hz down to 8000 Hz gives a ratio
    // of about 0.1814, so 1000 frames get room for about 197.
    std::vector<float> resampled(static_cast<std::size_t>((frames * ratio + 16) * format.channels));
    SRC_DATA d{};
    d.data_in = mixed.data();
    d.input_frames = static_cast<long>(frames);
    d.data_out = resampled.data();
    d.output_frames = static_cast<long>(resampled.size() / static_cast<std::size_t>(format.channels));
    d.src_ratio = ratio;
    if (src_simple(&d, SRC_SINC_MEDIUM_QUALITY, format.channels) != 0) {
      error = QStringLiteral("입력 파일의 샘플링 변환에 실패했습니다: %1").arg(path);
      return false;
    }
    // Cut to the frames the converter actually produced.
    resampled.resize(static_cast<std::size_t>(d.output_frames_gen * format.channels));
    mixed.swap(resampled);
  }
  out.clear();
  out.reserve(mixed.size() * static_cast<std::size_t>(format.bits / 8));
  for (float v : mixed) {
    // Clamped first, so resampling overshoot cannot wrap the integer samples.
    const double x = std::clamp(static_cast<double>(v), -1.0, 1.0);
    if (format.bits == 8) {
      // Unsigned 8-bit is centred on 128: -1.0 gives 0, 0 gives 128, and +1.0 gives 256, which is
      // clamped to 255.
      out.push_back(static_cast<std::uint8_t>(std::clamp(std::lround(x * 128.0) + 128, 0L, 255L)));
    } else {
      // +1.0 gives 32768, which is clamped to 32767.
      const auto s = static_cast<std::int16_t>(std::clamp(std::lround(x * 32768.0), -32768L, 32767L));
      // The low byte comes first (little-endian), e.g. -32768 is 0x8000 and is written as 0x00
      // then 0x80.
      out.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(s) & 0xff));
      out.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(s) >> 8));
    }
  }
  return true;
}

