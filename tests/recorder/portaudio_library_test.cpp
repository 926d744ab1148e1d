// PortAudio's first start on a thread of its own: what waits for it, and the end of the process
// while it runs. It happens once per process, so each case runs in a process of its own.

#include "recorder/portaudio_library.h"

#include <QElapsedTimer>

#include <pthread.h>
#include <unistd.h>
#include <time.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

// PortAudio's printer of its diagnostic lines (not in its public header).
extern "C" void PaUtil_DebugPrint(const char* format, ...);

namespace {

using namespace std::chrono_literals;

[[noreturn]] void Finish(const char* outcome) {
  std::fprintf(stderr, "%s\n", outcome);
  std::exit(0);
}

class PortAudioLibraryTest : public testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(PortAudioLibraryTest, UsesAndRescanWaitForTheFirstStart) {
  EXPECT_EXIT(
      {
        PortAudioLibrary::SetProbeDelayForTests(1s);
        QElapsedTimer since;
        since.start();
        PortAudioLibrary::StartProbe();
        if (PortAudioLibrary::Ready()) Finish("ready before the first start");
        std::atomic<qint64> rescanned_at{-1};
        std::thread other([&] { rescanned_at = PortAudioLibrary::Rescan() ? since.elapsed() : -2; });
        qint64 used_at;
        bool ok;
        {
          PortAudioLibrary::Lock pa;
          used_at = since.elapsed();
          ok = pa.ok();
        }
        other.join();
        if (!ok) Finish("not started");
        if (used_at < 900) Finish("used before the first start was over");
        if (rescanned_at < 900) Finish("started again before or without the first start");
        Finish("all waited");
      },
      testing::ExitedWithCode(0), "all waited");
}

TEST_F(PortAudioLibraryTest, EndingDuringTheFirstStartWaitsForItAndStartsNothing) {
  EXPECT_EXIT(
      {
        PortAudioLibrary::SetProbeDelayForTests(1s);
        PortAudioLibrary::StartProbe();
        PortAudioLibrary::End();
        if (!PortAudioLibrary::Ready()) Finish("End returned while the first start ran");
        bool started;
        {
          PortAudioLibrary::Lock pa;
          started = pa.ok();
        }
        if (started || PortAudioLibrary::Rescan()) Finish("started after the end");
        Finish("ended cleanly");
      },
      testing::ExitedWithCode(0), "ended cleanly");
}

// A program that ends (exit) without ending the library: the libraries' clean-up must not run
// while the first start is still running on its thread.
TEST_F(PortAudioLibraryTest, ExitWaitsForAFirstStartStillRunning) {
  EXPECT_EXIT(
      {
        // Registered first, so it runs after the library's own handler.
        std::atexit([] {
          std::fputs(PortAudioLibrary::Ready() ? "over at exit\n" : "still running at exit\n", stderr);
        });
        PortAudioLibrary::SetProbeDelayForTests(1s);
        PortAudioLibrary::StartProbe();
        std::exit(0);
      },
      testing::ExitedWithCode(0), "over at exit");
}

// A stream close that never returns holds the library's lock for good (a sound server stopped
// where it is). Bounded uses (the window's) and a rescan give up after their bound, and the process
// still ends: exit() does not wait for it beyond a moment.
TEST_F(PortAudioLibraryTest, BoundedUsesAndExitGoOnWhileAStuckUseHoldsTheLibrary) {
  EXPECT_EXIT(
      {
        if (!PortAudioLibrary::WaitReady()) Finish("not started");
        static std::atomic<bool> holding{false};
        std::thread([] {
          PortAudioLibrary::Lock pa;
          holding = true;
          for (;;) std::this_thread::sleep_for(1h);
        }).detach();
        while (!holding) std::this_thread::sleep_for(1ms);
        QElapsedTimer since;
        since.start();
        {
          PortAudioLibrary::Lock pa(300ms);
          if (!pa.busy() || pa.ok()) Finish("a bounded use got a library held by another");
        }
        if (since.elapsed() > 1500) Finish("a bounded use waited past its bound");
        since.restart();
        if (PortAudioLibrary::Rescan()) Finish("rescanned a library held by another");
        if (since.elapsed() > 4000) Finish("a rescan waited past its bound");
        std::fputs("exiting\n", stderr);
        alarm(10);  // a hang ends the process by the signal: a failure, not a stuck test
        std::exit(0);
      },
      testing::ExitedWithCode(0), "exiting");
}

// PortAudio's ALSA stream thread, stuck in its error exit: cancellation off (as outside its poll)
// and the same failed expression printed over and over. The abort's cancel must still end it.
TEST_F(PortAudioLibraryTest, AStreamThreadLoopingInItsErrorExitEndsWhenTheAbortCancelsIt) {
  EXPECT_EXIT(
      {
        if (!PortAudioLibrary::WaitReady()) Finish("not started");
        static std::atomic<bool> release{false};
        static std::atomic<long> prints{0};
        pthread_t looping;
        pthread_create(
            &looping, nullptr,
            [](void*) -> void* {
              pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
              while (!release) {
                PaUtil_DebugPrint("Expression 'self->capture.ready || self->playback.ready' failed\n");
                ++prints;
              }
              return nullptr;
            },
            nullptr);
        while (prints < 1000) std::this_thread::yield();
        pthread_cancel(looping);
        timespec deadline{};
        clock_gettime(CLOCK_REALTIME, &deadline);
        deadline.tv_sec += 5;
        void* result = nullptr;
        const int joined = pthread_timedjoin_np(looping, &result, &deadline);
        if (joined != 0) {
          release = true;
          pthread_join(looping, nullptr);
          Finish("still looping 5 s after the cancel");
        }
        Finish(result == PTHREAD_CANCELED ? "cancelled" : "ended otherwise");
      },
      testing::ExitedWithCode(0), "cancelled");
}

}  // namespace
