#include "callrows/queued_call_rows.h"

#include "callrows/db_call_rows.h"
#include "db/connection_keeper.h"
#include "db/database.h"
#include "db/schema_upgrade.h"

#include <algorithm>
#include <future>
#include <optional>

// Lives on the writer thread; everything but its construction runs there.
class QueuedCallRows::Writer : public QObject {
 public:
  Writer(QueuedCallRows& front, const db::Database& connection, const QString& journal_folder)
      : front_(front), rows_(database_) {
    database_.CopyConnectionSettings(connection);
    journal_usable = rows_.UseJournal(journal_folder);
    rows_.OnNotice = [this](const QString& text) {
      QMetaObject::invokeMethod(&front_, [front = &front_, text] { emit front->notice(text); }, Qt::QueuedConnection);
    };
    rows_.AfterInsert = [this] { wrote_ = true; };
    rows_.Reconnect = [this] {
      if (database_.Connected()) return true;
      if (ending || (keeper_ && keeper_->Waiting())) return false;
      Connect();
      return database_.Connected();
    };
  }

  // The longest a call on the connection may wait for the server.
  std::chrono::milliseconds Limit() const { return std::chrono::seconds(std::max(1, database_.ConnectTimeout())); }

  void Setup(int first_pause_ms, int longest_pause_ms) {
    keeper_ = std::make_unique<ConnectionKeeper>([this] {
      if (!ending) Run([this] { Connect(); });
    });
    keeper_->SetPauses(first_pause_ms, longest_pause_ms);
    connect(keeper_.get(), &ConnectionKeeper::restored, this, [this] { Run([this] { Flush(); }); });
    database_.OnConnectionLost = [this] { keeper_->NoteLost(!database_.LostUnanswered()); };
    Run([this] {
      Connect();
      if (!database_.Connected()) rows_.AnnounceKept();
      Flush();  // rows kept by earlier runs
    });
  }

  void Teardown() {
    Run([this] { database_.Close(); });
    database_.OnConnectionLost = nullptr;
    keeper_.reset();
  }

  // One piece of work on the connection; lists are told what it wrote.
  void Run(const std::function<void()>& work) {
    wrote_ = false;
    MoveWhenNoTakeIsOpen();
    work();
    MoveWhenNoTakeIsOpen();
    connected = database_.Connected();
    if (wrote_) QMetaObject::invokeMethod(&front_, [front = &front_] { emit front->rowsWritten(); }, Qt::QueuedConnection);
  }

  // The database is known to be back (the data module's connection is): no pause first.
  void ConnectNow() {
    if (!database_.Connected() && !ending) Connect();
  }

  void Flush() {
    if (rows_.FlushJournal() > 0) wrote_ = true;
  }

  // The database to use from now on; the move waits until the take in progress is completed.
  void Follow(const db::ConnectionSettings& settings) { next_ = settings; }
  void Wrote(bool written) { wrote_ = wrote_ || written; }

  db::Database& database() { return database_; }
  DbCallRows& rows() { return rows_; }
  // The open take's row as this side wrote it: the deciding thread may not have waited for its id.
  QString open_id;

  bool journal_usable = false;
  std::atomic<bool> connected{false};
  // The program ends: no new attempts to connect; what the connection does not take is kept.
  std::atomic<bool> ending{false};

 private:
  void MoveWhenNoTakeIsOpen() {
    if (!next_ || rows_.TakeOpen() || ending) return;
    const db::ConnectionSettings settings = std::move(*next_);
    next_.reset();
    if (settings == database_.Settings()) return;
    if (database_.Connected()) Flush();  // rows kept for the old database, while it answers
    database_.Close();
    database_.ApplySettings(settings);
    Connect();
    Flush();
  }

  void Connect() {
    try {
      database_.Open();
      UpgradeSchema(database_);  // the data module does the same; this connection may come first
    } catch (const db::DbError&) {
    }
    if (keeper_) keeper_->Report(database_.Connected());
  }

  QueuedCallRows& front_;
  db::Database database_;
  DbCallRows rows_;
  std::unique_ptr<ConnectionKeeper> keeper_;
  std::optional<db::ConnectionSettings> next_;
  bool wrote_ = false;
};

QueuedCallRows::QueuedCallRows(const db::Database& connection, const QString& journal_folder, QObject* parent)
    : QObject(parent), writer_(std::make_unique<Writer>(*this, connection, journal_folder)),
      settings_(connection.Settings()) {
  journal_usable_ = writer_->journal_usable;
  thread_.setObjectName(QStringLiteral("vm-call-rows"));
  writer_->moveToThread(&thread_);
}

QueuedCallRows::~QueuedCallRows() {
  End();
  if (thread_.isRunning() && !thread_.wait(*ended_)) {
    writer_->database().AbortFromAnotherThread();
    thread_.wait();
  }
  writer_.reset();
}

