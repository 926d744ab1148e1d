// The watch over the input device on its own: a hand-driven device and clock, and a host that
// records what a loss asked of it.

#include "fake_devices.h"
#include "recorder/input_recovery.h"
#include "recorder_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Counts each call. Giving up abandons the input and asks the watch to look for it again, and
// InputFound always reports success.
struct RecordingHost final : InputRecovery::Host {
  bool ListensByItself() const override { return listens; }
  void InputStalled() override { ++stalled; }
  void InputResumed() override { ++resumed; }
  void InputGivenUp() override {
    ++given_up;
    input->Abandon();
    recovery->LookForInput();
  }
  bool InputFound() override {
    ++found;
    return true;
  }

  bool listens = false;
  int stalled = 0;
  int resumed = 0;
  int given_up = 0;
  int found = 0;
  WaveInput* input = nullptr;
  InputRecovery* recovery = nullptr;
};

class InputRecoveryTest : public ::testing::Test {
 protected:
  // The clock is replaced by `now`, in milliseconds from 1000, which only the tests advance. The
  // input is opened and started before Watch begins.
  void SetUp() override {
    recovery = std::make_unique<InputRecovery>(input, host);
    recovery->SetClock([this] { return now; });
    host.input = &input;
    host.recovery = recovery.get();
    QObject::connect(recovery.get(), &InputRecovery::notice,
                     [this](const QString& text, bool problem) { notices.emplace_back(text, problem); });
    input.Open();
    input.Start();
    recovery->Watch();
  }
  // Pushes one tone block into the input and tells the watch a block came, which restarts its
  // count of silence.
  void Block() {
    input.Push(Tone8(2048, 1000, 60));
    recovery->BlockArrived();
  }

  ManualInput input;
  RecordingHost host;
  std::unique_ptr<InputRecovery> recovery;
  std::uint32_t now = 1000;
  std::vector<std::pair<QString, bool>> notices;
};

TEST_F(InputRecoveryTest, ASilentDeviceIsGivenUpToldOnceAndLookedForWithGrowingPausesUntilBack) {
  std::atomic<int> probes{0};
  std::atomic<bool> back{false};
  input.probe = [&] {
    ++probes;
    return back.load();
  };
  Block();
  now += 1749;
  // WaitUntil with a test that is never true serves as a 600 ms pause, giving the watch time to
  // check the clock at 1749 ms.
  WaitUntil([] { return false; }, 600);
  EXPECT_EQ(host.given_up, 0) << "1.749 s of silence is not yet a loss";
  EXPECT_FALSE(recovery->Lost());
  // One more millisecond reaches 1750 ms without a block, the point at which the device counts as
  // lost.
  now += 1;
  ASSERT_TRUE(WaitUntil([&] { return host.given_up == 1; }, 1000));
  EXPECT_EQ(host.stalled, 0) << "not listening by itself: the stream is not kept open";
  EXPECT_TRUE(recovery->Lost());
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_TRUE(notices[0].second);

  // At once, then a second later, then a second after that.
  ASSERT_TRUE(WaitUntil([&] { return probes >= 2; }, 3000));
  EXPECT_EQ(host.found, 0);
  back = true;
  ASSERT_TRUE(WaitUntil([&] { return !recovery->Lost(); }, 3000));
  // Exactly three probes: the third finds the device back and ends the loss.
  EXPECT_EQ(probes.load(), 3);
  EXPECT_EQ(host.found, 1);
  ASSERT_EQ(notices.size(), 2u) << "one line when it goes, one when it is back";
  EXPECT_FALSE(notices[1].second);
  EXPECT_NE(notices[0].first, notices[1].first);
}

TEST_F(InputRecoveryTest, AStalledStreamIsKeptOpenWhileListeningByItselfAndGivenUpAfterAWhile) {
  host.listens = true;
  Block();
  now += 1750;
  ASSERT_TRUE(WaitUntil([&] { return host.stalled == 1; }, 1000));
  EXPECT_TRUE(recovery->Lost());
  EXPECT_TRUE(input.Started()) << "kept open: it may deliver what it held back";
  EXPECT_EQ(host.given_up, 0);
  ASSERT_EQ(notices.size(), 1u);

  // It delivers again: back at once, without a look for it.
  Block();
  // A block after a stall counts as resumed at once, with no probe.
  EXPECT_EQ(host.resumed, 1);
  EXPECT_FALSE(recovery->Lost());
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_FALSE(notices[1].second);

  // Silent again: lost again, and given up 4.5 s after its last block.
  now += 1750;
  ASSERT_TRUE(WaitUntil([&] { return host.stalled == 2; }, 1000));
  EXPECT_EQ(notices.size(), 3u);
  // Given up 4500 ms after the last block: 1750 + 2749 = 4499 is still short, and one more
  // millisecond reaches it.
  now += 2749;
  WaitUntil([] { return false; }, 600);
  EXPECT_EQ(host.given_up, 0);
  now += 1;
  ASSERT_TRUE(WaitUntil([&] { return host.given_up == 1; }, 1000));
  // The host's InputGivenUp abandoned the input, so it is no longer open.
  EXPECT_FALSE(input.Opened());
  EXPECT_EQ(notices.size(), 3u) << "already told: giving it up is no new line";
}

TEST_F(InputRecoveryTest, TheDefaultDeviceStandingInForAChosenOneIsToldOncePerChosenDevice) {
  input.fallback = QStringLiteral("USB Audio");
  // The same fallback name noted twice gives only one notice, flagged as a problem.
  recovery->NoteFallback();
  recovery->NoteFallback();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_TRUE(notices[0].first.contains(QStringLiteral("USB Audio")));
  EXPECT_TRUE(notices[0].second);
  input.fallback = QStringLiteral("Line 2");
  recovery->NoteFallback();
  // With no fallback, NoteFallback adds no notice, so the count stays at two.
  input.fallback.clear();
  recovery->NoteFallback();
  EXPECT_EQ(notices.size(), 2u);
}

}  // namespace
