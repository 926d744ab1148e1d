#include "recorder/capture_chain.h"

#include <QMetaObject>

#include <pthread.h>

#include <algorithm>

CaptureChain::CaptureChain(QObject* parent) : QObject(parent) {
  worker_ = std::thread([this] {
    pthread_setname_np(pthread_self(), "vm-capture");  // for top and /proc
    WorkerLoop();
  });
  Prepare(AudioFormat{}, 1000);
}

CaptureChain::~CaptureChain() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
  worker_.join();
  writer_.Close();
}

std::shared_future<bool> CaptureChain::Queue(std::function<bool()> action, bool flush, bool tell) {
  auto command = std::make_unique<Command>();
  command->action = std::move(action);
  command->flush = flush;
  command->tell = tell;
  std::shared_future<bool> done = command->done.get_future().share();
  {
    std::lock_guard lock(mutex_);
    commands_.push_back(std::move(command));
  }
  wake_.notify_all();
  return done;
}

void CaptureChain::Prepare(const AudioFormat& format, int history_ms) {
  const bool new_ring = !prepared_format_ui_ || !(format == *prepared_format_ui_);
  prepared_format_ui_ = format;
  if (!new_ring) {
    // The ring stays: the writer need not be waited for, which a stalled recordings share may hold
    // up for as long as it stalls. What the ring still holds came before the device halted and is
    // cut in order by the halt's flush; the next session's blocks follow it.
    Queue(
        [this, history_ms] {
          ApplyGather();
          kept_limit_ = static_cast<std::size_t>(std::max(0LL, static_cast<long long>(history_ms)) *
                                                 format_.BytesPerSecond() / 1000);
          return true;
        },
        false);
    return;
  }
  // The device's thread writes into the ring: a new one must be in place before the device opens.
  Run(
      [this, format, history_ms] {
        // A recordings folder on a share can stall the writer for many seconds: the ring
        // carries the line through a minute of that.
        ring_ = std::make_unique<ByteRing>(std::max<std::size_t>(
            static_cast<std::size_t>(format.BytesPerSecond()) * kRingSeconds + kCaptureBlockBytes, 1 << 16));
        format_ = format;
        // The device is closed, all it captured was cut and every mark was lifted.
        captured_total_ = 0;
        drained_total_ = 0;
        kept_.clear();
        kept_bytes_ = 0;
        block_.assign(kCaptureBlockBytes, 0);
        block_fill_ = 0;
        ApplyGather();
        kept_limit_ = static_cast<std::size_t>(std::max(0LL, static_cast<long long>(history_ms)) *
                                               format.BytesPerSecond() / 1000);
        return true;
      },
      false);
}

void CaptureChain::SetGatherMs(int ms) {
  gather_ms_ = std::max(0, ms);
  Queue(
      [this] {
        ApplyGather();
        return true;
      },
      false);
}

void CaptureChain::ApplyGather() {
  const long long bytes = static_cast<long long>(gather_ms_.load()) * format_.BytesPerSecond() / 1000;
  const long long blocks = std::max(1LL, bytes / static_cast<long long>(kCaptureBlockBytes));
  gather_bytes_ = static_cast<std::size_t>(blocks) * kCaptureBlockBytes;
}

bool CaptureChain::CreateTakeFile(const TakeNamer& name, RecordEncoding encoding, WaveWriter& writer, QString* path,
                                  QString* error) {
  // The name is looked for and then made; another line may make it in between, so a name found
  // taken at creation is followed by the next one until one is ours.
  constexpr int kMostClashes = 1000;
  for (int clashes = 0; clashes < kMostClashes; ++clashes) {
    *path = name(clashes);
    bool exists = false;
    if (writer.Create(*path, format_, encoding, error, &exists)) return true;
    if (!exists) return false;
  }
  return false;
}

std::shared_ptr<const CaptureChain::TakeStep> CaptureChain::BeginTake(TakeNamer name, RecordEncoding encoding,
                                                                      std::optional<long long> head_from_seq,
                                                                      bool device_running) {
  auto step = std::make_shared<TakeStep>();
  const unsigned take = ++take_count_ui_;
  step->done = Queue(
      [this, step, name = std::move(name), encoding, head_from_seq, take] {
        QString path;
        if (!CreateTakeFile(name, encoding, writer_, &path, &step->error)) return false;
        step->path = path;
        QMetaObject::invokeMethod(this, [this, path] { take_path_ui_ = path; }, Qt::QueuedConnection);
        take_count_writer_ = take;
        take_open_ = true;
        write_failed_ = false;
        if (head_from_seq) {
          for (const Kept& kept : kept_) {
            if (kept.seq >= *head_from_seq) WriteToTake(kept.bytes.data(), kept.bytes.size());
          }
        }
        return true;
      },
      !device_running, true);
  // Overruns are told for the take from now on, also while its file is being made; its own name
  // follows once it is known.
  take_wanted_ui_ = true;
  StartOverrunWatch(QString());
  return step;
}

