#pragma once
// A sound card without hardware for tests of the real audio path: one user-space PulseAudio server
// with two null sinks. "fakemic" is fed from files and its monitor is the default capture source;
// "speaker" is the default playback sink and its monitor can be recorded to a file. PortAudio (ALSA
// host API, through the pulse plugin) sees them as its default devices once PULSE_SERVER points at
// the server, which Start() sets for this process. The server is stopped by Stop() or the destructor.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class TestSoundServer {
 public:
  TestSoundServer();
  ~TestSoundServer();
  TestSoundServer(const TestSoundServer&) = delete;
  TestSoundServer& operator=(const TestSoundServer&) = delete;

  // Starts the server and waits until its capture source delivers promptly. False with a reason
  // when it could not be started (no pulseaudio installed, ...).
  bool Start(QString* why = nullptr);
  void Stop();
  bool Running() const;

  // Plays a sound file into the capture device in real time; returns when it has been played.
  bool Feed(const QString& wav, int timeout_ms = 60000);
  // Starts playing into the capture device and returns at once.
  void FeedAsync(const QString& wav);
  void WaitFeed(int timeout_ms = 60000);

  // The capture device unplugged: its source goes away, and the recording streams that were taking
  // from it end, as they do when a sound card vanishes (PulseAudio itself would move them to the
  // speaker's monitor, which no real line adapter does). Until PlugCaptureSource() the default
  // input is the speaker's monitor.
  bool UnplugCaptureSource();
  // The capture device plugged in again, and the default input once more.
  bool PlugCaptureSource();

  // The server stopped where it is (SIGSTOP), as a sound server that hangs: its clients' calls get no
  // answer, and their streams stick in the sound library. Thaw() lets it go on.
  bool Freeze();
  bool Thaw();

  // Records what is played to the default output into a 16-bit mono 11025 Hz WAV until StopTap().
  bool StartTap(const QString& wav);
  void StopTap();

 private:
  QProcessEnvironment Environment() const;
  bool Run(const QString& program, const QStringList& args, int timeout_ms, QByteArray* out = nullptr) const;
  // One command on the server's own command line (its CLI socket).
  bool ServerCommand(const QString& command) const;

  QTemporaryDir dir_;
  QString socket_;
  QByteArray old_pulse_server_;
  bool had_pulse_server_ = false;
  std::unique_ptr<QProcess> server_;
  std::unique_ptr<QProcess> feed_;
  std::unique_ptr<QProcess> tap_;
};

// Sound files for tests, made with the tools the project installs (sox, espeak-ng).
namespace test_sounds {
// A WAV of `seconds` of a sine tone at `hz` (or silence when hz is 0), 11025 Hz mono 16-bit.
bool Tone(const QString& path, double seconds, double hz, double amplitude = 0.5);
// Silence, spoken `text` (espeak-ng) and silence, 11025 Hz mono 16-bit. `speech_start_ms` and
// `speech_ms` receive where the speech lies in the file.
bool SilenceSpeechSilence(const QString& path, double lead_seconds, const QString& text, double tail_seconds,
                          long long* speech_start_ms = nullptr, long long* speech_ms = nullptr);
// Milliseconds from the start of a WAV to the first sample louder than `threshold` (0..1), or -1.
long long FirstLoudMs(const QString& path, double threshold);
}  // namespace test_sounds
