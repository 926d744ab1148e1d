/*
 * Opens and closes one Firebird connection and runs the transactions registered on it.
 * Transactions and statement owners (datasets, queries) add themselves to locked lists on the
 * Database. Before a transaction ends, `ReleaseStatements` runs on every owner. Before a detach,
 * every active transaction is rolled back or, when the connection is lost, only forgotten. `Call`
 * brackets a client call on a network connection so that a `StalledCallBreaker` can abort it
 * through `AbortFromAnotherThread`. `MarkConnectionLost` then makes the connection count as closed
 * until the next `Open` or `Close` releases what is left of it.
 */
#include "db/database.h"

#include "db/fb_support.h"
#include "db/stalled_call_breaker.h"

#include <ibase.h>

#include <algorithm>

namespace db {
using namespace Firebird;

namespace {
// Builds the transaction parameter block, a version byte followed by one flag per option. Any kind
// other than Read and Snapshot gets the read-write set, so Update is also the fallback.
std::vector<unsigned char> TransactionParameters(Transaction::Kind kind) {
  std::vector<unsigned char> tpb = {isc_tpb_version3};
  if (kind == Transaction::Kind::Read) {
    tpb.insert(tpb.end(), {isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_nowait});
  } else if (kind == Transaction::Kind::Snapshot) {
    tpb.insert(tpb.end(), {isc_tpb_read, isc_tpb_concurrency, isc_tpb_nowait});
  } else {
    tpb.insert(tpb.end(), {isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_nowait});
  }
  return tpb;
}
}  // namespace

// ---- Transaction ----

Transaction::Transaction(Database& database, Kind kind) : database_(database), kind_(kind) {
  // Registered at once, so `Database::Close` can end this transaction even if its owner never
  // does.
  database_.Register(this);
}

// A destructor must not raise: if the rollback fails, the handle is still released and cleared, so
// nothing is left pointing at the server object.
Transaction::~Transaction() {
  if (handle_) {
    try {
      Rollback();
    } catch (const DbError&) {
      if (handle_) handle_->release();
      handle_ = nullptr;
    }
  }
  // Unregistered last, after the handle is gone, so `Close` never meets a half-destroyed
  // transaction in its list.
  database_.Unregister(this);
}

void Transaction::Start() {
  if (handle_) return;
  IAttachment* attachment = database_.RequireHandle();
  const auto tpb = TransactionParameters(kind_);
  fb::Status st(database_);
  handle_ = attachment->startTransaction(&st, static_cast<unsigned>(tpb.size()), tpb.data());
  if (st.Failed()) {
    // Cleared before `Check` raises, so `Active()` stays false after a failed start and the next
    // `Start` tries again.
    handle_ = nullptr;
    st.Check();
  }
}

void Transaction::Commit() {
  if (!handle_) return;
  // Owners close their cursors in this transaction before the commit ends it.
  database_.ReleaseStatements(this);
  fb::Status st(database_);
  handle_->commit(&st);
  st.Check();
  // Cleared only after `Check`: a failed commit leaves the transaction active, so it can still be
  // rolled back.
  handle_ = nullptr;
}

void Transaction::Rollback() {
  if (!handle_) return;
  database_.ReleaseStatements(this);
  // On a lost connection, no rollback is sent; the handle is only released.
  if (database_.ConnectionLost()) {
    Forget();  // the server dropped it with the connection
    return;
  }
  fb::Status st(database_);
  handle_->rollback(&st);
  if (st.Failed()) {
    // The connection may be gone; the handle is of no further use either way.
    handle_->release();
    handle_ = nullptr;
    st.Check();
  }
  // On success the server ends the transaction, so only the pointer is cleared here.
  handle_ = nullptr;
}

void Transaction::Forget() {
  if (handle_) handle_->release();
  handle_ = nullptr;
}

// ---- Database ----

Database::Database() {
  // The database starts with a read and an update transaction of its own, and its defaults point
  // at them until a data module replaces them.
  own_read_ = std::make_unique<Transaction>(*this, Transaction::Kind::Read);
  own_update_ = std::make_unique<Transaction>(*this, Transaction::Kind::Update);
  default_transaction_ = own_read_.get();
  default_update_transaction_ = own_update_.get();
}

Database::~Database() {
  Close();
  // The owners list is taken out under the lock and emptied, so each owner is told outside the
  // lock and no later `Unregister` finds it.
  std::vector<StatementOwner*> owners;
  {
    const std::lock_guard lock(registry_mutex_);
    owners.swap(owners_);
  }
  for (StatementOwner* owner : owners) owner->DatabaseDestroyed();
  // The own transactions go before the breaker, and their destructors unregister them from the
  // lists still held here.
  own_update_.reset();
  own_read_.reset();
  breaker_.reset();
}

std::vector<unsigned char> Database::BuildDpb(bool for_create, int page_size) const {
  // All inserts share one status, which is checked once after them. The builder is disposed on the
  // failure path and on the success path.
  fb::Status st;
  IXpbBuilder* dpb = fb::Util()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
  st.Check();
  dpb->insertInt(&st, isc_dpb_sql_dialect, settings_.dialect);
  if (!settings_.user_name.empty()) dpb->insertString(&st, isc_dpb_user_name, settings_.user_name.c_str());
  if (!settings_.password.empty()) dpb->insertString(&st, isc_dpb_password, settings_.password.c_str());
  if (!settings_.role.empty()) dpb->insertString(&st, isc_dpb_sql_role_name, settings_.role.c_str());
  if (!settings_.lc_ctype.empty()) dpb->insertString(&st, isc_dpb_lc_ctype, settings_.lc_ctype.c_str());
  if (settings_.connect_timeout > 0) dpb->insertInt(&st, isc_dpb_connect_timeout, settings_.connect_timeout);
  if (for_create) dpb->insertInt(&st, isc_dpb_page_size, page_size);
  if (st.Failed()) {
    dpb->dispose();
    st.Check();
  }
  const unsigned char* buffer = dpb->getBuffer(&st);
  const unsigned length = dpb->getBufferLength(&st);
  // The bytes are copied out before `dispose`, because the buffer belongs to the builder.
  std::vector<unsigned char> bytes(buffer, buffer + length);
  dpb->dispose();
  st.Check();
  return bytes;
}

void Database::Open() {
  // A lost connection still has `attachment_` set, so it goes on to `Close`, which releases its
  // remains. With no attachment at all, `Close` returns at once.
  if (attachment_ && !lost_) return;
  Close();
  if (settings_.database_name.empty()) throw DbError("no database name");
  const auto dpb = BuildDpb(false, 0);
  fb::Status st(*this);
  IProvider* provider = fb::Master()->getDispatcher();
  IAttachment* attachment = provider->attachDatabase(&st, settings_.database_name.c_str(), static_cast<unsigned>(dpb.size()), dpb.data());
  // The dispatcher is released whether the attach succeeded or not.
  provider->release();
  if (st.Failed()) st.Check();
  // A reference of our own keeps the object alive for AbortFromAnotherThread while a detach,
  // which drops the caller's reference, is under way.
  attachment->addRef();
  // The lock covers only the assignment, so `AbortFromAnotherThread` sees either no attachment or
  // one that already holds the extra reference.
  const std::lock_guard lock(attachment_mutex_);
  attachment_ = attachment;
}

void Database::Create(int page_size) {
  // Unlike `Open`, this raises even for a connection that is lost but not yet closed, since
  // `attachment_` is still set.
  if (attachment_) throw DbError("the connection is already open");
  if (settings_.database_name.empty()) throw DbError("no database name");
  const auto dpb = BuildDpb(true, page_size);
  fb::Status st(*this);
  IProvider* provider = fb::Master()->getDispatcher();
  IAttachment* attachment =
      provider->createDatabase(&st, settings_.database_name.c_str(), static_cast<unsigned>(dpb.size()), dpb.data());
  provider->release();
  if (st.Failed()) st.Check();
  attachment->addRef();  // as in Open
  const std::lock_guard lock(attachment_mutex_);
  attachment_ = attachment;
}

void Database::Close() {
  if (!attachment_) return;
  // A null `ending` tells every owner the connection is closing, so datasets close completely.
  ReleaseStatements(nullptr);
  // Iterates a copy of the list, since a rollback can make owners unregister.
  for (Transaction* t : Registered(transactions_)) {
    if (!t->Active()) continue;
    if (lost_) {
      // Nothing to say to a server that is gone (and a dropped link could keep us waiting).
      t->Forget();
      continue;
    }
    try {
      t->Rollback();
    } catch (const DbError&) {
      t->Forget();
    }
  }
  fb::Status st(*this);  // a detach that gets no answer is broken off like any call
  if (!lost_) attachment_->detach(&st);
  const std::lock_guard lock(attachment_mutex_);
  // When no detach ran or it failed, the reference returned by the attach is still held and is
  // dropped here. The next line drops the extra one added in `Open`.
  if (lost_ || st.Failed()) attachment_->release();
  attachment_->release();  // our own reference (Open)
  attachment_ = nullptr;
  // All loss flags start clear for the next connection.
  lost_ = false;
  lost_unanswered_ = false;
  broken_off_ = false;
}

bool Database::AbortFromAnotherThread() {
  // The lock keeps `Close` from releasing the attachment while it is being cancelled.
  const std::lock_guard lock(attachment_mutex_);
  if (!attachment_) return false;
  fb::Status st;
  // Set before the cancel, so `MarkConnectionLost` in the broken call already sees it. It is
  // cleared again when the cancel fails.
  broken_off_ = true;
  attachment_->cancelOperation(&st, fb_cancel_abort);
  if (st.Failed()) broken_off_ = false;
  return !st.Failed();
}

bool Database::CancelFromAnotherThread() {
  const std::lock_guard lock(attachment_mutex_);
  if (!attachment_) return false;
  fb::Status st;
  // `broken_off_` is not touched, so a cancelled statement never counts as an unanswered loss.
  attachment_->cancelOperation(&st, fb_cancel_raise);
  return !st.Failed();
}

void Database::ApplySettings(const ConnectionSettings& settings) {
  const bool limit_changed = settings.connect_timeout != settings_.connect_timeout;
  settings_ = settings;
  // A breaker is rebuilt only between calls. While a call is under way, the current breaker and
  // its old limit stay.
  if (limit_changed && call_depth_ == 0) breaker_.reset();  // made again with the new limit
}

void Database::SetConnectTimeout(int seconds) {
  // Goes through `ApplySettings`, so a changed limit also replaces the breaker.
  ConnectionSettings settings = settings_;
  settings.connect_timeout = seconds;
  ApplySettings(settings);
}

bool Database::OverNetwork() const {
  const std::string& name = settings_.database_name;
  if (name.empty() || name.front() == '/') return false;  // a local path
  // "host:path" or "host/port:path"; a single letter before the colon is a Windows drive.
  const auto colon = name.find(':');
  // Examples: "C:\data.fdb" has its colon at 1, so false; "srv:/data/x.fdb" has it at 3, so true;
  // a name with no colon is false.
  return colon != std::string::npos && colon > 1;
}

Database::Call::Call(Database& database) : database_(database) { database_.BeginCall(); }
Database::Call::~Call() { database_.EndCall(); }

void Database::BeginCall() {
  // The depth is counted even when returning early, so `EndCall` always balances. Only the
  // outermost call on a network connection with a positive time-out starts the breaker, which is
  // made on first need.
  if (call_depth_++ > 0 || !OverNetwork() || settings_.connect_timeout <= 0) return;
  if (!breaker_)
    breaker_ = std::make_unique<StalledCallBreaker>(*this, std::chrono::seconds(settings_.connect_timeout));
  breaker_->Begin();
}

void Database::EndCall() {
  // Only the outermost call ends the watch.
  if (--call_depth_ > 0) return;
  if (breaker_) breaker_->End();
}

void Database::MarkConnectionLost() {
  // Only the first loss of an open connection counts, so `OnConnectionLost` runs once per loss.
  if (!attachment_ || lost_) return;
  lost_ = true;
  // The exchange reads and clears the flag: a loss is unanswered only when
  // `AbortFromAnotherThread` broke the call off.
  lost_unanswered_ = broken_off_.exchange(false);
  if (OnConnectionLost) OnConnectionLost();
}

IAttachment* Database::RequireHandle() const {
  // A lost connection counts as closed, even though its attachment is still held.
  if (!attachment_ || lost_) throw DbError("the database connection is not open");
  return attachment_;
}

void Database::ExecuteImmediate(std::string_view sql) {
  // Runs in the default update transaction, so the commit at the end also commits anything already
  // pending there.
  Transaction& transaction = DefaultUpdateTransaction();
  transaction.StartIfNeeded();
  const std::string text(sql);
  fb::Status st(*this);
  RequireHandle()->execute(&st, transaction.handle(), 0, text.c_str(), static_cast<unsigned>(settings_.dialect), nullptr,
                           nullptr, nullptr, nullptr);
  if (st.Failed()) {
    try {
      // A rollback failure is swallowed, so the statement's own error is the one raised.
      transaction.Rollback();
    } catch (const DbError&) {
    }
    st.Check();
  }
  transaction.Commit();
}

void Database::Register(Transaction* transaction) {
  const std::lock_guard lock(registry_mutex_);
  transactions_.push_back(transaction);
}
void Database::Unregister(Transaction* transaction) {
  const std::lock_guard lock(registry_mutex_);
  std::erase(transactions_, transaction);
}
void Database::Register(StatementOwner* owner) {
  const std::lock_guard lock(registry_mutex_);
  owners_.push_back(owner);
}
void Database::Unregister(StatementOwner* owner) {
  const std::lock_guard lock(registry_mutex_);
  std::erase(owners_, owner);
}

// Returns a copy taken under the lock, so callers can iterate without holding it while entries
// call back into `Register` or `Unregister`.
template <typename T>
std::vector<T*> Database::Registered(const std::vector<T*>& list) {
  const std::lock_guard lock(registry_mutex_);
  return list;
}

void Database::ReleaseStatements(const Transaction* ending) {
  // A copy, and each owner looked up again: an owner may unregister another while releasing.
  for (StatementOwner* owner : Registered(owners_)) {
    // The membership check runs under the lock, and the owner's call runs outside it.
    bool still_registered = false;
    {
      const std::lock_guard lock(registry_mutex_);
      still_registered = std::find(owners_.begin(), owners_.end(), owner) != owners_.end();
    }
    if (still_registered) owner->ReleaseStatements(ending);
  }
}

}  // namespace db
