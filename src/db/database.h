#pragma once
// A connection to one Firebird database over the Firebird 3 client (local file through the embedded
// engine, or "host/port:path" on a server) and its transactions.
//
//   db::Database fdb;                      // SQL dialect 1, no character set ("NONE") by default
//   fdb.SetDatabaseName("/srv/app/Database/vespermallowdb.fdb");
//   fdb.SetUserName(user); fdb.SetPassword(password);   // only for a server; never logged
//   fdb.Open();                            // raises db::DbError on any failure
//   db::Transaction read(fdb, db::Transaction::Kind::Read);
//   ... datasets and queries (dataset.h, query.h) use fdb.DefaultTransaction() for reading and
//   fdb.DefaultUpdateTransaction() for changes unless told otherwise ...
//   fdb.Close();                           // closes every dataset and query on it first
//
// Everything runs on the thread that made the object; nothing here is shared between threads,
// except AbortFromAnotherThread.

#include "db/db_error.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Firebird {
class IAttachment;
class ITransaction;
}  // namespace Firebird

namespace db {

class Database;
class StalledCallBreaker;

// Where and how a connection connects, as one value (for a second connection of the program, made
// on another thread).
struct ConnectionSettings {
  std::string database_name;
  std::string user_name;
  std::string password;
  std::string role;
  std::string lc_ctype = "NONE";
  int dialect = 1;
  int connect_timeout = 5;
  bool operator==(const ConnectionSettings&) const = default;
};

class Transaction {
 public:
  // Read: read committed, read only, sees every committed change at once (the datasets' cursors
  // live in it). Update: read committed, read-write, no waiting on a locked row. Snapshot: read
  // only, sees the database as it was when it started, however long it runs.
  enum class Kind { Read, Update, Snapshot };

  Transaction(Database& database, Kind kind);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  Database& database() const { return database_; }
  Kind kind() const { return kind_; }
  bool Active() const { return handle_ != nullptr; }

  void Start();             // raises when the connection is closed; no-op when already active
  void StartIfNeeded() { if (!Active()) Start(); }
  void Commit();            // ends the transaction; cursors opened in it are closed first
  void Rollback();

  Firebird::ITransaction* handle() const { return handle_; }

 private:
  friend class Database;
  void Forget();  // the connection went away under it

  Database& database_;
  Kind kind_;
  Firebird::ITransaction* handle_ = nullptr;
};

// Anything that holds a cursor or a prepared statement on a connection registers itself, so
// that closing the connection or ending a transaction can release it first.
class StatementOwner {
 public:
  virtual ~StatementOwner() = default;
  // The transaction is about to end (nullptr: the connection is about to close).
  virtual void ReleaseStatements(const Transaction* ending) = 0;
  // The Database object itself is being destroyed: forget it (an owner that outlives its
  // database can then still be destroyed safely, though not used).
  virtual void DatabaseDestroyed() = 0;
};

class Database {
 public:
  Database();
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  void SetDatabaseName(std::string name) { settings_.database_name = std::move(name); }
  const std::string& DatabaseName() const { return settings_.database_name; }
  void SetUserName(std::string user) { settings_.user_name = std::move(user); }
  void SetPassword(std::string password) { settings_.password = std::move(password); }
  void SetRole(std::string role) { settings_.role = std::move(role); }
  void SetCharacterSet(std::string lc_ctype) { settings_.lc_ctype = std::move(lc_ctype); }
  void SetDialect(int dialect) { settings_.dialect = dialect; }
  int Dialect() const { return settings_.dialect; }
  // Seconds to wait for a server that does not answer: an attempt to connect then fails, and a
  // call on an open connection to a server is broken off (see OverNetwork).
  void SetConnectTimeout(int seconds);
  int ConnectTimeout() const { return settings_.connect_timeout; }
  const ConnectionSettings& Settings() const { return settings_; }
  // Takes where and how to connect from `settings`; an open connection stays as it is until closed.
  void ApplySettings(const ConnectionSettings& settings);
  // The database is on a server ("host:path", "host/port:path"), not a file of the embedded engine.
  // A call on such a connection that gets no answer within the connect time-out (a network drop on
  // an open link, a server that stopped) is broken off from a watching thread and fails as a lost
  // connection. The embedded engine is left alone: a slow local call is real work, and one stuck
  // in the file system cannot be broken off anyway.
  bool OverNetwork() const;

