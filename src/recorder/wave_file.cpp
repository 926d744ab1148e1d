/*
 * Writes recordings to WAV through libsndfile, either as plain PCM in the capture format or as
 * 8000 Hz mono GSM 6.10 after downmixing and resampling with libsamplerate, and reads WAV files
 * back as 16-bit frames. Create opens a new file exclusively and sets up an Impl; Write cuts
 * incoming bytes into whole frames, holding a partial frame for the next call; Close pushes the
 * resampler's tail into the file before closing it. WaveDataSize and RepairWaveHeader walk the
 * RIFF chunk list themselves to measure, or rewrite, the data chunk of a file whose header was not
 * brought up to date.
 */
#include "recorder/wave_file.h"

#include <QFile>

#include <samplerate.h>
#include <sndfile.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

RecordEncoding RecordEncodingFromSetting(int value) {
  // Any value other than 0 selects GSM 6.10, negative ones included.
  return value == 0 ? RecordEncoding::kPlain : RecordEncoding::kGsm610;
}

namespace {
constexpr int kGsmRate = 8000;
}

struct WaveWriter::Impl {
  SNDFILE* file = nullptr;
  AudioFormat input;
  RecordEncoding encoding = RecordEncoding::kPlain;
  std::vector<std::uint8_t> pending;  // part of a frame left from the previous write
  // Scratch buffers kept between writes, so each block reuses their memory.
  std::vector<std::int16_t> shorts;
  std::vector<float> mono;
  std::vector<float> resampled;
  // Made only for GSM 6.10, with one channel.
  SRC_STATE* resampler = nullptr;

  ~Impl() {
    if (resampler) src_delete(resampler);
    if (file) sf_close(file);
  }

  // Writes `frames` whole frames of the capture format. Plain: each sample becomes a 16-bit short
  // and libsndfile stores it at the file's width. GSM: the channels are averaged to one float in
  // -1..1, then resampled to 8000 Hz. With `end_of_input` the converter gives out its tail; data
  // may then be null and frames 0.
  bool WriteFrames(const std::uint8_t* data, std::size_t frames, bool end_of_input) {
    const int channels = input.channels;
    if (encoding == RecordEncoding::kPlain) {
      shorts.resize(frames * static_cast<std::size_t>(channels));
      for (std::size_t i = 0; i < shorts.size(); ++i) {
        if (input.bits == 8) {
          // Example: the 8-bit sample 200 becomes (200 - 128) × 256 = 18432.
          shorts[i] = static_cast<std::int16_t>((static_cast<int>(data[i]) - 128) * 256);
        } else {
          shorts[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(data[2 * i] | (data[2 * i + 1] << 8)));
        }
      }
      return sf_writef_short(file, shorts.data(), static_cast<sf_count_t>(frames)) ==
             static_cast<sf_count_t>(frames);
    }
    mono.resize(frames);
    for (std::size_t f = 0; f < frames; ++f) {
      double sum = 0;
      for (int c = 0; c < channels; ++c) {
        const std::size_t i = f * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c);
        if (input.bits == 8) {
          sum += (static_cast<int>(data[i]) - 128) / 128.0;
        } else {
          sum += static_cast<std::int16_t>(static_cast<std::uint16_t>(data[2 * i] | (data[2 * i + 1] << 8))) /
                 32768.0;
        }
      }
      mono[f] = static_cast<float>(sum / channels);
    }
    // Example: at 44100 Hz the ratio is about 0.181, so 1024 frames give about 185 output frames;
    // the 64 extra frames of room take the converter's rounding and tail.
    const double ratio = static_cast<double>(kGsmRate) / input.sample_rate;
    resampled.resize(static_cast<std::size_t>(frames * ratio) + 64);
    SRC_DATA d{};
    d.data_in = mono.data();
    d.input_frames = static_cast<long>(frames);
    d.src_ratio = ratio;
    d.end_of_input = end_of_input ? 1 : 0;
    // src_process may leave input unused or fill the output buffer, so it is called again on the
    // rest of the input, and at end of input until it generates nothing more.
    for (;;) {
      d.data_out = resampled.data();
      d.output_frames = static_cast<long>(resampled.size());
      if (src_process(resampler, &d) != 0) return false;
      if (d.output_frames_gen > 0 &&
          sf_writef_float(file, resampled.data(), d.output_frames_gen) != d.output_frames_gen) {
        return false;
      }
      d.data_in += d.input_frames_used;
      d.input_frames -= d.input_frames_used;
      // At the end the converter keeps giving its tail until it has none left.
      if (d.input_frames <= 0 && (!end_of_input || d.output_frames_gen == 0)) break;
    }
    return true;
  }
};

