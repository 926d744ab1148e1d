#pragma once
// The window's own player of the last take: the output device behind the speaker volume stage,
// the position slider (dragged to seek), the speaker volume slider and the spectrum of what is
// being played. User-interface thread only; the output device plays on a thread of its own.

#include "recorder/peak_detector.h"
#include "recorder/volume_stage.h"
#include "recorder/wave_devices.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class TakePlayer : public QObject {
  Q_OBJECT

 public:
  explicit TakePlayer(std::unique_ptr<WaveOutput> output, QObject* parent = nullptr);

  WaveOutput& Output() const { return *output_; }
  VolumeStage& SpeakerVolume() { return speaker_volume_; }

  // The ended take's file becomes the one played; `length_ms` is how long it plays, as read when
  // it was completed (the file is not looked at here: it may be on a share that stalls).
  void LoadTake(const QString& path, long long length_ms);
  // Back to the start: the slider at 0 of the file's length, no drag, no play position.
  void Rewind();
  // Play: the file from its start (nothing without one). A paused playback goes on instead, with
  // true; the caller stops capture first otherwise.
  bool ContinuePaused();
  void Play();
  void Pause();
  // Stops the output device when it runs, then closes it.
  void Stop();

  // The position slider, in milliseconds.
  void ShowPosition(int position, int maximum);
  int PositionMaximum() const { return position_max_; }
  void SeekStarted() { slider_tracking_ = true; }
  // Playing: goes on from `position`. Paused or stopped: nothing changes.
  void SeekEnded(int position);

  // The speaker volume slider (0..32768, 16384 unchanged).
  void SetSpeakerVolume(int position);
  void SpeakerVolumeDragStarted() { slider_tracking_ = true; }
  void SpeakerVolumeDragEnded(int position);

  // True while either slider is dragged: the clock and the transport buttons stand still.
  bool SliderTracking() const { return slider_tracking_; }
  // The position last dragged to during playback; 0 after each start and stop.
  int PlayPosition() const { return play_position_; }
  const QString& File() const { return file_; }
  bool HasFile() const;
  int SpeakerVolumePosition() const { return speaker_volume_position_; }

 signals:
  void positionChanged(int position, int maximum);
  void speakerVolumeShown(const QString& text);
  void errorMessage(const QString& text);
  // The spectrum of the sound last played, a few times a second while playing.
  void soundPlayed(const PeakDetector& peaks);
  // The output device's events, after the player has followed them.
  void outputStarted();
  void outputPaused();
  void outputRestarted();
  void outputStopped();

 private:
  void OutputStarted();
  void OutputPaused();
  void OutputRestarted();
  void OutputStopped();
  void ShowPlayedSpectrum();

  VolumeStage speaker_volume_{5};
  std::unique_ptr<WaveOutput> output_;  // after the volume stage it plays through
  QTimer spectrum_timer_;
  PeakDetector played_peaks_;
  QString file_;
  long long length_ms_ = 0;  // of file_, as loaded
  bool slider_tracking_ = false;
  int play_position_ = 0;
  int position_max_ = 16384;
  int speaker_volume_position_ = VolumeStage::kUnity;
};
