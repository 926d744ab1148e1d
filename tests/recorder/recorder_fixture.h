#pragma once
// A Recorder on hand-driven devices, a hand-driven clock and a call-row writer that only records
// what it was asked, in a temporary application folder.

#include "config/app_settings.h"
#include "fake_devices.h"
#include "recorder/call_rows.h"
#include "recorder/recorder.h"
#include "support/temp_app_folder.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

class ListRows : public CallRowWriter {
 public:
  struct Inserted {
    QDateTime when;
    QString file_name;
    QString record_id;
  };
  struct Completed {
    QString record_id;
    QString file_name;  // of the inserted row with that id ("" for an unknown id)
    QDateTime end;
    long long size;
  };
  struct Caller {
    QString record_id;
    LineCaller caller;
  };
  struct Missed {
    QDateTime when;
    LineCaller caller;
  };
  bool open = true;
  std::vector<Inserted> inserted;
  std::vector<Completed> completed;
  std::vector<Caller> callers;
  std::vector<Missed> missed;

  bool IsOpen() const override { return open; }
  QString InsertTakeRow(const QDateTime& when, const QString& take_path) override {
    const QString id = QStringLiteral("id%1").arg(inserted.size() + 1);
    inserted.push_back({when, QFileInfo(take_path).fileName(), id});
    return id;
  }
  bool CompleteTakeRow(const QString& record_id, const QDateTime& end, long long size) override {
    QString file_name;
    for (const Inserted& row : inserted)
      if (row.record_id == record_id) file_name = row.file_name;
    completed.push_back({record_id, file_name, end, size});
    return true;
  }
  bool SetLineCaller(const QString& record_id, const LineCaller& caller) override {
    callers.push_back({record_id, caller});
    return true;
  }
  QString InsertMissedCallRow(const QDateTime& when, const LineCaller& caller) override {
    missed.push_back({when, caller});
    return QStringLiteral("missed%1").arg(missed.size());
  }
};

// 8-bit mono PCM at 11025 Hz: a tone of `amplitude` (0..127) at `hz`, or silence.
inline std::vector<std::uint8_t> Tone8(int samples, double hz, int amplitude, long long first_sample = 0) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(samples));
  for (int i = 0; i < samples; ++i) {
    const double t = static_cast<double>(first_sample + i) / 11025.0;
    out[static_cast<std::size_t>(i)] =
        static_cast<std::uint8_t>(128 + std::lround(amplitude * std::sin(2 * M_PI * hz * t)));
  }
  return out;
}

// Runs the event loop until `done` or the time is up.
inline bool WaitUntil(const std::function<bool()>& done, int ms = 5000) {
  QDeadlineTimer deadline(ms);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

class RecorderFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    settings = DefaultAppSettings();
    auto in = std::make_unique<ManualInput>();
    auto out = std::make_unique<ManualOutput>();
    input = in.get();
    output = out.get();
    recorder = std::make_unique<Recorder>(&settings, std::move(in), std::move(out));
    recorder->SetClock([this] { return now; });
    recorder->SetCallRows(&rows);
    // Every block that reaches the window's thread shows its level.
    QObject::connect(recorder.get(), &Recorder::levelChanged, [this] { ++blocks_handled; });
  }
  void TearDown() override { recorder.reset(); }

  // A plain WAV of `ms` of silence in the application folder.
  QString MakeWav(int ms) { return WriteSilentWav(folder.File(QStringLiteral("sample_%1.wav").arg(++made_)), ms); }

  // `blocks` blocks of 2048 samples (186 ms) of a tone through the real capture chain, the clock
  // moved on by `clock_ms_per_block` for each; returns once their analyses have reached this thread.
  void PushBlocks(int blocks, int amplitude, std::uint32_t clock_ms_per_block = 0) {
    const long long until = recorder->Chain().NextBlockSeq() + blocks;
    for (int i = 0; i < blocks; ++i) {
      input->Push(Tone8(2048, 700, amplitude));
      now += clock_ms_per_block;
    }
    ASSERT_TRUE(WaitUntil([&] { return recorder->Chain().NextBlockSeq() >= until; }));
    WaitUntil([] { return false; }, 50);
  }

  TempAppFolder folder;
  AppSettings settings;
  ListRows rows;
  std::uint32_t now = 1000;
  ManualInput* input = nullptr;
  ManualOutput* output = nullptr;
  std::unique_ptr<Recorder> recorder;
  long long blocks_handled = 0;
  int made_ = 0;
};
