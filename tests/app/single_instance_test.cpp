#include "app/single_instance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <memory>
#include <thread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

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

  // Keeps the running copy's event loop going until `done` is ready (at most 5 s).
  template <typename T>
  T Serve(std::future<T>& done) {
    QElapsedTimer timer;
    timer.start();
    while (done.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready && timer.elapsed() < 5000)
      QCoreApplication::processEvents();
    return done.get();
  }

  struct RawReply {
    QByteArray reply;
    bool closed_by_peer = false;
    qint64 elapsed_ms = 0;
  };

  // Writes raw bytes as another program might and collects what comes back until the running
  // copy closes the connection or `wait_ms` passes.
  static std::future<RawReply> SendRaw(QByteArray bytes, int wait_ms) {
    return std::async(std::launch::async, [bytes, wait_ms] {
      RawReply out;
      QLocalSocket socket;
      socket.connectToServer(SingleInstance::SocketPath());
      if (!socket.waitForConnected(3000)) return out;
      QElapsedTimer timer;
      timer.start();
      socket.write(bytes);
      socket.waitForBytesWritten(3000);
      while (timer.elapsed() < wait_ms && socket.state() == QLocalSocket::ConnectedState) {
        socket.waitForReadyRead(50);
        out.reply += socket.readAll();
      }
      out.reply += socket.readAll();
      out.closed_by_peer = socket.state() != QLocalSocket::ConnectedState;
      out.elapsed_ms = timer.elapsed();
      return out;
    });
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

// A copy in its close steps (its last backup) is not brought to the front: a new start is told
// "ending", waits for its lock and becomes the running copy once the old one has gone.
TEST_F(SingleInstanceTest, ANewStartWaitsForACopyThatIsEndingAndTakesOver) {
  auto first = std::make_unique<SingleInstance>();
  ASSERT_TRUE(first->Acquire());
  int activated = 0;
  QObject::connect(first.get(), &SingleInstance::activateRequested, [&] { ++activated; });
  first->SetEnding();
  auto answer = std::async(std::launch::async, [] { return SingleInstance::Ask(SingleInstance::kActivateInstance); });
  EXPECT_EQ(Serve(answer), "ending");
  EXPECT_EQ(activated, 0);

  SingleInstance second;
  EXPECT_FALSE(second.Lock());
  EXPECT_FALSE(second.WaitForLock(300));
  auto waited = std::async(std::launch::async, [&second] { return second.WaitForLock(5000); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  first.reset();  // the old copy ends
  EXPECT_TRUE(waited.get());
  EXPECT_TRUE(second.Listen());
  SingleInstance third;
  EXPECT_FALSE(third.Lock());
}

TEST_F(SingleInstanceTest, TheAnswerComesOnlyAfterTheMessageWasActedOn) {
  SingleInstance first;
  ASSERT_TRUE(first.Acquire());
  std::future<bool> reply;
  bool answered_before_handled = true;
  QObject::connect(&first, &SingleInstance::activateRequested, [&] {
    // The sender is still waiting while the window comes to the front.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    answered_before_handled = reply.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready;
  });
  reply = std::async(std::launch::async, [] { return SingleInstance::Send(SingleInstance::kActivateInstance, 3000); });
  EXPECT_TRUE(Serve(reply));
  EXPECT_FALSE(answered_before_handled);
}

TEST_F(SingleInstanceTest, ALineLongerThanTheProtocolAllowsIsRefusedWhole) {
  SingleInstance first;
  ASSERT_TRUE(first.Acquire());
  int closed = 0, activated = 0;
  QObject::connect(&first, &SingleInstance::closeRequested, [&] { ++closed; });
  QObject::connect(&first, &SingleInstance::activateRequested, [&] { ++activated; });
  // Read in pieces, the end of this line would be "1234" and end the program.
  const QList<QByteArray> long_lines{QByteArray(70, '0').append("1234\n"), QByteArray(200, ' ').append("1134\n")};
  for (const QByteArray& line : long_lines) {
    auto raw = SendRaw(line, 2000);
    const RawReply got = Serve(raw);
    EXPECT_TRUE(got.closed_by_peer) << line.size();
    EXPECT_FALSE(got.reply.contains("ok")) << got.reply.toStdString();
  }
  EXPECT_EQ(closed, 0);
  EXPECT_EQ(activated, 0);
  // A line just within the limit is still read: 59 blanks, four digits and the line feed.
  auto fits = SendRaw(QByteArray(59, ' ').append("1134\n"), 300);
  EXPECT_EQ(Serve(fits).reply, "ok\n");
  EXPECT_EQ(activated, 1);
}

TEST_F(SingleInstanceTest, AnUnfinishedLineTimesOut) {
  SingleInstance first;
  first.SetLineTimeout(300);
  ASSERT_TRUE(first.Acquire());
  int closed = 0;
  QObject::connect(&first, &SingleInstance::closeRequested, [&] { ++closed; });
  auto raw = SendRaw("12", 4000);
  const RawReply got = Serve(raw);
  EXPECT_TRUE(got.closed_by_peer);
  EXPECT_LT(got.elapsed_ms, 3000);
  EXPECT_EQ(closed, 0);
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

// What a copy that was killed leaves behind: a socket file no one listens on.
TEST_F(SingleInstanceTest, ASocketFileLeftByAKilledCopyDoesNotBlockTheNextStart) {
  const QByteArray path = QFile::encodeName(SingleInstance::SocketPath());
  const int orphan = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
  ASSERT_EQ(::bind(orphan, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ::close(orphan);
  ASSERT_TRUE(QFile::exists(SingleInstance::SocketPath()));
  EXPECT_FALSE(SingleInstance::Send(SingleInstance::kActivateInstance, 500));

  SingleInstance next;
  ASSERT_TRUE(next.Acquire());
  int activated = 0;
  QObject::connect(&next, &SingleInstance::activateRequested, [&] { ++activated; });
  EXPECT_TRUE(SendWhileServing(SingleInstance::kActivateInstance));
  EXPECT_EQ(activated, 1);
}

TEST_F(SingleInstanceTest, TheSocketIsTheOwnersAloneAndGoesWithTheCopy) {
  {
    SingleInstance first;
    ASSERT_TRUE(first.Acquire());
    struct stat info{};
    ASSERT_EQ(::stat(QFile::encodeName(SingleInstance::SocketPath()).constData(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_uid, ::getuid());
    // Nothing else of ours is left in the folder but the socket and the lock.
    const QStringList names = QDir(QFileInfo(SingleInstance::SocketPath()).path()).entryList(QDir::System | QDir::Files);
    EXPECT_EQ(names, QStringList({QStringLiteral("Vespermallow"), QStringLiteral("Vespermallow.lock")}));
  }
  EXPECT_FALSE(QFile::exists(SingleInstance::SocketPath()));
}

}  // namespace
