#include "recorder/portaudio_library.h"

#include "recorder/sound_libraries.h"

#include "config/library_messages.h"

#include <alsa/error.h>
#include <dlfcn.h>
#include <pthread.h>
#include <portaudio.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <atomic>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// PortAudio's own hook for its diagnostic lines; not in its public header.
extern "C" void PaUtil_SetDebugPrintFunction(void (*print)(const char*));

namespace {

struct State {
  // PortAudio's calls and the fields up to `delay`.
  std::mutex pa;
  std::condition_variable ready_changed;
  bool probe_begun = false;
  std::thread probe;
  bool ready = false;    // the first start is over
  bool started = false;  // Pa_Initialize succeeded and was not undone
  int open_streams = 0;
  std::chrono::milliseconds delay{0};

  std::atomic<bool> ready_seen{false};  // `ready`, for a look without the lock
  std::atomic<bool> ended{false};

  // WhenReady's callbacks, run on the notifier's thread (the application's) after the first start.
  std::mutex waiting_mutex;
  QObject* notifier = nullptr;
  std::vector<std::pair<QPointer<QObject>, std::function<void()>>> waiting;
};

State& Shared() {
  static State* state = new State;  // never destroyed: used until the very end of the process
  return *state;
}

void AlsaDiagnostic(const char* file, int line, const char* function, int, const char* format, ...) {
  if (!library_messages::Shown()) return;
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  char located[1200];
  std::snprintf(located, sizeof located, "%s:%d:(%s) %s", file ? file : "?", line, function ? function : "?", text);
  library_messages::Report("alsa", located);
}

void JackDiagnostic(const char* text) { library_messages::Report("jack", text); }

void PortAudioDiagnostic(const char* text) {
  // A stream is aborted by cancelling its thread, which PortAudio's ALSA thread allows only while
  // it polls. Its error exit can loop for good, printing this line each time round and never
  // polling again (a capture stream whose sound server went away at a particular moment): the
  // abort then waits for ever, and the thread spins. So the cancel of an abort takes effect here
  // too. Only PortAudio cancels threads, and only its own stream threads.
  int state;
  pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, &state);
  pthread_testcancel();
  pthread_setcancelstate(state, nullptr);
  // Its lines end with their own newline.
  std::string line(text ? text : "");
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  if (!line.empty()) library_messages::Report("portaudio", line.c_str());
}

// ALSA prints a line for every card, plugin and server it tries and cannot use, the JACK client
// one for every server it cannot reach, and PortAudio one for each failed step of a stream that
// breaks ("Expression ... failed"): routed to the library messages before the first start. JACK is there only when PortAudio was built with it, so it is looked up, not linked.
void RouteLibraryDiagnostics() {
  snd_lib_error_set_handler(&AlsaDiagnostic);
  PaUtil_SetDebugPrintFunction(&PortAudioDiagnostic);
  using SetFunction = void (*)(void (*)(const char*));
  for (const char* name : {"jack_set_error_function", "jack_set_info_function"}) {
    if (auto set = reinterpret_cast<SetFunction>(::dlsym(RTLD_DEFAULT, name))) set(&JackDiagnostic);
  }
}

void RunWaiting() {
  State& s = Shared();
  std::vector<std::pair<QPointer<QObject>, std::function<void()>>> waiting;
  {
    std::lock_guard lock(s.waiting_mutex);
    waiting.swap(s.waiting);
  }
  for (auto& [context, then] : waiting)
    if (context) then();
}

// Lock held.
void MarkReady(State& s) {
  s.ready = true;
  s.ready_seen = true;
  s.ready_changed.notify_all();
}

void Probe() {
  State& s = Shared();
  std::chrono::milliseconds delay;
  {
    std::lock_guard lock(s.pa);
    delay = s.delay;
  }
  RouteLibraryDiagnostics();
  if (delay.count() > 0) std::this_thread::sleep_for(delay);
  {
    std::lock_guard lock(s.pa);
    if (!s.ended) s.started = Pa_Initialize() == paNoError;
    // Here, before the devices are set up, rather than by the first take or analysis, which would
    // wait for them on its thread; after the long first start, so well after the first show.
    LoadSoundLibraries();
    MarkReady(s);
  }
  QObject* notifier;
  {
    std::lock_guard lock(s.waiting_mutex);
    notifier = s.ended ? nullptr : s.notifier;
  }
  if (notifier) QMetaObject::invokeMethod(notifier, &RunWaiting, Qt::QueuedConnection);
}

void EndAtExit() { PortAudioLibrary::End(); }

