#pragma once
// Everything below the input device: the device's thread only copies the captured bytes into a
// lock-free ring; a writer thread of the chain cuts them into blocks of 2048 bytes, runs the peak
// detector, keeps the most recent sound for the head of an automatic take, and, while a take is
// open, writes the blocks through the input volume stage into the take's file. It never waits for
// the user-interface thread: the block analyses reach that thread through a queue of their own, so
// a stalled window delays the level display, never the file.

#include "recorder/audio_format.h"
#include "recorder/byte_ring.h"
#include "recorder/line_signal_reader.h"
#include "recorder/peak_detector.h"
#include "recorder/volume_stage.h"
#include "recorder/wave_devices.h"
#include "recorder/wave_file.h"

#include <QObject>
#include <QString>

#include <array>
#include <chrono>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

struct BlockAnalysis {
  long long seq = 0;  // number of the block since the chain was made
  int level = 0;
  std::array<int, PeakDetector::kNumPeaks> peaks{};
  // With line signal reading on: what was read on the line in this block, and the share of its
  // energy in the voice band.
  std::vector<LineSignal> line_signals;
  double voice_share = 0;
  // Milliseconds of sound cut after this block by the time it was handed over (blocks handed
  // over together): how long before the handler's call the block was heard.
  long long later_ms = 0;
};

class CaptureChain : public QObject, public CaptureSink {
  Q_OBJECT

 public:
  explicit CaptureChain(QObject* parent = nullptr);
  ~CaptureChain() override;

  // User-interface thread, while the input device is closed: the format of what will come and how
  // much recent sound to keep for the head of a take. The kept sound stays unless the format changes.
  // Only a new format waits for the writer thread.
  void Prepare(const AudioFormat& format, int history_ms);

  // Called on the user-interface thread with each block's analysis, in order.
  void SetBlockHandler(std::function<void(const BlockAnalysis&)> handler) { handler_ = std::move(handler); }

  VolumeStage& Volume() { return volume_; }

  // While no take is open, blocks gather for about `ms` before the writer thread wakes to cut them
  // and hands them on together, so a listening recorder wakes about once per `ms`, not per block;
  // 0 (the default): every block at once. A take's blocks always go at once.
  void SetGatherMs(int ms);

  // Reading DTMF and caller ID from every analysed block (on the writer thread); off by default.
  void SetLineSignalsOn(bool on) { line_signals_on_ = on; }

  // What the writer thread did for one of the take's steps below. Read on the user-interface thread
  // once `done` is ready; `takeStepDone` is sent then too, so nobody need wait for it: a recordings
  // folder on a share that stalls holds up the writer (the ring carries the line meanwhile), never
  // the caller.
  struct TakeStep {
    std::shared_future<bool> done;  // true: the step succeeded
    QString path;                   // the file made (begin, split)
    QString error;                  // why it could not be made
    // The audio in bytes of the file the step completed (end, split), read on the writer thread;
    // -1 when it completed none, or the file is gone.
    long long completed_bytes = -1;
    long long completed_length_ms = 0;  // how long that file plays
  };
  // Gives the name of a take's file; run on the writer thread, since looking at the recordings
  // folder (for a free name) may stall as long as writing to it. `clashes` counts the names already
  // found taken at the moment of creating (another line sharing the folder got there first): each
  // later name must come after those.
  using TakeNamer = std::function<QString(int clashes)>;

  // Creates the take's file at the name `name` gives (never replacing one) and, when
  // `head_from_seq` is given, writes the kept sound from that block on at its head. From then on
  // every block goes into the file. With `device_running` the device goes on delivering meanwhile:
  // the kept sound and the blocks cut after it follow each other without a gap.
  std::shared_ptr<const TakeStep> BeginTake(TakeNamer name, RecordEncoding encoding,
                                            std::optional<long long> head_from_seq, bool device_running = false);
  // Goes on in a new file named by `name` while the device runs: every block cut before goes into
  // the old file, which is completed, and every later block (and the part block now waiting) into
  // the new one, so the files played one after the other hold the line without a gap. When the new
  // file cannot be created the take goes on in the old one.
  std::shared_ptr<const TakeStep> SplitTake(TakeNamer name, RecordEncoding encoding);
  // Writes what is left and completes the file. The input device must have halted, unless
  // `device_running`: then the blocks up to `last_seq` (the last one the caller saw) end the file,
  // however far the writer has got by then, and the line goes on being listened to.
  std::shared_ptr<const TakeStep> EndTake(bool device_running = false, long long last_seq = kAllBlocks);
  static constexpr long long kAllBlocks = std::numeric_limits<long long>::max();
  bool TakeOpen() const { return take_open_; }
  // Whether the writer has done all that was asked of it, waiting up to `wait` for it.
  bool Settled(std::chrono::milliseconds wait);

  // The number the next block cut from the line will carry.
  long long NextBlockSeq() const { return seq_.load() + 1; }

  // Bytes the device offered that did not fit into the ring (should stay 0).
  long long Overruns() const { return overruns_.load(); }

  // The ring holds this much of the line for a writer that falls behind (a stalled share).
  static constexpr int kRingSeconds = 60;