WaveWriter::WaveWriter() = default;
// Destruction closes, which for GSM writes the converter's tail.
WaveWriter::~WaveWriter() { Close(); }

WaveWriter& WaveWriter::operator=(WaveWriter&& other) noexcept {
  if (this != &other) {
    // The file this writer held is closed before it takes the other's.
    Close();
    impl_ = std::move(other.impl_);
    path_ = std::move(other.path_);
  }
  return *this;
}

// Returns false with a message for the user in `error`; `exists` tells whether the open failed
// because the path was already taken. A file already open in this writer is closed first.
bool WaveWriter::Create(const QString& path, const AudioFormat& input, RecordEncoding encoding, QString* error,
                        bool* exists) {
  Close();
  if (exists) *exists = false;
  auto fail = [&](const QString& why) {
    if (error) *error = why;
    return false;
  };
  if (!input.IsValid()) return fail(QStringLiteral("지원하지 않는 녹음 형식입니다."));
  const QByteArray native = QFile::encodeName(path);
  // O_EXCL: a recording never replaces a file that is already there.
  const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (exists) *exists = errno == EEXIST;
    return fail(QStringLiteral("녹음 파일을 만들 수 없습니다: %1 (%2)")
                    .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
  }
  auto impl = std::make_unique<Impl>();
  impl->input = input;
  impl->encoding = encoding;
  SF_INFO info{};
  // GSM 6.10 in WAV is stored as one channel at 8000 Hz, whatever the capture format.
  if (encoding == RecordEncoding::kGsm610) {
    info.samplerate = kGsmRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_GSM610;
    int err = 0;
    impl->resampler = src_new(SRC_SINC_FASTEST, 1, &err);
    // On failure the file just created is unlinked, so no empty file is left behind.
    if (!impl->resampler) {
      ::close(fd);
      ::unlink(native.constData());
      return fail(QStringLiteral("샘플링 변환기를 만들 수 없습니다: %1").arg(QString::fromUtf8(src_strerror(err))));
    }
  } else {
    info.samplerate = input.sample_rate;
    info.channels = input.channels;
    info.format = SF_FORMAT_WAV | (input.bits == 8 ? SF_FORMAT_PCM_U8 : SF_FORMAT_PCM_16);
  }
  // SF_TRUE: sf_close also closes the descriptor.
  impl->file = sf_open_fd(fd, SFM_WRITE, &info, SF_TRUE);
  if (!impl->file) {
    const QString why = QString::fromUtf8(sf_strerror(nullptr));
    ::close(fd);
    ::unlink(native.constData());
    return fail(QStringLiteral("녹음 파일을 만들 수 없습니다: %1 (%2)").arg(path, why));
  }
  // libsndfile rewrites the header after each write, so the file on disk keeps naming the data
  // written so far.
  sf_command(impl->file, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE);
  impl_ = std::move(impl);
  path_ = path;
  return true;
}

// Bytes need not come in whole frames. Example: 16-bit stereo has 4-byte frames; 10 bytes write 2
// frames and keep 2, and the next call first completes that frame with 2 of its bytes. Returns
// false when closed or when a write fails.
bool WaveWriter::Write(const std::uint8_t* data, std::size_t bytes) {
  if (!impl_) return false;
  const std::size_t frame = static_cast<std::size_t>(impl_->input.BytesPerFrame());
  std::vector<std::uint8_t>& pending = impl_->pending;
  if (!pending.empty()) {
    const std::size_t take = std::min(bytes, frame - pending.size());
    pending.insert(pending.end(), data, data + take);
    data += take;
    bytes -= take;
    // Still short of a frame: every byte went into pending.
    if (pending.size() < frame) return true;
    if (!impl_->WriteFrames(pending.data(), 1, false)) return false;
    pending.clear();
  }
  const std::size_t frames = bytes / frame;
  if (frames > 0 && !impl_->WriteFrames(data, frames, false)) return false;
  // Pending is left holding the remainder, fewer bytes than a frame, or nothing.
  pending.assign(data + frames * frame, data + bytes);
  return true;
}

