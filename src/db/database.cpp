#include "db/database.h"

#include "db/fb_support.h"

#include <ibase.h>

#include <algorithm>

namespace db {
using namespace Firebird;

namespace {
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
  database_.Register(this);
}

Transaction::~Transaction() {
  if (handle_) {
    try {
      Rollback();
    } catch (const DbError&) {
      if (handle_) handle_->release();
      handle_ = nullptr;
    }
  }
  database_.Unregister(this);
}

void Transaction::Start() {
  if (handle_) return;
  IAttachment* attachment = database_.RequireHandle();
  const auto tpb = TransactionParameters(kind_);
  fb::Status st(database_);
  handle_ = attachment->startTransaction(&st, static_cast<unsigned>(tpb.size()), tpb.data());
  if (st.Failed()) {
    handle_ = nullptr;
    st.Check();
  }
}

void Transaction::Commit() {
  if (!handle_) return;
  database_.ReleaseStatements(this);
  fb::Status st(database_);
  handle_->commit(&st);
  st.Check();
  handle_ = nullptr;
}

void Transaction::CommitRetaining() {
  if (!handle_) return;
  fb::Status st(database_);
  handle_->commitRetaining(&st);
  st.Check();
}

void Transaction::Rollback() {
  if (!handle_) return;
  database_.ReleaseStatements(this);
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
  handle_ = nullptr;
}

void Transaction::Forget() {
  if (handle_) handle_->release();
  handle_ = nullptr;
}

// ---- Database ----

Database::Database() {
  own_read_ = std::make_unique<Transaction>(*this, Transaction::Kind::Read);
  own_update_ = std::make_unique<Transaction>(*this, Transaction::Kind::Update);
  default_transaction_ = own_read_.get();
  default_update_transaction_ = own_update_.get();
}

Database::~Database() {
  Close();
  const std::vector<StatementOwner*> owners = owners_;
  owners_.clear();
  for (StatementOwner* owner : owners) owner->DatabaseDestroyed();
  own_update_.reset();
  own_read_.reset();
}

std::vector<unsigned char> Database::BuildDpb(bool for_create, int page_size) const {
  fb::Status st;
  IXpbBuilder* dpb = fb::Util()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
  st.Check();
  dpb->insertInt(&st, isc_dpb_sql_dialect, dialect_);
  if (!user_name_.empty()) dpb->insertString(&st, isc_dpb_user_name, user_name_.c_str());
  if (!password_.empty()) dpb->insertString(&st, isc_dpb_password, password_.c_str());
  if (!role_.empty()) dpb->insertString(&st, isc_dpb_sql_role_name, role_.c_str());
  if (!lc_ctype_.empty()) dpb->insertString(&st, isc_dpb_lc_ctype, lc_ctype_.c_str());
  if (connect_timeout_ > 0) dpb->insertInt(&st, isc_dpb_connect_timeout, connect_timeout_);
  if (for_create) dpb->insertInt(&st, isc_dpb_page_size, page_size);
  if (st.Failed()) {
    dpb->dispose();
    st.Check();
  }
  const unsigned char* buffer = dpb->getBuffer(&st);
  const unsigned length = dpb->getBufferLength(&st);
  std::vector<unsigned char> bytes(buffer, buffer + length);
  dpb->dispose();
  st.Check();
  return bytes;
}

void Database::Open() {
  if (attachment_ && !lost_) return;
  Close();
  if (database_name_.empty()) throw DbError("no database name");
  const auto dpb = BuildDpb(false, 0);
  fb::Status st(*this);
  IProvider* provider = fb::Master()->getDispatcher();
  IAttachment* attachment = provider->attachDatabase(&st, database_name_.c_str(), static_cast<unsigned>(dpb.size()), dpb.data());
  provider->release();
  if (st.Failed()) st.Check();
  // A reference of our own keeps the object alive for AbortFromAnotherThread while a detach,
  // which drops the caller's reference, is under way.
  attachment->addRef();
  const std::lock_guard lock(attachment_mutex_);
  attachment_ = attachment;
}

void Database::Create(int page_size) {
  if (attachment_) throw DbError("the connection is already open");
  if (database_name_.empty()) throw DbError("no database name");
  const auto dpb = BuildDpb(true, page_size);
  fb::Status st(*this);
  IProvider* provider = fb::Master()->getDispatcher();
  IAttachment* attachment =
      provider->createDatabase(&st, database_name_.c_str(), static_cast<unsigned>(dpb.size()), dpb.data());
  provider->release();
  if (st.Failed()) st.Check();
  attachment->addRef();  // as in Open
  const std::lock_guard lock(attachment_mutex_);
  attachment_ = attachment;
}

void Database::Close() {
  if (!attachment_) return;
  ReleaseStatements(nullptr);
  for (Transaction* t : transactions_) {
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
  fb::Status st;
  if (!lost_) attachment_->detach(&st);
  const std::lock_guard lock(attachment_mutex_);
  if (lost_ || st.Failed()) attachment_->release();
  attachment_->release();  // our own reference (Open)
  attachment_ = nullptr;
  lost_ = false;
}

bool Database::AbortFromAnotherThread() {
  const std::lock_guard lock(attachment_mutex_);
  if (!attachment_) return false;
  fb::Status st;
  attachment_->cancelOperation(&st, fb_cancel_abort);
  return !st.Failed();
}

void Database::CopyConnectionSettings(const Database& from) {
  database_name_ = from.database_name_;
  user_name_ = from.user_name_;
  password_ = from.password_;
  role_ = from.role_;
  lc_ctype_ = from.lc_ctype_;
  dialect_ = from.dialect_;
  connect_timeout_ = from.connect_timeout_;
}

void Database::MarkConnectionLost() {
  if (!attachment_ || lost_) return;
  lost_ = true;
  if (OnConnectionLost) OnConnectionLost();
}

IAttachment* Database::RequireHandle() const {
  if (!attachment_ || lost_) throw DbError("the database connection is not open");
  return attachment_;
}

void Database::ExecuteImmediate(std::string_view sql) {
  Transaction& transaction = DefaultUpdateTransaction();
  transaction.StartIfNeeded();
  const std::string text(sql);
  fb::Status st(*this);
  RequireHandle()->execute(&st, transaction.handle(), 0, text.c_str(), static_cast<unsigned>(dialect_), nullptr,
                           nullptr, nullptr, nullptr);
  if (st.Failed()) {
    try {
      transaction.Rollback();
    } catch (const DbError&) {
    }
    st.Check();
  }
  transaction.Commit();
}

void Database::Register(Transaction* transaction) { transactions_.push_back(transaction); }
void Database::Unregister(Transaction* transaction) { std::erase(transactions_, transaction); }
void Database::Register(StatementOwner* owner) { owners_.push_back(owner); }
void Database::Unregister(StatementOwner* owner) { std::erase(owners_, owner); }

void Database::ReleaseStatements(const Transaction* ending) {
  // A copy: an owner may unregister another while releasing.
  const std::vector<StatementOwner*> owners = owners_;
  for (StatementOwner* owner : owners)
    if (std::find(owners_.begin(), owners_.end(), owner) != owners_.end()) owner->ReleaseStatements(ending);
}

}  // namespace db