void QueuedCallRows::End() {
  if (ended_) return;
  if (!thread_.isRunning() && queued_ > 0) thread_.start();  // never started: what was queued is still written
  if (!thread_.isRunning()) return;
  Writer* writer = writer_.get();
  // No new attempts to connect: a row the open connection does not take waits for the next run.
  writer->ending = true;
  QMetaObject::invokeMethod(writer, [writer] {
    writer->Teardown();
    QThread::currentThread()->quit();
  }, Qt::QueuedConnection);
  ended_ = QDeadlineTimer(std::chrono::duration_cast<std::chrono::milliseconds>(writer->Limit() + std::chrono::seconds(1)));
}

void QueuedCallRows::SetReconnectPauses(int first_ms, int longest_ms) {
  first_pause_ms_ = first_ms;
  longest_pause_ms_ = longest_ms;
}

void QueuedCallRows::Start() {
  if (thread_.isRunning()) return;
  thread_.start();
  Writer* writer = writer_.get();
  ++queued_;
  QMetaObject::invokeMethod(writer, [this, writer, first = first_pause_ms_, longest = longest_pause_ms_] {
    writer->Setup(first, longest);
    if (--queued_ == 0) behind_ = false;
  }, Qt::QueuedConnection);
}

void QueuedCallRows::Post(std::function<void(Writer&)> op) {
  ++queued_;
  Writer* writer = writer_.get();
  QMetaObject::invokeMethod(writer, [this, writer, op = std::move(op)] {
    writer->Run([&] { op(*writer); });
    if (--queued_ == 0) behind_ = false;
  }, Qt::QueuedConnection);
}

template <typename T>
T QueuedCallRows::Ask(std::function<T(Writer&)> op, T not_now) {
  auto answer = std::make_shared<std::promise<T>>();
  std::future<T> future = answer->get_future();
  Post([op = std::move(op), answer](Writer& w) { answer->set_value(op(w)); });
  // Once an answer was late, the next calls do not wait until the writer has caught up.
  if (behind_) return not_now;
  if (future.wait_for(answer_wait_) == std::future_status::ready) return future.get();
  behind_ = true;
  return not_now;
}

void QueuedCallRows::UseConnection(const db::Database& connection) {
  if (connection.Settings() == settings_) return;
  settings_ = connection.Settings();
  Post([settings = settings_](Writer& w) { w.Follow(settings); });
  emit databaseChanged();
}

void QueuedCallRows::FlushJournal() {
  Ask<bool>([](Writer& w) {
    w.ConnectNow();
    w.Flush();
    return true;
  }, false);
}

template <typename T>
T QueuedCallRows::Await(std::function<T(Writer&)> op) {
  // Shared: the writer may still be inside set_value when this side has its answer.
  auto answer = std::make_shared<std::promise<T>>();
  std::future<T> future = answer->get_future();
  Writer* writer = writer_.get();
  QMetaObject::invokeMethod(writer, [writer, &op, answer] { answer->set_value(op(*writer)); }, Qt::QueuedConnection);
  return future.get();
}

void QueuedCallRows::Drain() {
  Await<bool>([](Writer&) { return true; });
}

int QueuedCallRows::WaitingRows() {
  return Await<int>([](Writer& w) { return w.rows().WaitingRows(); });
}

bool QueuedCallRows::IsOpen() const { return journal_usable_ || writer_->connected; }

QString QueuedCallRows::InsertTakeRow(const QDateTime& when, const QString& take_path) {
  return Ask<QString>([when, take_path](Writer& w) {
    w.open_id = w.rows().InsertTakeRow(when, take_path);
    w.Wrote(!w.open_id.isEmpty());
    return w.open_id;
  }, QString());
}

bool QueuedCallRows::CompleteTakeRow(const QString& record_id, const QDateTime& end, long long size) {
  return Ask<bool>([record_id, end, size](Writer& w) {
    const QString id = record_id.isEmpty() ? w.open_id : record_id;
    w.open_id.clear();
    const bool written = w.rows().CompleteTakeRow(id, end, size);
    w.Wrote(written);
    return written;
  }, false);
}

bool QueuedCallRows::SetLineCaller(const QString& record_id, const LineCaller& caller) {
  return Ask<bool>([record_id, caller](Writer& w) {
    const bool written = w.rows().SetLineCaller(record_id.isEmpty() ? w.open_id : record_id, caller);
    w.Wrote(written);
    return written;
  }, false);
}

QString QueuedCallRows::InsertMissedCallRow(const QDateTime& when, const LineCaller& caller) {
  return Ask<QString>([when, caller](Writer& w) {
    const QString id = w.rows().InsertMissedCallRow(when, caller);
    w.Wrote(!id.isEmpty());
    return id;
  }, QString());
}
