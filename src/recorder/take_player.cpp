#include "recorder/take_player.h"

#include <QFileInfo>

#include <algorithm>

namespace {
const QString kOutputFailed = QStringLiteral("출력 장치 열기 실패, 환경을 다시 확인해 주세요!");
}  // namespace

TakePlayer::TakePlayer(std::unique_ptr<WaveOutput> output, QObject* parent)
    : QObject(parent), output_(std::move(output)) {
  output_->SetVolumeStage(&speaker_volume_);
  connect(output_.get(), &WaveOutput::started, this, &TakePlayer::OutputStarted);
  connect(output_.get(), &WaveOutput::paused, this, &TakePlayer::OutputPaused);
  connect(output_.get(), &WaveOutput::restarted, this, &TakePlayer::OutputRestarted);
  connect(output_.get(), &WaveOutput::stopped, this, &TakePlayer::OutputStopped);
  spectrum_timer_.setInterval(50);
  connect(&spectrum_timer_, &QTimer::timeout, this, &TakePlayer::ShowPlayedSpectrum);
}

void TakePlayer::LoadTake(const QString& path, long long length_ms) {
  file_ = path;
  length_ms_ = length_ms;
  output_->SetFileName(file_);
}

void TakePlayer::Rewind() {
  ShowPosition(0, static_cast<int>(length_ms_));
  slider_tracking_ = false;
  play_position_ = 0;
}

bool TakePlayer::ContinuePaused() {
  if (!output_->Paused()) return false;
  try {
    output_->Restart();
  } catch (const DeviceError&) {
    emit errorMessage(kOutputFailed);
  }
  return true;
}

void TakePlayer::Play() {
  if (!HasFile() || !QFileInfo::exists(file_)) return;
  ShowPosition(0, static_cast<int>(length_ms_));
  try {
    output_->Start();
  } catch (const DeviceError&) {
    emit errorMessage(kOutputFailed);
  }
}

void TakePlayer::Pause() {
  if (output_->Started() && !output_->Paused()) output_->Pause();
}

void TakePlayer::Stop() {
  if (output_->Started()) output_->Stop();
  output_->Close();
}

// Asked for on every change of the buttons: the file was there when it was loaded, and is not
// looked at again here (it may be on a share that stalls). Play looks.
bool TakePlayer::HasFile() const { return !file_.isEmpty(); }

void TakePlayer::ShowPosition(int position, int maximum) {
  position_max_ = maximum;
  emit positionChanged(position, maximum);
}

void TakePlayer::SeekEnded(int position) {
  if (output_->Started() && !output_->Paused()) {
    // The pause and restart events meanwhile change neither the buttons nor the clock: the drag
    // is not over until the end of this.
    output_->Pause();
    play_position_ = position;
    output_->SetPositionMs(position);
    output_->Reset();
    try {
      output_->Restart();
    } catch (const DeviceError&) {
      emit errorMessage(kOutputFailed);
    }
  }
  slider_tracking_ = false;
}

void TakePlayer::SetSpeakerVolume(int position) {
  speaker_volume_position_ = std::clamp(position, 0, VolumeStage::kMax);
  speaker_volume_.SetVolume(speaker_volume_position_);
  emit speakerVolumeShown(QString::number(speaker_volume_.Volume()));
}

void TakePlayer::SpeakerVolumeDragEnded(int position) {
  speaker_volume_position_ = std::clamp(position, 0, VolumeStage::kMax);
  speaker_volume_.SetVolume(speaker_volume_position_);
  slider_tracking_ = false;
}

void TakePlayer::OutputStarted() {
  play_position_ = 0;
  output_->TakePlayedSound(nullptr);  // nothing left from an earlier playback
  spectrum_timer_.start();
  ShowPosition(0, static_cast<int>(output_->LengthMs()));
  emit outputStarted();
}

void TakePlayer::OutputPaused() {
  spectrum_timer_.stop();
  emit outputPaused();
}

void TakePlayer::OutputRestarted() {
  spectrum_timer_.start();
  emit outputRestarted();
}

void TakePlayer::OutputStopped() {
  spectrum_timer_.stop();
  play_position_ = 0;
  emit outputStopped();
}

// The spectrum follows the playback: the sound last played is analysed a few times a second.
void TakePlayer::ShowPlayedSpectrum() {
  AudioFormat format;
  const std::vector<std::int16_t> sound = output_->TakePlayedSound(&format);
  if (sound.empty() || !format.IsValid()) return;
  played_peaks_.Process(reinterpret_cast<const std::uint8_t*>(sound.data()), sound.size() * sizeof(std::int16_t),
                        format);
  emit soundPlayed(played_peaks_);
}
