#include "recorder/input_recovery.h"

#include "recorder/audio_format.h"

#include <QMetaObject>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {
const QString kInputLost = QStringLiteral("입력 장치에서 소리가 들어오지 않습니다. 장치를 다시 찾고 있습니다.");
const QString kInputBack = QStringLiteral("입력 장치가 다시 연결되었습니다.");
const QString kInputFallback =
    QStringLiteral("설정한 입력 장치(%1)를 찾을 수 없어 기본 장치로 녹음합니다.");
}  // namespace

// A look runs on a detached thread, which reaches this object only through `owner`, under the lock:
// one that opening a device holds for good is let go of instead of being waited for.
struct InputRecovery::Probe {
  std::mutex mutex;
  std::condition_variable over_changed;
  bool over = false;
  InputRecovery* owner;
};

InputRecovery::InputRecovery(WaveInput& input, Host& host, QObject* parent)
    : QObject(parent), input_(input), host_(host) {
  check_.setSingleShot(true);
  connect(&check_, &QTimer::timeout, this, &InputRecovery::CheckDelivers);
  reopen_.setSingleShot(true);
  connect(&reopen_, &QTimer::timeout, this, &InputRecovery::TryReopen);
}

InputRecovery::~InputRecovery() { LetGoOfProbe(); }

void InputRecovery::Watch() {
  watchdog_.Arm(Clock(), input_.Deliveries());
  check_.start(InputWatchdog::kCheckMs);
}

void InputRecovery::CheckDelivers() {
  if (!input_.Started() || input_.Paused()) {
    check_.stop();
    return;
  }
  watchdog_.Seen(DeliveredAt(), input_.Deliveries());
  const bool silent = watchdog_.Silent(Clock(), input_.Deliveries());
  if (input_.StreamEnded()) {
    GiveUp();
    return;
  } else if (stalled_) {
    if (!silent) {
      Resumed();
    } else if (watchdog_.GivenUp(Clock())) {
      GiveUp();
      return;
    }
  } else if (silent) {
    // While listening by itself the stream is kept open a while longer: it may be on its way to
    // another source and deliver again. The loss is told now, and a take in progress ends now.
    if (host_.ListensByItself()) {
      stalled_ = true;
      host_.InputStalled();
      TellLost();
    } else {
      GiveUp();
      return;
    }
  }
  if (input_.Started() && !input_.Paused() && !check_.isActive()) check_.start(InputWatchdog::kCheckMs);
}

void InputRecovery::BlockArrived() {
  if (!check_.isActive()) return;
  // A stalled stream delivering again is back at once.
  if (stalled_) {
    CheckDelivers();
    return;
  }
  // A block is proof of life: the check is put off past the next block (or the next blocks
  // handed over together), so a device that delivers never wakes this thread for it; once blocks
  // stop, it checks every kCheckMs again, from when the device was last heard.
  watchdog_.Seen(DeliveredAt(), input_.Deliveries());
  if (gather_ms_ == 0) {
    const long long block_ms = BytesToMs(static_cast<long long>(kCaptureBlockBytes), input_.PWaveFormat());
    check_.start(static_cast<int>(std::min<long long>(block_ms, 2000)) + InputWatchdog::kCheckMs);
    return;
  }
  const auto to_limit = static_cast<std::int32_t>(watchdog_.LastSeenAt() + InputWatchdog::kSilenceLimitMs - Clock());
  check_.start(std::clamp(to_limit, InputWatchdog::kCheckMs, gather_ms_ + InputWatchdog::kCheckMs));
}

std::uint32_t InputRecovery::DeliveredAt() const {
  // Blocks handed over together arrive up to gather_ms_ late: the device's own note of its last
  // delivery says when it was last heard.
  if (gather_ms_ == 0) return Clock();
  const std::uint32_t ago = SteadyMs() - input_.LastDeliveryMs();
  return Clock() - std::min<std::uint32_t>(ago, 60000);
}

void InputRecovery::GiveUp() {
  check_.stop();
  stalled_ = false;
  host_.InputGivenUp();
}

void InputRecovery::Resumed() {
  stalled_ = false;
  host_.InputResumed();
  TellBack();
}

void InputRecovery::LookForInput() {
  TellLost();
  if (!reopen_.isActive() && !probe_) reopen_.start(InputWatchdog::RetryDelayMs(reopen_attempt_++));
}

// One line when the device goes, however long it stays away, and one when it is back.
void InputRecovery::TellLost() {
  if (lost_) return;
  lost_ = true;
  reopen_attempt_ = 0;
  emit notice(kInputLost, true);
}

void InputRecovery::TellBack() {
  lost_ = false;
  reopen_attempt_ = 0;
  emit notice(kInputBack, false);
}

QDateTime InputRecovery::LastSoundTime(const QDateTime& now) const {
  return now.addMSecs(-static_cast<qint64>(Clock() - watchdog_.LastSeenAt()));
}

void InputRecovery::TryReopen() {
  if (!lost_ || probe_) return;
  probe_ = std::make_shared<Probe>();
  probe_->owner = this;
  // Opening a device can take a while (a sound server that does not answer): never on this thread.
  std::thread([probe = probe_, look = input_.MakeProbe()] {
    const bool available = look();
    std::lock_guard lock(probe->mutex);
    probe->over = true;
    probe->over_changed.notify_all();
    if (InputRecovery* owner = probe->owner) {
      QMetaObject::invokeMethod(
          owner, [owner, p = probe.get(), available] { owner->Probed(p, available); }, Qt::QueuedConnection);
    }
  }).detach();
}

void InputRecovery::Probed(const Probe* probe, bool available) {
  if (probe != probe_.get()) return;  // a look let go of
  probe_.reset();
  if (!lost_) return;
  if (!available) {
    reopen_.start(InputWatchdog::RetryDelayMs(reopen_attempt_++));
    return;
  }
  // A failure to start is another attempt, not another line for the user.
  if (!host_.InputFound()) return;
  TellBack();
}

void InputRecovery::LetGoOfProbe() {
  if (!probe_) return;
  std::unique_lock lock(probe_->mutex);
  probe_->over_changed.wait_for(lock, std::chrono::milliseconds(kProbeWait), [&] { return probe_->over; });
  probe_->owner = nullptr;
  lock.unlock();
  probe_.reset();
}

void InputRecovery::NoteFallback() {
  const QString from = input_.FallbackFrom();
  if (from.isEmpty() || from == fallback_noted_) return;
  fallback_noted_ = from;
  emit notice(kInputFallback.arg(from), true);
}

void InputRecovery::Stop() {
  check_.stop();
  reopen_.stop();
  lost_ = false;
  stalled_ = false;
  LetGoOfProbe();
}
