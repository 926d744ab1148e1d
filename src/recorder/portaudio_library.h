#pragma once
// PortAudio for the whole process: the one place that starts and ends the library, and the lock
// every use of it holds.
//
// The first start probes every host API, ALSA's cards and plugins and a JACK server among them,
// which can take a long while, longer still on a busy machine. So it runs on a thread of its own,
// begun early; whatever uses PortAudio waits for it to be over. PortAudio lists the devices only
// when it starts: to see a device plugged in (or a sound server started) later, the library is
// started again (Rescan), which is possible only while no stream of the process is open. It is
// ended once, when the process ends, after the first start is over.
//
//   PortAudioLibrary::StartProbe();                    // early; returns at once
//   PortAudioLibrary::WhenReady(window, [&] { ... });  // on the window's thread, once it is over
//   PortAudioLibrary::Lock pa; if (!pa.ok()) ...       // any thread: waits for it, then locks
//   PortAudioLibrary::End();                           // last thing before main returns

#include <QObject>

#include <chrono>
#include <functional>
#include <mutex>

class PortAudioLibrary {
 public:
  // Holds the process's PortAudio lock once the first start (begun here if need be) is over.
  class Lock {
   public:
    Lock();
    // Gives up when the lock is not had within `bound` of the first start's end: a stream's close
    // stuck in the sound library holds it for good, and the window's thread must not wait for that.
    explicit Lock(std::chrono::milliseconds bound);
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    // The library is started (tried again here when the first start failed).
    bool ok() const { return ok_; }
    // Not held: the bound passed with the lock in other hands (ok() is false too).
    bool busy() const { return !lock_.owns_lock(); }
    // Streams this process has open: the library is not started again while there are any.
    void StreamOpened();
    void StreamClosed();

   private:
    std::unique_lock<std::mutex> lock_;
    bool ok_ = false;
  };

  // Begins the first start on a thread of its own unless it has begun; returns at once.
  static void StartProbe();
  // Begins the first start if need be and blocks until it is over; true when PortAudio can be used.
  static bool WaitReady();
  // The first start is over, whatever its outcome.
  static bool Ready();
  // Runs `then` on `context`'s thread once the first start is over: at once when it is over
  // already, otherwise from the event loop; dropped when `context` is destroyed first.
  static void WhenReady(QObject* context, std::function<void()> then);

  // Starts the library again so that today's devices are listed, when no stream of this process is
  // open (starting again would close them); false otherwise, when it cannot start, or when the
  // lock is not had within a moment. A stream
  // whose stop never returned stays open for good: from then on the list is the one last read.
  static bool Rescan();

  // The end of the process: waits for a first start still running (the libraries' clean-up must
  // not run under it), then ends the library when no stream is open. Nothing starts it afterwards.
  // Also run at exit() when the program did not call it.
  static void End();

  // Tests: the first start takes at least this long (a slow sound server, many cards). Set before
  // it begins.
  static void SetProbeDelayForTests(std::chrono::milliseconds delay);
};