  // Opens the connection; raises db::DbError when it cannot be opened. No-op when open; a lost
  // connection is closed first and opened anew.
  void Open();
  // Closes every dataset and query on the connection, ends its transactions (rolling back what
  // was not committed) and detaches. Never raises.
  void Close();
  // False once the connection was found broken (see MarkConnectionLost), until it is opened again.
  bool Connected() const { return attachment_ != nullptr && !lost_; }

  // A call on the connection failed in a way that means it is gone (network, server stopped,
  // database file vanished). The client library never reconnects by itself: from now on the
  // connection counts as closed, and the next Open (or Close) releases what was left of it.
  // OnConnectionLost runs once per loss, inside the failing call: it must only take note.
  void MarkConnectionLost();
  bool ConnectionLost() const { return lost_; }
  // The loss came from a call broken off because the server did not answer (a reconnection at
  // once would only wait for it again).
  bool LostUnanswered() const { return lost_ && lost_unanswered_; }
  std::function<void()> OnConnectionLost;

  // Breaks off the call the owning thread is in (a server that stopped answering keeps it
  // waiting for as long as the link is down): the call fails as a lost connection. Safe to call
  // from any thread; false when the connection is not open.
  bool AbortFromAnotherThread();
  // Stops the statement the owning thread is running: it fails with a "cancelled" error, and the
  // connection stays open for the next one. Safe to call from any thread; false when the
  // connection is not open.
  bool CancelFromAnotherThread();

  // Copies where and how to connect (name, account, role, character set, dialect, time-out), for
  // a second connection of the same program.
  void CopyConnectionSettings(const Database& from) { ApplySettings(from.Settings()); }

  // Brackets one call into the client library on this connection (nested calls count once), so
  // a call to a server that stopped answering is broken off after the connect time-out. Owning
  // thread only.
  class Call {
   public:
    explicit Call(Database& database);
    ~Call();
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

   private:
    Database& database_;
  };

  // Makes a new database file with the dialect and the page size given and leaves it open.
  void Create(int page_size = 8192);

  // The transactions datasets and queries use when they are not given one. The database owns
  // two of its own; a data module may point them at its own transaction objects.
  Transaction& DefaultTransaction() { return *default_transaction_; }
  Transaction& DefaultUpdateTransaction() { return *default_update_transaction_; }
  void SetDefaultTransaction(Transaction& transaction) { default_transaction_ = &transaction; }
  void SetDefaultUpdateTransaction(Transaction& transaction) { default_update_transaction_ = &transaction; }

  // Runs one statement without parameters or result (DDL in the setup tool) and commits it.
  void ExecuteImmediate(std::string_view sql);

  Firebird::IAttachment* handle() const { return attachment_; }
  Firebird::IAttachment* RequireHandle() const;  // raises when closed

  // Bookkeeping for transactions and statement owners (datasets, queries).
  void Register(Transaction* transaction);
  void Unregister(Transaction* transaction);
  void Register(StatementOwner* owner);
  void Unregister(StatementOwner* owner);
  void ReleaseStatements(const Transaction* ending);

 private:
  std::vector<unsigned char> BuildDpb(bool for_create, int page_size) const;

  void BeginCall();
  void EndCall();
  template <typename T>
  std::vector<T*> Registered(const std::vector<T*>& list);  // a copy, taken under the lock

  ConnectionSettings settings_;
  int call_depth_ = 0;
  Firebird::IAttachment* attachment_ = nullptr;
  // Held while attachment_ is set or released, and by AbortFromAnotherThread.
  std::mutex attachment_mutex_;
  bool lost_ = false;
  bool lost_unanswered_ = false;
  std::atomic<bool> broken_off_{false};  // AbortFromAnotherThread broke off a call
  // The bookkeeping below is locked: the data module's opening thread makes transactions and
  // statements of its own while the window registers its datasets.
  std::mutex registry_mutex_;
  std::vector<Transaction*> transactions_;
  std::vector<StatementOwner*> owners_;
  std::unique_ptr<Transaction> own_read_;
  std::unique_ptr<Transaction> own_update_;
  Transaction* default_transaction_ = nullptr;
  Transaction* default_update_transaction_ = nullptr;
  // Watches the calls of a connection to a server (made at its first call). Last, so that its
  // thread ends before anything it touches goes.
  std::unique_ptr<StalledCallBreaker> breaker_;
};

}  // namespace db
