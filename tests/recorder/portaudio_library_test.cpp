// PortAudio's first start on a thread of its own: what waits for it, and the end of the process
// while it runs. It happens once per process, so each case runs in a process of its own.

#include "recorder/portaudio_library.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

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

}  // namespace
