#include "app/single_instance.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <future>

namespace {

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override { qputenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit()); }
  void TearDown() override { qunsetenv("XDG_RUNTIME_DIR"); }

  // Sends from another thread while this one keeps the running copy's event loop going.
  bool SendWhileServing(int message) {
    auto reply = std::async(std::launch::async, [message] { return SingleInstance::Send(message, 3000); });
    QElapsedTimer timer;
    timer.start();
    while (reply.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready && timer.elapsed() < 5000)
      QCoreApplication::processEvents();
    return reply.get();
  }

  QTemporaryDir runtime_;
};

TEST_F(SingleInstanceTest, SecondCopyFindsTheFirstAndMessagesArrive) {
  SingleInstance first;
  ASSERT_TRUE(first.Acquire());
  SingleInstance second;
  EXPECT_FALSE(second.Acquire());

  int activated = 0, closed = 0;
  QObject::connect(&first, &SingleInstance::activateRequested, [&] { ++activated; });
  QObject::connect(&first, &SingleInstance::closeRequested, [&] { ++closed; });
  EXPECT_TRUE(SendWhileServing(SingleInstance::kActivateInstance));
  EXPECT_EQ(activated, 1);
  EXPECT_EQ(closed, 0);
  EXPECT_TRUE(SendWhileServing(SingleInstance::kCloseApplication));
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(SendWhileServing(999));  // answered "unknown", nothing done
  EXPECT_EQ(activated + closed, 2);
}

TEST_F(SingleInstanceTest, NoRunningCopyMeansSendFailsQuicklyAndAStaleSocketIsTakenOver) {
  EXPECT_FALSE(SingleInstance::Send(SingleInstance::kActivateInstance, 500));
  {
    SingleInstance crashed;
    ASSERT_TRUE(crashed.Acquire());
  }  // released: as after a copy that ended
  SingleInstance next;
  EXPECT_TRUE(next.Acquire());
}

}  // namespace
