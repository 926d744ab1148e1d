#include "db/call_table_events.h"

#include "db/fb_support.h"

#include <functional>
#include <cstdint>
#include <cstring>
#include <vector>

std::string CallTableEventTriggerSql() {
  const std::string name = kCallTableEvent;
  return "CREATE TRIGGER " + name +
         " FOR VESPERMALLOW ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 0 AS\nBEGIN\n  POST_EVENT '" + name +
         "';\nEND";
}

namespace {

// An event parameter block for one event: version, name length, name, count (little-endian).
std::vector<unsigned char> EventBlock(const std::string& name) {
  std::vector<unsigned char> block = {1, static_cast<unsigned char>(name.size())};
  block.insert(block.end(), name.begin(), name.end());
  block.insert(block.end(), 4, 0);
  return block;
}

std::uint32_t CountIn(const std::vector<unsigned char>& block) {
  const std::size_t at = block.size() - 4;
  return static_cast<std::uint32_t>(block[at]) | static_cast<std::uint32_t>(block[at + 1]) << 8 |
         static_cast<std::uint32_t>(block[at + 2]) << 16 | static_cast<std::uint32_t>(block[at + 3]) << 24;
}

}  // namespace

// What the client library hands over, on a thread of its own (or, on the embedded engine, inside
// the committing call): copied under the lock, nothing more.
struct CallTableEvents::Shared {
  std::mutex mutex;
  std::condition_variable wake;
  bool stopping = false;
  db::Database* attached = nullptr;  // the listener's attachment, to break off a call at Stop
  int generation = 0;                // one per attachment: deliveries of an earlier one are dropped
  bool delivered = false;
  std::vector<unsigned char> block;
};

namespace {

class Callback final : public Firebird::IEventCallbackImpl<Callback, Firebird::CheckStatusWrapper> {
 public:
  using Receive = std::function<void(unsigned length, const unsigned char* events)>;
  explicit Callback(Receive receive) : receive_(std::move(receive)) {}
  void addRef() override { ++references_; }
  int release() override {
    if (--references_ == 0) {
      delete this;
      return 0;
    }
    return 1;
  }
  void eventCallbackFunction(unsigned length, const unsigned char* events) override { receive_(length, events); }

 private:
  Receive receive_;
  std::atomic<int> references_{1};
};

}  // namespace

CallTableEvents::CallTableEvents(QObject* parent) : QObject(parent), shared_(std::make_shared<Shared>()) {}

CallTableEvents::~CallTableEvents() { Stop(); }

void CallTableEvents::Start(const db::ConnectionSettings& settings) {
  Stop();
  db::fb::Master();  // the client's environment is set on this thread, before another reads it
  {
    const std::lock_guard lock(shared_->mutex);
    shared_->stopping = false;
  }
  thread_ = std::thread([this, settings] { Run(settings); });
}

void CallTableEvents::Stop() {
  {
    const std::lock_guard lock(shared_->mutex);
    shared_->stopping = true;
    if (shared_->attached) shared_->attached->AbortFromAnotherThread();
  }
  shared_->wake.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool CallTableEvents::WaitFor(std::chrono::milliseconds how_long) {
  std::unique_lock lock(shared_->mutex);
  shared_->wake.wait_for(lock, how_long, [&] { return shared_->stopping || shared_->delivered; });
  return !shared_->stopping;
}

void CallTableEvents::SetListening(bool listening) {
  if (listening_.exchange(listening) != listening) emit listeningChanged(listening);
}

void CallTableEvents::Run(db::ConnectionSettings settings) {
  using namespace std::chrono_literals;
  const std::vector<unsigned char> empty_block = EventBlock(kCallTableEvent);
  bool attached_before = false;
  while (true) {
    {
      const std::lock_guard lock(shared_->mutex);
      if (shared_->stopping) break;
    }
    db::Database database;
    database.ApplySettings(settings);
    try {
      database.Open();
    } catch (const db::DbError&) {
      if (!WaitFor(retry_pause_)) break;
      continue;
    }
    int generation = 0;
    {
      const std::lock_guard lock(shared_->mutex);
      shared_->attached = &database;
      shared_->delivered = false;
      generation = ++shared_->generation;
    }
    std::vector<unsigned char> block = empty_block;  // the counts this listener has seen
    Firebird::IEvents* queued = nullptr;
    auto queue = [&] {
      auto* callback = new Callback([shared = shared_, generation](unsigned length, const unsigned char* events) {
        if (length == 0 || !events) return;  // cancelled
        const std::lock_guard lock(shared->mutex);
        if (shared->generation != generation) return;
        shared->block.assign(events, events + length);
        shared->delivered = true;
        shared->wake.notify_all();
      });
      db::fb::Status st(database);
      queued = database.RequireHandle()->queEvents(&st, callback, static_cast<unsigned>(block.size()), block.data());
      callback->release();  // the library holds its own reference while the wait is queued
      if (st.Failed()) {
        queued = nullptr;
        st.Check();
      }
    };
    bool lost = false;
    try {
      queue();
      SetListening(true);
      // Rows may have changed while no one listened.
      if (attached_before) emit changed();
      attached_before = true;
      while (WaitFor(1s)) {
        std::vector<unsigned char> received;
        {
          const std::lock_guard lock(shared_->mutex);
          if (shared_->delivered) {
            received.swap(shared_->block);
            shared_->delivered = false;
          }
        }
        if (!received.empty()) {
          const bool more = received.size() == block.size() && CountIn(received) != CountIn(block);
          if (received.size() == block.size()) block = received;
          if (queued) queued->release();
          queued = nullptr;
          queue();
          if (more) emit changed();
          continue;
        }
        // Nothing came: is the link still there? A server restart shows only here.
        db::fb::Status st(database);
        database.RequireHandle()->ping(&st);
        if (st.Failed()) {
          lost = true;
          break;
        }
      }
    } catch (const db::DbError&) {
      lost = true;
    }
    SetListening(false);
    {
      const std::lock_guard lock(shared_->mutex);
      ++shared_->generation;
      shared_->delivered = false;
      shared_->attached = nullptr;
    }
    if (queued) {
      bool cancelled = false;
      if (!lost && !database.ConnectionLost()) {
        db::fb::Status st(database);
        queued->cancel(&st);  // releases the wait when it succeeds
        cancelled = !st.Failed();
      }
      if (!cancelled) queued->release();
    }
    database.Close();
    if (lost && !WaitFor(retry_pause_)) break;
  }
}