std::shared_ptr<const CaptureChain::TakeStep> CaptureChain::SplitTake(TakeNamer name, RecordEncoding encoding) {
  auto step = std::make_shared<TakeStep>();
  step->done = Queue(
      [this, step, name = std::move(name), encoding] {
        QString path;
        WaveWriter next;
        if (!CreateTakeFile(name, encoding, next, &path, &step->error)) return false;
        step->path = path;
        QMetaObject::invokeMethod(this, [this, path] { StartOverrunWatch(path); }, Qt::QueuedConnection);
        const QString completed = writer_.Path();
        writer_ = std::move(next);
        NoteCompleted(completed, *step);
        write_failed_ = false;
        return true;
      },
      false, true);
  return step;
}

std::shared_ptr<const CaptureChain::TakeStep> CaptureChain::EndTake(bool device_running, long long last_seq) {
  if (device_running) {
    std::lock_guard lock(take_end_mutex_);
    end_take_ = take_count_ui_;
    end_seq_ = last_seq;
  }
  take_wanted_ui_ = false;
  auto step = std::make_shared<TakeStep>();
  step->done = Queue(
      [this, step] {
        take_open_ = false;
        const QString completed = writer_.Path();
        if (!writer_.Close()) return false;
        NoteCompleted(completed, *step);
        return true;
      },
      !device_running, true);
  return step;
}

void CaptureChain::NoteCompleted(const QString& path, TakeStep& step) {
  step.completed_bytes = WaveDataSize(path);
  WaveReader reader;
  step.completed_length_ms = step.completed_bytes >= 0 && reader.Open(path) ? reader.LengthMs() : 0;
}

bool CaptureChain::Settled(std::chrono::milliseconds wait) {
  return Queue([] { return true; }, false).wait_for(wait) == std::future_status::ready;
}

bool CaptureChain::ForTake(long long seq) {
  std::lock_guard lock(take_end_mutex_);
  return end_take_ != take_count_writer_ || seq <= end_seq_;
}

void CaptureChain::StartOverrunWatch(const QString& path) {
  take_path_ui_ = path;
  overrun_posted_ = false;
}

void CaptureChain::OnCaptured(const std::uint8_t* data, std::size_t bytes) {
  ByteRing* ring = ring_.get();
  const std::size_t written = ring->Write(data, bytes);
  captured_total_.fetch_add(written, std::memory_order_release);
  if (written < bytes) {
    overruns_.fetch_add(static_cast<long long>(bytes - written), std::memory_order_relaxed);
    // Posted from here, not by the writer thread: that thread may be the one that is stalled.
    // At most once per take, so the device's thread allocates nothing while the overrun lasts.
    if (!overrun_posted_.exchange(true)) {
      QMetaObject::invokeMethod(this, &CaptureChain::ReportOverrun, Qt::QueuedConnection);
    }
  }
  if (ring->Available() >= WakeBytes()) wake_.notify_one();
}

void CaptureChain::ReportOverrun() {
  if (take_wanted_ui_) emit takeOverrun(take_path_ui_);
}

void CaptureChain::OnCaptureHalted() {
  const unsigned next = session_ + 1;
  // Not waited for: the commands after it come after it, and a writer stalled by its file must not
  // hold up whoever stopped the device.
  Queue(
      [this, next] {
        worker_session_ = next;
        return true;
      },
      true);
  session_ = next;
}

void CaptureChain::OnCaptureStarting() {
  // Nobody waits for the writer before the device starts (a stalled share may hold it up), so the
  // start marks where the new run's sound begins in the ring: the writer cuts nothing beyond the
  // mark before it has run what was asked for up to now (the end of the last take, the begin of
  // the next, what to keep for a head).
  auto command = std::make_unique<Command>();
  command->action = [] { return true; };
  command->lift = true;
  {
    std::lock_guard lock(mutex_);
    fences_.push_back(captured_total_.load(std::memory_order_acquire));
    commands_.push_back(std::move(command));
  }
  wake_.notify_all();
}

void CaptureChain::WorkerLoop() {
  for (;;) {
    std::deque<std::unique_ptr<Command>> commands;
    bool quit;
    {
      std::unique_lock lock(mutex_);
      // The device's thread notifies without the lock, so a wake-up can be missed; the device's
      // next block wakes us again, and commands notify under the lock. The timeout backs that up
      // and hands on what gathered short of WakeBytes: a short one would wake a listening
      // recorder many times a second for nothing.
      wake_.wait_for(lock, std::chrono::seconds(1), [this] {
        return quit_ || !commands_.empty() || (ring_ && ring_->Available() >= WakeBytes());
      });
      commands.swap(commands_);
      quit = quit_;
    }
    if (ring_) DrainRing(false);
    for (const std::unique_ptr<Command>& command : commands) {
      if (ring_) DrainRing(command->flush);
      if (command->lift) {
        std::lock_guard lock(mutex_);
        fences_.pop_front();  // its own: marks and lifts are queued together, in order
      }
      command->done.set_value(command->action());
      if (command->tell) QMetaObject::invokeMethod(this, &CaptureChain::takeStepDone, Qt::QueuedConnection);
    }
    if (quit) return;
  }
}