// Returns false when nothing was open; bytes of a frame still pending are not written.
bool WaveWriter::Close() {
  if (!impl_) return false;
  if (impl_->encoding == RecordEncoding::kGsm610) impl_->WriteFrames(nullptr, 0, true);
  impl_.reset();
  return true;
}

bool WaveWriter::IsOpen() const { return impl_ != nullptr; }

struct WaveReader::Impl {
  SNDFILE* file = nullptr;
  SF_INFO info{};
  // Frames read or sought to, for PositionMs.
  long long position = 0;
  ~Impl() {
    if (file) sf_close(file);
  }
};

WaveReader::WaveReader() = default;
WaveReader::~WaveReader() = default;

bool WaveReader::Open(const QString& path, QString* error) {
  Close();
  auto impl = std::make_unique<Impl>();
  impl->file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &impl->info);
  if (!impl->file) {
    if (error) *error = QStringLiteral("소리 파일을 열 수 없습니다: %1").arg(path);
    return false;
  }
  impl_ = std::move(impl);
  return true;
}

void WaveReader::Close() { impl_.reset(); }
bool WaveReader::IsOpen() const { return impl_ != nullptr; }
int WaveReader::SampleRate() const { return impl_ ? impl_->info.samplerate : 0; }
int WaveReader::Channels() const { return impl_ ? impl_->info.channels : 0; }
long long WaveReader::Frames() const { return impl_ ? impl_->info.frames : 0; }
// Example: 88200 frames at 44100 Hz is 2000 ms; with no file or a zero rate the result is 0.
long long WaveReader::LengthMs() const {
  return impl_ && impl_->info.samplerate > 0 ? impl_->info.frames * 1000 / impl_->info.samplerate : 0;
}

// `out` must hold frames × Channels() shorts; libsndfile converts the file's samples to 16-bit.
// Returns the frames read, 0 at the end or on an error.
long long WaveReader::ReadFrames(std::int16_t* out, long long frames) {
  if (!impl_) return 0;
  const sf_count_t got = sf_readf_short(impl_->file, out, frames);
  if (got > 0) impl_->position += got;
  return got > 0 ? got : 0;
}

bool WaveReader::SeekMs(long long ms) {
  if (!impl_) return false;
  // Milliseconds to frames, clamped to the file, so a seek past the end lands at its end. Example:
  // 1500 ms at 8000 Hz is frame 12000.
  long long frame = ms * impl_->info.samplerate / 1000;
  frame = std::clamp<long long>(frame, 0, impl_->info.frames);
  const sf_count_t at = sf_seek(impl_->file, frame, SEEK_SET);
  if (at < 0) return false;
  impl_->position = at;
  return true;
}

long long WaveReader::PositionMs() const {
  return impl_ && impl_->info.samplerate > 0 ? impl_->position * 1000 / impl_->info.samplerate : 0;
}

// The data chunk's size in bytes, or -1 when the file is not RIFF/WAVE or has no data chunk;
// chunks are walked from offset 12 by their 8-byte headers.
long long WaveDataSize(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return -1;
  const QByteArray head = file.read(12);
  if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE") return -1;
  const long long file_size = file.size();
  long long at = 12;
  while (at + 8 <= file_size) {
    file.seek(at);
    const QByteArray chunk = file.read(8);
    if (chunk.size() < 8) break;
    const auto* b = reinterpret_cast<const unsigned char*>(chunk.constData());
    const unsigned long long size = b[4] | (b[5] << 8) | (b[6] << 16) | (static_cast<unsigned long long>(b[7]) << 24);
    const long long present = file_size - (at + 8);
    if (chunk.startsWith("data")) {
      // A header not yet completed claims too little or too much: count what is really there.
      return (size == 0 || static_cast<long long>(size) > present) ? present : static_cast<long long>(size);
    }
    // Chunks are padded to even length: after a 15-byte chunk the next header begins 8 + 15 + 1 =
    // 24 bytes on.
    at += 8 + static_cast<long long>(size) + (size & 1);
  }
  return -1;
}

