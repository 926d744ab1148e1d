#pragma once
// An input device that stops delivering sound (unplugged, its sound server gone, taken by another
// program): noticed within two seconds of its last block, told once, and looked for again with
// growing pauses until it is back; a stream that stalls while listening by itself is kept open a
// while first, since it may deliver what it held back. The look for the device runs on a thread
// of its own, so a sound server that does not answer holds up nothing. What a loss does to the
// take and to listening is the Host's: the recorder.

#include "recorder/input_watchdog.h"
#include "recorder/ms_clock.h"
#include "recorder/wave_devices.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class InputRecovery : public QObject {
  Q_OBJECT

 public:
  class Host {
   public:
    // Listening by itself (Auto on, resuming after each take): a stalled stream is kept open.
    virtual bool ListensByItself() const = 0;
    // The stream stalled: the take in progress ends at the last sound; the device stays open.
    virtual void InputStalled() = 0;
    // The stalled stream delivers again.
    virtual void InputResumed() = 0;
    // The device is given up: it is to be let go (WaveInput::Abandon) and LookForInput called.
    virtual void InputGivenUp() = 0;
    // The device can be opened again: listening resumes when it should. False when it did not start.
    virtual bool InputFound() = 0;

   protected:
    ~Host() = default;
  };

  InputRecovery(WaveInput& input, Host& host, QObject* parent = nullptr);
  ~InputRecovery() override;

  void SetClock(MsClock clock) { clock_ = std::move(clock); }
  // While nothing shows the levels, blocks reach this thread `ms` at a time (0: each at once).
  void SetGatherMs(int ms) { gather_ms_ = ms; }

  // The device started or restarted: its silence counts from now.
  void Watch();
  // The device paused or stopped: nothing to watch.
  void StopWatching() { check_.stop(); }
  // A block of the device reached this thread.
  void BlockArrived();

  // The device is gone (it could not be opened or started, or was given up): the loss is told
  // once and the device looked for again.
  void LookForInput();
  // After an open: tells once when the system's default input stands in for a chosen device.
  void NoteFallback();

  // The device is lost and being looked for again.
  bool Lost() const { return lost_; }
  // When the device was last heard, as a time of day with `now` the time of day now.
  QDateTime LastSoundTime(const QDateTime& now) const;

  // Stops watching and looking. A look still running is waited for a moment (kProbeWait), then
  // left to end by itself: its result is dropped.
  void Stop();
  static constexpr int kProbeWait = 1000;

 signals:
  // Lost, back, or the default device standing in for a chosen one; `problem` for the first and
  // the last.
  void notice(const QString& text, bool problem);

 private:
  void CheckDelivers();
  void GiveUp();
  void Resumed();
  void TellLost();
  void TellBack();
  void TryReopen();
  struct Probe;
  void Probed(const Probe* probe, bool available);
  void LetGoOfProbe();
  // When the device last delivered, on the clock.
  std::uint32_t DeliveredAt() const;
  std::uint32_t Clock() const { return clock_(); }

  WaveInput& input_;
  Host& host_;
  MsClock clock_ = SteadyMs;
  int gather_ms_ = 0;
  InputWatchdog watchdog_;
  QTimer check_;   // runs while the input is started
  QTimer reopen_;  // the next look for a lost input
  bool lost_ = false;
  bool stalled_ = false;  // lost, but its stream is still open and may deliver again
  int reopen_attempt_ = 0;
  std::shared_ptr<Probe> probe_;  // the look running now
  QString fallback_noted_;  // the chosen device whose stand-in was told
};
