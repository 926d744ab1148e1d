#pragma once
// RIFF WAVE files through libsndfile: the take writer (plain PCM in the capture format, or GSM 6.10
// at 8000 Hz mono), the player's reader, and the size of a file's audio data.

#include "recorder/audio_format.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

enum class RecordEncoding { kPlain = 0, kGsm610 = 1 };

// RECORD_WAVEOUT_RECORD_FORMAT: 0 plain, anything else compressed (1 is the default).
RecordEncoding RecordEncodingFromSetting(int value);

class WaveWriter {
 public:
  WaveWriter();
  ~WaveWriter();
  WaveWriter(const WaveWriter&) = delete;
  WaveWriter& operator=(const WaveWriter&) = delete;
  // Taking over another writer's file completes this one's first.
  WaveWriter& operator=(WaveWriter&& other) noexcept;

  // Creates `path`, which must not exist yet (an existing file is never replaced; `exists` says
  // when that was why it failed). The header is brought up to date after every write, so the file
  // stays valid while it grows.
  bool Create(const QString& path, const AudioFormat& input, RecordEncoding encoding, QString* error,
              bool* exists = nullptr);
  // PCM in the input format; whole frames only (a trailing part frame is kept for the next call).
  bool Write(const std::uint8_t* data, std::size_t bytes);
  // Completes the file; returns false when nothing was open.
  bool Close();
  bool IsOpen() const;
  const QString& Path() const { return path_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  QString path_;
};

class WaveReader {
 public:
  WaveReader();
  ~WaveReader();
  WaveReader(const WaveReader&) = delete;
  WaveReader& operator=(const WaveReader&) = delete;

  bool Open(const QString& path, QString* error = nullptr);
  void Close();
  bool IsOpen() const;
  int SampleRate() const;
  int Channels() const;
  long long Frames() const;
  long long LengthMs() const;
  // Reads up to `frames` frames of interleaved signed 16-bit samples; returns the frames read.
  long long ReadFrames(std::int16_t* out, long long frames);
  bool SeekMs(long long ms);
  long long PositionMs() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The size in bytes of the "data" chunk of a RIFF WAVE file, or -1 when the file is not one. A file
// whose header was not completed counts the bytes actually present.
long long WaveDataSize(const QString& path);

// What a take's file holds after RepairWaveHeader.
struct RepairedWave {
  long long data_bytes = -1;  // the "data" chunk's size; -1 when the file is not a RIFF WAVE file
  long long length_ms = 0;    // how long the audio plays
};

// Brings the header of a take whose writer never completed it (its program was killed) up to
// what the file holds: the RIFF and "data" sizes, and the sample count of a "fact" chunk. A trailing
// part of a frame or block is cut off. A complete file is left as it is.
RepairedWave RepairWaveHeader(const QString& path);