namespace {

std::uint32_t ReadLe32(const unsigned char* b) {
  return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

// Little-endian bytes of v, for writing a header field.
QByteArray Le32(std::uint32_t v) {
  QByteArray out(4, '\0');
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((v >> (8 * i)) & 0xff);
  return out;
}

// Whether a chunk header (four printable letters and a size that fits) starts at `at`.
bool ChunkAt(QFile& file, long long at, long long file_size) {
  // Tells whether a claimed data size ends where another chunk really begins.
  if (at + 8 > file_size) return false;
  file.seek(at);
  const QByteArray chunk = file.read(8);
  if (chunk.size() < 8) return false;
  for (int i = 0; i < 4; ++i)
    if (chunk[i] < 0x20 || chunk[i] > 0x7e) return false;
  return at + 8 + ReadLe32(reinterpret_cast<const unsigned char*>(chunk.constData()) + 4) <= file_size;
}

}  // namespace

// Rewrites the data chunk's size, the RIFF size and, for GSM 6.10, the fact chunk's sample count
// when the header does not match the data, and cuts bytes past the data. Returns the data size and
// length; the result stays as constructed when the file cannot be opened, is not RIFF/WAVE or has
// no data chunk.
RepairedWave RepairWaveHeader(const QString& path) {
  RepairedWave result;
  QFile file(path);
  if (!file.open(QIODevice::ReadWrite)) return result;
  const QByteArray head = file.read(12);
  if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE") return result;
  const long long file_size = file.size();
  long long at = 12;
  long long fact_at = -1;
  int block_align = 0;
  int format_tag = 0;
  int samples_per_block = 0;
  while (at + 8 <= file_size) {
    file.seek(at);
    const QByteArray chunk = file.read(8);
    if (chunk.size() < 8) break;
    const unsigned long long size = ReadLe32(reinterpret_cast<const unsigned char*>(chunk.constData()) + 4);
    if (chunk.startsWith("fmt ")) {
      // At most 64 bytes of fmt are read; the fields used sit at fixed offsets: the format tag at
      // 0, the block align at 12 and the samples per block at 18.
      const QByteArray fmt = file.read(static_cast<qint64>(std::min<unsigned long long>(size, 64)));
      if (fmt.size() >= 14) {
        const auto* f = reinterpret_cast<const unsigned char*>(fmt.constData());
        format_tag = f[0] | (f[1] << 8);
        block_align = f[12] | (f[13] << 8);
        if (fmt.size() >= 20) samples_per_block = f[18] | (f[19] << 8);  // GSM 6.10's extra field
      }
    } else if (chunk.startsWith("fact")) {
      // Only a fact chunk met before the data chunk is kept, to be rewritten once the data size is
      // known.
      fact_at = at + 8;
    } else if (chunk.startsWith("data")) {
      const long long data_at = at + 8;
      const long long present = file_size - data_at;
      long long data = static_cast<long long>(size);
      // A complete header names what is there, or ends the data before another chunk; a header the
      // writer did not bring up to date claims 0, or less than was written after it.
      const bool complete = data == present || (data == present - 1 && (data & 1)) ||
                            (data > 0 && data < present && ChunkAt(file, data_at + data + (data & 1), file_size));
      // Example with 1000 bytes present: a size of 1000, or an odd 999 plus its pad byte, is
      // complete; 0 is not, and 600 only when a valid chunk header starts right after it.
      if (!complete) {
        data = present;
        // Trimmed to whole blocks: with a block align of 4, 1002 bytes become 1000.
        if (block_align > 0) data -= data % block_align;
        file.seek(at + 4);
        file.write(Le32(static_cast<std::uint32_t>(data)));
        file.seek(4);
        // The RIFF size counts the file after its first 8 bytes, up to the padded end of the data.
        file.write(Le32(static_cast<std::uint32_t>(data_at + data + (data & 1) - 8)));
        // Format tag 0x31 is GSM 6.10 in WAV; its sample count is the number of blocks times the
        // samples per block.
        if (fact_at >= 0 && format_tag == 0x31 && samples_per_block > 0) {
          file.seek(fact_at);
          file.write(Le32(static_cast<std::uint32_t>(data / block_align * samples_per_block)));
        }
        // The fields written reach the file before it is resized.
        file.flush();
        // Anything past the padded end of the data is cut off, a partial block included.
        if (file_size > data_at + data + (data & 1)) file.resize(data_at + data + (data & 1));
      }
      file.close();
      result.data_bytes = data;
      WaveReader reader;
      // The length is read through libsndfile from the header as it now stands; it stays unset
      // when the file cannot be opened.
      if (reader.Open(path)) result.length_ms = reader.LengthMs();
      return result;
    }
    at += 8 + static_cast<long long>(size) + (size & 1);
  }
  return result;
}