// std::mutex has no timed lock, and the lock is also waited on by a condition variable. The bound
// counts from the end of the first start, which holds the lock for as long as it takes.
bool LockWithin(State& s, std::unique_lock<std::mutex>& lock, std::chrono::milliseconds bound) {
  auto until = std::chrono::steady_clock::time_point::max();
  while (!lock.try_lock()) {
    const auto now = std::chrono::steady_clock::now();
    if (until == std::chrono::steady_clock::time_point::max() && s.ready_seen) until = now + bound;
    if (now >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Lock held: waits for the first start.
void WaitReadyLocked(State& s, std::unique_lock<std::mutex>& lock) {
  s.ready_changed.wait(lock, [&] { return s.ready; });
}

}  // namespace

PortAudioLibrary::Lock::Lock() {
  StartProbe();
  State& s = Shared();
  lock_ = std::unique_lock(s.pa);
  WaitReadyLocked(s, lock_);
  // A first start that failed is tried again by each use, as long as the process goes on.
  if (!s.started && !s.ended) s.started = Pa_Initialize() == paNoError;
  ok_ = s.started;
}

PortAudioLibrary::Lock::Lock(std::chrono::milliseconds bound) {
  StartProbe();
  State& s = Shared();
  if (!s.ready_seen) {
    // Until the first start is over nothing else can hold the lock for long: streams wait for it.
    lock_ = std::unique_lock(s.pa);
    WaitReadyLocked(s, lock_);
  } else {
    lock_ = std::unique_lock(s.pa, std::defer_lock);
    if (!LockWithin(s, lock_, bound)) return;
  }
  if (!s.started && !s.ended) s.started = Pa_Initialize() == paNoError;
  ok_ = s.started;
}

void PortAudioLibrary::Lock::StreamOpened() { ++Shared().open_streams; }

void PortAudioLibrary::Lock::StreamClosed() { --Shared().open_streams; }

void PortAudioLibrary::StartProbe() {
  State& s = Shared();
  if (s.ready_seen) return;  // without the lock, which a stuck stream close may hold
  std::lock_guard lock(s.pa);
  if (s.probe_begun) return;
  s.probe_begun = true;
  if (s.ended) {
    MarkReady(s);
    return;
  }
  // Before the libraries' own clean-up at exit(), which must not run while the first start does.
  static const bool registered = std::atexit(&EndAtExit) == 0;
  (void)registered;
  s.probe = std::thread(&Probe);
}

bool PortAudioLibrary::WaitReady() {
  StartProbe();
  State& s = Shared();
  std::unique_lock lock(s.pa);
  WaitReadyLocked(s, lock);
  return s.started;
}

bool PortAudioLibrary::Ready() { return Shared().ready_seen.load(); }

void PortAudioLibrary::WhenReady(QObject* context, std::function<void()> then) {
  State& s = Shared();
  {
    std::unique_lock lock(s.waiting_mutex);
    if (!s.ready_seen) {
      if (!s.notifier) {
        s.notifier = new QObject;  // lives as long as the process
        if (QCoreApplication* app = QCoreApplication::instance()) s.notifier->moveToThread(app->thread());
      }
      s.waiting.emplace_back(context, std::move(then));
      lock.unlock();
      StartProbe();
      return;
    }
  }
  then();
}

bool PortAudioLibrary::Rescan() {
  StartProbe();
  State& s = Shared();
  std::unique_lock lock(s.pa, std::defer_lock);
  if (!LockWithin(s, lock, std::chrono::seconds(2))) return false;
  WaitReadyLocked(s, lock);
  if (s.ended || s.open_streams > 0) return false;
  if (s.started) Pa_Terminate();
  s.started = Pa_Initialize() == paNoError;
  return s.started;
}

void PortAudioLibrary::End() {
  State& s = Shared();
  s.ended = true;
  // A stream stop that never returned (a sound server stopped where it is) holds the lock for
  // good; the process is ending, so past a moment the library is left as it is rather than
  // keeping the process from ending. The first start holds it only for its own steps.
  constexpr auto kLockBound = std::chrono::seconds(2);
  std::unique_lock lock(s.pa, std::defer_lock);
  if (!LockWithin(s, lock, kLockBound)) return;
  std::thread probe = std::move(s.probe);
  if (!s.probe_begun) {
    s.probe_begun = true;
    MarkReady(s);
  }
  lock.unlock();
  if (probe.joinable()) probe.join();
  if (!LockWithin(s, lock, kLockBound)) return;
  if (s.started && s.open_streams == 0) {
    Pa_Terminate();
    s.started = false;
  }
}

void PortAudioLibrary::SetProbeDelayForTests(std::chrono::milliseconds delay) {
  State& s = Shared();
  std::lock_guard lock(s.pa);
  s.delay = delay;
}
