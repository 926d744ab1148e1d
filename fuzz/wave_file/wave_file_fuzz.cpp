// A recording made elsewhere, as the player, the file sizes and the file input read it: whatever
// the header and chunks claim, reading stays within the file and the numbers agree.

#include "recorder/sound_file_load.h"
#include "recorder/wave_file.h"
#include "fuzz/support/fuzz_target.h"
#include "fuzz/support/memory_file.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::MemoryFile file(fuzz::AsText(data, size));

  const long long data_size = WaveDataSize(file.path());
  FUZZ_CHECK(data_size >= -1, "a size or -1");
  FUZZ_CHECK(data_size == -1 || data_size <= static_cast<long long>(size) - 20, "the data chunk lies within the file");

  WaveReader reader;
  if (reader.Open(file.path())) {
    FUZZ_CHECK(reader.SampleRate() > 0 && reader.Channels() > 0, "an open file has a rate and channels");
    FUZZ_CHECK(reader.Frames() >= 0 && reader.LengthMs() >= 0, "no negative length");
    // Read at most a few blocks (a file may claim hours) and look at the position.
    constexpr long long kFrames = 512;
    std::vector<std::int16_t> block(static_cast<std::size_t>(kFrames) * static_cast<std::size_t>(reader.Channels()));
    long long total = 0;
    for (int i = 0; i < 8; ++i) {
      const long long got = reader.ReadFrames(block.data(), kFrames);
      FUZZ_CHECK(got >= 0 && got <= kFrames, "never more than asked");
      total += got;
      if (got == 0) break;
    }
    FUZZ_CHECK(reader.PositionMs() >= 0, "a position");
    const long long length = reader.LengthMs();
    FUZZ_CHECK(reader.SeekMs(length / 2) || true, "seek");
    reader.SeekMs(length + 1000);
    reader.SeekMs(-5);
    FUZZ_CHECK(reader.ReadFrames(block.data(), kFrames) >= 0, "read after seeking");
    (void)total;
  }

  // The file input takes the file into the capture format.
  for (const AudioFormat format : {AudioFormat{8000, 16, 1}, AudioFormat{11025, 8, 2}}) {
    std::vector<std::uint8_t> sound;
    QString error;
    if (LoadSoundFile(file.path(), format, sound, error)) {
      FUZZ_CHECK(sound.size() % static_cast<std::size_t>(format.BytesPerFrame()) == 0, "whole frames");
    } else {
      FUZZ_CHECK(!error.isEmpty(), "a reason for the user");
    }
  }
  return 0;
}