void CaptureChain::DrainRing(bool flush) {
  for (;;) {
    // Looked at for every block: a block's write may stall for long, and the device may halt and
    // start again meanwhile.
    unsigned long long limit = std::numeric_limits<unsigned long long>::max();
    {
      std::lock_guard lock(mutex_);
      if (!fences_.empty()) limit = fences_.front();
    }
    const std::size_t room = static_cast<std::size_t>(
        std::min<unsigned long long>(kCaptureBlockBytes - block_fill_, limit - drained_total_));
    const std::size_t got = ring_->Read(block_.data() + block_fill_, room);
    drained_total_ += got;
    block_fill_ += got;
    if (block_fill_ < kCaptureBlockBytes) break;
    TakeBlock(block_.data(), kCaptureBlockBytes, true);
    block_fill_ = 0;
  }
  if (flush && block_fill_ > 0) {
    // The device has halted in the middle of a block: keep and write the part, it is sound too.
    const std::size_t frame = static_cast<std::size_t>(format_.BytesPerFrame());
    TakeBlock(block_.data(), block_fill_ - block_fill_ % frame, false);
    block_fill_ = 0;
  }
  // Once for all the blocks cut now: the user-interface thread wakes once for them, not per block.
  if (post_due_) {
    post_due_ = false;
    QMetaObject::invokeMethod(this, &CaptureChain::DeliverAnalyses, Qt::QueuedConnection);
  }
}

void CaptureChain::TakeBlock(const std::uint8_t* data, std::size_t bytes, bool analyse) {
  if (bytes == 0) return;
  const long long seq = ++seq_;
  if (analyse) {
    detector_.Process(data, bytes, format_);
    std::vector<LineSignal> line_signals;
    if (line_signals_on_) {
      if (!line_reader_ || !(line_reader_->Format() == format_)) line_reader_ = std::make_unique<LineSignalReader>(format_);
      line_reader_->Feed(data, bytes, &line_signals);
    } else {
      line_reader_.reset();
    }
    {
      std::lock_guard lock(analyses_mutex_);
      BlockAnalysis& a = analyses_.emplace_back(worker_session_, BlockAnalysis{}).second;
      a.seq = seq;
      a.level = detector_.Level();
      a.peaks = detector_.Peaks();
      if (line_reader_) {
        a.line_signals = std::move(line_signals);
        a.voice_share = line_reader_->VoiceBandShare();
      }
      if (!delivery_posted_) post_due_ = delivery_posted_ = true;
    }
    // A take's file may stall the writer in this block's write: its analysis goes first.
    if (post_due_ && take_open_) {
      post_due_ = false;
      QMetaObject::invokeMethod(this, &CaptureChain::DeliverAnalyses, Qt::QueuedConnection);
    }
  }
  if (kept_limit_ > 0) {
    // Reuse the oldest buffer once the kept sound is long enough.
    Kept kept{seq, {}};
    if (!kept_.empty() && kept_bytes_ + bytes > kept_limit_) {
      kept = std::move(kept_.front());
      kept_bytes_ -= kept.bytes.size();
      kept_.pop_front();
      kept.seq = seq;
    }
    kept.bytes.assign(data, data + bytes);
    kept_bytes_ += bytes;
    kept_.push_back(std::move(kept));
    while (kept_bytes_ > kept_limit_ + kCaptureBlockBytes && kept_.size() > 1) {
      kept_bytes_ -= kept_.front().bytes.size();
      kept_.pop_front();
    }
  }
  if (take_open_ && ForTake(seq)) WriteToTake(data, bytes);
}

void CaptureChain::WriteToTake(const std::uint8_t* data, std::size_t bytes) {
  scratch_.assign(data, data + bytes);
  volume_.Apply(scratch_.data(), scratch_.size(), format_);
  if (!writer_.Write(scratch_.data(), scratch_.size()) && !write_failed_) {
    write_failed_ = true;
    emit takeWriteFailed(writer_.Path());
  }
}

void CaptureChain::DeliverAnalyses() {
  for (;;) {
    std::pair<unsigned, BlockAnalysis> next;
    {
      std::lock_guard lock(analyses_mutex_);
      if (analyses_.empty()) {
        delivery_posted_ = false;
        return;
      }
      next = analyses_.front();
      analyses_.pop_front();
      next.second.later_ms =
          BytesToMs(static_cast<long long>(analyses_.size() * kCaptureBlockBytes), format_);
    }
    // The handler may stop the device; what was queued before that belongs to a finished run.
    if (next.first == session_ && handler_) handler_(next.second);
  }
}