 signals:
  // Writing the take's file failed (a full disk, a folder gone); sent once per take, from the
  // writer thread.
  void takeWriteFailed(const QString& path);
  // A step of BeginTake, SplitTake or EndTake is done (sent on the user-interface thread).
  void takeStepDone();
  // The writer fell so far behind that the ring was full and sound of the line was lost; sent at
  // most once per take, on the user-interface thread, while the writer may still be stalled (the
  // path is empty while the take's file is still being made).
  void takeOverrun(const QString& path);

 public:

  // CaptureSink
  void OnCaptured(const std::uint8_t* data, std::size_t bytes) override;
  void OnCaptureHalted() override;
  void OnCaptureStarting() override;

 private:
  // Writer thread: the size and length of a file just completed, for whoever shows it, since a
  // recordings share that stalls must hold up no one else.
  static void NoteCompleted(const QString& path, TakeStep& step);
  // Creates a take's file under the first name `name` gives that nobody else made meanwhile.
  bool CreateTakeFile(const TakeNamer& name, RecordEncoding encoding, WaveWriter& writer, QString* path,
                      QString* error);

  struct Command {
    std::function<bool()> action;
    bool flush = false;  // take in the part block left over first (the device has halted)
    std::promise<bool> done;
    bool tell = false;   // send takeStepDone once it is done
    bool lift = false;   // queued at a start of the device with the first mark in fences_: lifts it
  };
  struct Kept {
    long long seq;
    std::vector<std::uint8_t> bytes;
  };

  std::shared_future<bool> Queue(std::function<bool()> action, bool flush, bool tell = false);
  bool Run(std::function<bool()> action, bool flush) { return Queue(std::move(action), flush).get(); }
  // Whether block `seq` goes into the take's file (an end asked for with the device running stops it).
  bool ForTake(long long seq);
  void WorkerLoop();
  void DrainRing(bool flush);
  void TakeBlock(const std::uint8_t* data, std::size_t bytes, bool analyse);
  void WriteToTake(const std::uint8_t* data, std::size_t bytes);
  void DeliverAnalyses();
  void ReportOverrun();
  void StartOverrunWatch(const QString& path);
  // Bytes in the ring that make the device's thread wake the writer.
  std::size_t WakeBytes() const {
    return take_open_.load(std::memory_order_relaxed) ? kCaptureBlockBytes : gather_bytes_.load(std::memory_order_relaxed);
  }
  void ApplyGather();

  // Worker state (only the worker touches it, or a command while the worker runs it).
  AudioFormat format_;
  std::unique_ptr<ByteRing> ring_;
  std::vector<std::uint8_t> block_;
  std::size_t block_fill_ = 0;
  std::atomic<long long> seq_{0};  // written by the writer thread only
  std::deque<Kept> kept_;
  std::size_t kept_bytes_ = 0;
  std::size_t kept_limit_ = 0;
  PeakDetector detector_;
  std::atomic<bool> line_signals_on_{false};
  std::unique_ptr<LineSignalReader> line_reader_;
  WaveWriter writer_;
  std::vector<std::uint8_t> scratch_;

  VolumeStage volume_;
  std::atomic<bool> take_open_{false};
  std::atomic<int> gather_ms_{0};
  std::atomic<std::size_t> gather_bytes_{kCaptureBlockBytes};
  bool write_failed_ = false;  // writer thread: this take's failure was reported
  std::atomic<long long> overruns_{0};
  std::atomic<bool> overrun_posted_{false};  // the device thread has posted ReportOverrun
  QString take_path_ui_;                     // user-interface thread: the file overruns are reported for
  std::optional<AudioFormat> prepared_format_ui_;  // user-interface thread: the ring's format
  bool take_wanted_ui_ = false;              // user-interface thread: a take was begun and not ended

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::unique_ptr<Command>> commands_;
  // Where in the ring each start of the device began that the writer has not reached yet: nothing
  // beyond the first is cut before the command queued with it runs (see OnCaptureStarting).
  std::deque<unsigned long long> fences_;
  std::atomic<unsigned long long> captured_total_{0};  // bytes the device's thread put into the ring
  unsigned long long drained_total_ = 0;               // worker: bytes it took out
  // The take whose file the writer fills, and where an end asked for while the device runs cuts
  // it: takes are counted on the user-interface thread, the writer takes on a count at its begin.
  std::mutex take_end_mutex_;
  unsigned take_count_ui_ = 0;       // user-interface thread
  unsigned take_count_writer_ = 0;   // writer thread
  unsigned end_take_ = 0;            // under take_end_mutex_: the take cut at end_seq_
  long long end_seq_ = kAllBlocks;
  bool quit_ = false;

  std::mutex analyses_mutex_;
  std::deque<std::pair<unsigned, BlockAnalysis>> analyses_;  // with the run they belong to
  bool delivery_posted_ = false;
  bool post_due_ = false;  // writer thread: analyses were queued and DeliverAnalyses must be posted
  unsigned session_ = 0;         // user-interface side: analyses of an earlier run are dropped
  unsigned worker_session_ = 0;  // worker side

  std::function<void(const BlockAnalysis&)> handler_;
  std::thread worker_;
};
