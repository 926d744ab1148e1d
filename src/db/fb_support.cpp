/*
 * Wraps the Firebird client's interface API for the data-access layer. Master loads the client
 * library lazily, after PrepareEnvironment has set up a per-process lock folder. Status wraps an
 * IStatus so that Check turns any error into a DbError, first marking the database lost when the
 * error codes show the link is gone. Statement prepares SQL, builds an input message from Values
 * (creating blobs first), executes or opens a cursor, and packs each output row into a tagged byte
 * string that AppendCell, CellAt and ReplaceCell read and edit. ReadBlob and WriteBlob move blob
 * contents in segments.
 */
#include "db/fb_support.h"

#include "config/required_library.h"
#include "db/icu_lookup.h"

#include <ibase.h>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <iterator>
#include <string>

namespace db::fb {
using namespace Firebird;

namespace {
// The embedded engine keeps its lock tables in a lock folder shared by every process that uses
// the engine (/tmp/firebird unless FIREBIRD_LOCK names another). Sharing it buys nothing here: in
// the engine's Super mode a database file is opened by one process at a time anyway, locked
// exclusively. It costs a lot: Debian makes /tmp/firebird firebird:firebird 0770, closed to
// ordinary users, and one process stuck inside the engine while holding the folder's init lock
// stops every other process's local open. So each process gets a private lock folder, removed
// when it ends (a crashed process's folder is removed by the next start).
std::string g_lock_folder;

// Deletes the folder's entries and then the folder itself. Subfolders are not descended into, so
// rmdir fails on a folder that still holds one, and every failure is ignored.
void RemoveFolder(const std::string& folder) {
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") ::unlink((folder + "/" + name).c_str());
    }
    ::closedir(dir);
  }
  ::rmdir(folder.c_str());
}

// Registered with atexit, so it runs only when the process exits normally. An empty g_lock_folder
// means no private folder was set up and there is nothing to remove.
void RemoveOwnLockFolder() {
  if (!g_lock_folder.empty()) RemoveFolder(g_lock_folder);
}

// Accepts the path only if lstat sees a real directory (not a symlink to one), owned by the real
// user id, with no group or other permission bits. For example, mode 0700 passes and 0750 fails.
bool OwnPrivateFolder(const std::string& folder) {
  struct stat info {};
  return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
         (info.st_mode & 077) == 0;
}

void ChooseLockFolder() {
  // A lock folder the user already named in FIREBIRD_LOCK is kept unchanged.
  if (std::getenv("FIREBIRD_LOCK")) return;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // The per-user base lives under XDG_RUNTIME_DIR when that is set and non-empty, otherwise under
  // /tmp. Its name carries the user id, so users do not share it.
  const std::string base = (runtime && *runtime ? std::string(runtime) : std::string("/tmp")) +
                           "/vespermallow-firebird-" + std::to_string(::getuid());
  ::mkdir(base.c_str(), 0700);
  // Only a real folder of our own, closed to others, is trusted with the locks.
  if (!OwnPrivateFolder(base)) return;
  // Each entry named only by digits is a process id. kill with signal 0 only probes, and ESRCH
  // means no such process exists, so that folder is left over from a dead process and is removed.
  // A permission error leaves the folder in place.
  if (DIR* dir = ::opendir(base.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      if (::kill(std::stoi(name), 0) != 0 && errno == ESRCH) RemoveFolder(base + "/" + name);
    }
    ::closedir(dir);
  }
  // The folder is named after this process's id, which the sweep above relies on to tell live
  // folders from dead ones.
  const std::string folder = base + "/" + std::to_string(::getpid());
  ::mkdir(folder.c_str(), 0700);
  if (!OwnPrivateFolder(folder)) return;
  // Only after the folder passes the check is it recorded, scheduled for removal at exit and
  // handed to the engine through FIREBIRD_LOCK, overwriting any value.
  g_lock_folder = folder;
  std::atexit(RemoveOwnLockFolder);
  ::setenv("FIREBIRD_LOCK", folder.c_str(), 1);
}
}  // namespace

namespace {
// The client library is loaded on first use rather than linked, so a start does not load and
// bind it before the window can show: the first use is the connection, made on a thread of its
// own while the window is built.
void* ClientLibrary() {
  // The function-local static opens the library on the first call only, and C++ guarantees a
  // single initialisation even across threads.
  static void* const handle = OpenRequiredLibrary("libfbclient.so.2");
  return handle;
}
}  // namespace

void PrepareEnvironment() {
  // The lambda runs once per process, so the lock folder is chosen at most once however many
  // callers prepare the environment.
  static const bool prepared = [] {
    ChooseLockFolder();
    return true;
  }();
  (void)prepared;
}

IMaster* Master() {
  // PrepareEnvironment runs before the master interface is fetched, so FIREBIRD_LOCK is already
  // set when the engine is first reached. Every later call returns the same master.
  static IMaster* master = [] {
    PrepareEnvironment();
    icu_lookup::Prepare();
    return RequiredFunction<decltype(&fb_get_master_interface)>(ClientLibrary(), "fb_get_master_interface")();
  }();
  return master;
}

IUtil* Util() { return Master()->getUtilInterface(); }

Status::Status() : status_(Master()->getStatus()), wrapper_(status_) {}
// Only a Status built with a database can mark that database's connection lost in Check.
Status::Status(Database& database) : Status() {
  database_ = &database;
  call_.emplace(database);
}
Status::~Status() { status_->dispose(); }

// Warnings alone do not count. Only the errors bit of the state marks a call as failed.
bool Status::Failed() const { return (status_->getState() & IStatus::STATE_ERRORS) != 0; }

void Status::Check() {
  if (!Failed()) return;
  // The database is marked lost before the throw, so its statements' later cleanup releases
  // objects locally instead of calling the server.
  if (database_ && MeansConnectionLost(status_->getErrors())) database_->MarkConnectionLost();
  RaiseFrom(status_);
}

bool MeansConnectionLost(const ISC_STATUS* errors) {
  if (!errors) return false;
  // The codes a broken link, a stopped server or a vanished database file give, wherever they
  // stand in the vector (a network error usually comes first, the detail after it).
  static constexpr ISC_STATUS kLost[] = {isc_network_error,    isc_net_read_err,      isc_net_write_err,
                                         isc_lost_db_connection, isc_conn_lost,       isc_att_shutdown,
                                         isc_shutdown,         isc_net_server_shutdown, isc_io_error,
                                         isc_bad_db_handle};
  // The vector is a run of kind/value pairs ending at isc_arg_end. isc_arg_cstring is followed by
  // a length and a pointer, so it takes two slots and is skipped whole. Only isc_arg_gds values
  // are compared against the list.
  for (const ISC_STATUS* p = errors; *p != isc_arg_end;) {
    const ISC_STATUS kind = *p++;
    if (kind == isc_arg_cstring) {
      p += 2;
      continue;
    }
    const ISC_STATUS value = *p++;
    if (kind == isc_arg_gds && std::find(std::begin(kLost), std::end(kLost), value) != std::end(kLost)) return true;
  }
  return false;
}

void RaiseFrom(IStatus* status) {
  char buffer[2048];
  // formatStatus gets one byte less than the buffer and the length is capped again, so the message
  // never reads past the buffer even if the returned length is larger.
  const unsigned length = Util()->formatStatus(buffer, sizeof buffer - 1, status);
  std::string message(buffer, std::min<std::size_t>(length, sizeof buffer - 1));
  // init clears the status before the throw, so the same IStatus starts empty if it is used again.
  status->init();
  throw DbError(message);
}

// ---- packed rows ----

namespace {
// Copies the object's raw bytes in host byte order. ReadRaw reverses this with memcpy, which also
// works at unaligned offsets inside the string.
template <typename T>
void AppendRaw(std::string& row, const T& value) {
  row.append(reinterpret_cast<const char*>(&value), sizeof value);
}
template <typename T>
T ReadRaw(std::string_view row, std::size_t at) {
  T value;
  std::memcpy(&value, row.data() + at, sizeof value);
  return value;
}

// Each cell is a one-byte tag followed by its payload. A Text cell is the tag, a 4-byte length and
// that many bytes, so a 3-byte text takes 1 + 4 + 3 = 8 bytes.
std::size_t CellSize(std::string_view row, std::size_t at) {
  if (at >= row.size()) throw DbError("packed row is shorter than its columns");
  switch (static_cast<CellTag>(row[at])) {
    case CellTag::Null: return 1;
    case CellTag::Text: return 1 + sizeof(std::uint32_t) + ReadRaw<std::uint32_t>(row, at + 1);
    case CellTag::Integer: return 1 + sizeof(std::int64_t);
    case CellTag::Float: return 1 + sizeof(double);
    case CellTag::BlobId: return 1 + sizeof(ISC_QUAD);
  }
  // Reached when the tag byte matches no CellTag, that is, when the row was not built by these
  // append functions.
  throw DbError("packed row holds an unknown cell");
}
}  // namespace

// Values have no blob kind. Blob ids enter a row only through AppendBlobId.
void AppendCell(std::string& row, const Value& value) {
  switch (value.kind()) {
    case Value::Kind::Null: row.push_back(static_cast<char>(CellTag::Null)); break;
    case Value::Kind::Text: {
      const std::string text = value.AsString();
      row.push_back(static_cast<char>(CellTag::Text));
      AppendRaw(row, static_cast<std::uint32_t>(text.size()));
      row.append(text);
      break;
    }
    case Value::Kind::Integer:
      row.push_back(static_cast<char>(CellTag::Integer));
      AppendRaw(row, value.AsInteger());
      break;
    case Value::Kind::Float:
      row.push_back(static_cast<char>(CellTag::Float));
      AppendRaw(row, value.AsFloat());
      break;
  }
}

void AppendBlobId(std::string& row, const ISC_QUAD& id) {
  row.push_back(static_cast<char>(CellTag::BlobId));
  AppendRaw(row, id);
}

// Cells vary in size, so the offset is found by walking from the start. To reach cell 2 past a
// Null (1 byte) and an Integer (9 bytes), the offset is 10. An index at or past the end throws.
std::size_t CellOffset(std::string_view row, int index) {
  std::size_t at = 0;
  for (int i = 0; i < index; ++i) at += CellSize(row, at);
  if (at >= row.size()) throw DbError("packed row is shorter than its columns");
  return at;
}

Cell CellAt(std::string_view row, int index) {
  const std::size_t at = CellOffset(row, index);
  Cell cell;
  cell.tag = static_cast<CellTag>(row[at]);
  switch (cell.tag) {
    case CellTag::Null: break;
    case CellTag::Text: {
      const auto size = ReadRaw<std::uint32_t>(row, at + 1);
      cell.text = row.substr(at + 1 + sizeof(std::uint32_t), size);
      break;
    }
    case CellTag::Integer: cell.integer = ReadRaw<std::int64_t>(row, at + 1); break;
    case CellTag::Float: cell.number = ReadRaw<double>(row, at + 1); break;
    case CellTag::BlobId: cell.blob = ReadRaw<ISC_QUAD>(row, at + 1); break;
  }
  return cell;
}

// The new cell may be longer or shorter than the old one. replace shifts every later cell, so
// offsets taken before the call are stale afterwards.
void ReplaceCell(std::string& row, int index, const Value& value) {
  const std::size_t at = CellOffset(row, index);
  const std::size_t size = CellSize(row, at);
  std::string cell;
  AppendCell(cell, value);
  row.replace(at, size, cell);
}

// A blob id has no Value form and comes back as null, the same as a real null. The blob's contents
// must be read with ReadBlob using the Cell's id.
Value CellValue(const Cell& cell) {
  switch (cell.tag) {
    case CellTag::Text: return Value(std::string(cell.text));
    case CellTag::Integer: return Value(cell.integer);
    case CellTag::Float: return Value(cell.number);
    case CellTag::Null:
    case CellTag::BlobId: return Value();
  }
  return Value();
}

// ---- statements ----

Statement::Statement(Database& database, Transaction& transaction, std::string_view sql) : database_(database) {
  // The transaction is started before prepare because prepare takes its handle.
  IAttachment* attachment = database.RequireHandle();
  transaction.StartIfNeeded();
  Status st(database_);
  const std::string text(sql);
  statement_ = attachment->prepare(&st, transaction.handle(), 0, text.c_str(),
                                   static_cast<unsigned>(database.Dialect()), IStatement::PREPARE_PREFETCH_METADATA);
  st.Check();
  try {
    input_described_ = statement_->getInputMetadata(&st);
    st.Check();
    param_count_ = input_described_->getCount(&st);
    st.Check();
    has_cursor_ = (statement_->getFlags(&st) & IStatement::FLAG_HAS_CURSOR) != 0;
    st.Check();
    output_ = statement_->getOutputMetadata(&st);
    st.Check();
    const unsigned count = output_->getCount(&st);
    for (unsigned i = 0; i < count; ++i) {
      Column c;
      const char* alias = output_->getAlias(&st, i);
      // A column is named by its alias when the query gives a non-empty one, otherwise by its
      // field name.
      c.name = alias && *alias ? alias : output_->getField(&st, i);
      // The low bit of a Firebird type only marks the column nullable, so it is masked off before
      // comparing with the SQL_ codes.
      c.type = output_->getType(&st, i) & ~1u;
      c.sub_type = output_->getSubType(&st, i);
      c.scale = output_->getScale(&st, i);
      c.length = output_->getLength(&st, i);
      c.offset = output_->getOffset(&st, i);
      c.null_offset = output_->getNullOffset(&st, i);
      st.Check();
      columns_.push_back(std::move(c));
    }
    // One output buffer of the message length is reused by every execute and fetch. PackOutput
    // copies out of it, so each row must be packed before the next fetch overwrites it.
    output_buffer_.assign(output_->getMessageLength(&st), 0);
    st.Check();
  } catch (...) {
    if (output_) output_->release();
    if (input_described_) input_described_->release();
    statement_->release();
    throw;
  }
}

Statement::~Statement() {
  CloseCursor();
  if (output_) output_->release();
  if (input_described_) input_described_->release();
  if (statement_) {
    Status st(database_);
    // With the connection gone, free would have to reach the server, so only the local object is
    // released.
    if (database_.ConnectionLost()) {
      statement_->release();  // nobody to tell
    } else {
      statement_->free(&st);
      // If free fails, the interface is still released so it does not stay held.
      if (st.Failed()) statement_->release();
    }
  }
}

IMessageMetadata* Statement::BuildInput(Transaction& transaction, const std::vector<Value>& params,
                                        std::vector<unsigned char>& buffer) {
  // The count must match exactly. For example, three placeholders with two values throw before
  // anything is built.
  if (params.size() != param_count_)
    throw DbError("statement expects " + std::to_string(param_count_) + " parameters, got " +
                  std::to_string(params.size()));
  // With no parameters, callers get null metadata and pass no input data to execute or openCursor.
  if (param_count_ == 0) return nullptr;
  Status st(database_);
  IMetadataBuilder* builder = Master()->getMetadataBuilder(&st, param_count_);
  st.Check();
  // Blob parameters need their blob made first, in the transaction that will use it.
  std::vector<ISC_QUAD> blob_ids(param_count_);
  std::vector<std::string> texts(param_count_);
  try {
    for (unsigned i = 0; i < param_count_; ++i) {
      const Value& v = params[i];
      // The statement's described type decides only whether a value goes in as a blob. Every other
      // parameter is typed from the Value's own kind.
      const unsigned described = input_described_->getType(&st, i) & ~1u;
      st.Check();
      // Text is copied into texts so the bytes outlive this loop and can be written in the second
      // pass.
      if (v.kind() == Value::Kind::Text) texts[i] = v.AsString();
      if (!v.IsNull() && described == SQL_BLOB) {
        blob_ids[i] = WriteBlob(database_, transaction, v.AsString());
        // Each SQL type code + 1 marks the parameter nullable, so its null flag in the buffer is
        // honoured.
        builder->setType(&st, i, SQL_BLOB + 1);
        builder->setSubType(&st, i, input_described_->getSubType(&st, i));
        builder->setLength(&st, i, sizeof(ISC_QUAD));
      } else if (v.kind() == Value::Kind::Integer) {
        builder->setType(&st, i, SQL_INT64 + 1);
        builder->setLength(&st, i, sizeof(ISC_INT64));
        builder->setScale(&st, i, 0);
      } else if (v.kind() == Value::Kind::Float) {
        builder->setType(&st, i, SQL_DOUBLE + 1);
        builder->setLength(&st, i, sizeof(double));
      } else {
        builder->setType(&st, i, SQL_VARYING + 1);
        builder->setCharSet(&st, i, 0);  // NONE: the bytes pass unchanged
        // The declared length is at least 1, so an empty string is declared with length 1 while
        // the length written below is 0.
        builder->setLength(&st, i, std::max<unsigned>(1, static_cast<unsigned>(texts[i].size())));
      }
      st.Check();
    }
  } catch (...) {
    builder->release();
    throw;
  }
  // The builder is released whether or not getMetadata failed, and only then is the status
  // checked.
  IMessageMetadata* meta = builder->getMetadata(&st);
  builder->release();
  st.Check();
  try {
    // The buffer follows the metadata just built. Each value goes at its offset, and a short null
    // flag at its null offset holds -1 for null and 0 otherwise.
    buffer.assign(meta->getMessageLength(&st), 0);
    st.Check();
    for (unsigned i = 0; i < param_count_; ++i) {
      const Value& v = params[i];
      unsigned char* data = buffer.data() + meta->getOffset(&st, i);
      auto* null_flag = reinterpret_cast<short*>(buffer.data() + meta->getNullOffset(&st, i));
      st.Check();
      const unsigned type = meta->getType(&st, i) & ~1u;
      *null_flag = v.IsNull() ? -1 : 0;
      if (v.IsNull()) continue;
      switch (type) {
        case SQL_BLOB: std::memcpy(data, &blob_ids[i], sizeof(ISC_QUAD)); break;
        case SQL_INT64: {
          const ISC_INT64 n = v.AsInteger();
          std::memcpy(data, &n, sizeof n);
          break;
        }
        case SQL_DOUBLE: {
          const double d = v.AsFloat();
          std::memcpy(data, &d, sizeof d);
          break;
        }
        // VARYING data is a 2-byte length followed by the bytes, so a 2-byte text is written as
        // length 2 and then its two bytes.
        default: {
          const std::string& text = texts[i];
          const auto length = static_cast<unsigned short>(text.size());
          std::memcpy(data, &length, sizeof length);
          std::memcpy(data + sizeof length, text.data(), text.size());
        }
      }
    }
  } catch (...) {
    meta->release();
    throw;
  }
  return meta;
}

void Statement::Execute(Transaction& transaction, const std::vector<Value>& params, std::string* row) {
  transaction.StartIfNeeded();
  std::vector<unsigned char> input;
  IMessageMetadata* meta = BuildInput(transaction, params, input);
  Status st(database_);
  // Output is written into row only when the caller passes a row and the statement has columns.
  // Otherwise no output message is passed to execute.
  const bool want_output = row && !columns_.empty();
  statement_->execute(&st, transaction.handle(), meta, meta ? input.data() : nullptr,
                      want_output ? output_ : nullptr, want_output ? output_buffer_.data() : nullptr);
  // The input metadata is released before the status is checked, so a failed execute still
  // releases it.
  if (meta) meta->release();
  st.Check();
  if (want_output) PackOutput(*row);
}

std::uint64_t Statement::AffectedRecords() {
  Status st(database_);
  const ISC_UINT64 n = statement_->getAffectedRecords(&st);
  st.Check();
  return n;
}

void Statement::Open(Transaction& transaction, const std::vector<Value>& params) {
  // A cursor left open by an earlier Open is closed first, so one Statement holds at most one
  // cursor.
  CloseCursor();
  transaction.StartIfNeeded();
  std::vector<unsigned char> input;
  IMessageMetadata* meta = BuildInput(transaction, params, input);
  Status st(database_);
  cursor_ = statement_->openCursor(&st, transaction.handle(), meta, meta ? input.data() : nullptr, output_, 0);
  if (meta) meta->release();
  // A failed open leaves cursor_ null, so Fetch returns false and CloseCursor does nothing.
  if (st.Failed()) {
    cursor_ = nullptr;
    st.Check();
  }
}

bool Statement::Fetch(std::string& row) {
  if (!cursor_) return false;
  Status st(database_);
  const int result = cursor_->fetchNext(&st, output_buffer_.data());
  st.Check();
  // Any result other than RESULT_OK, such as the end of the rows, returns false and leaves row
  // untouched.
  if (result != IStatus::RESULT_OK) return false;
  PackOutput(row);
  return true;
}

void Statement::CloseCursor() {
  if (!cursor_) return;
  Status st(database_);
  // On a lost connection the cursor is only released locally. After a failed close it is released
  // too, and cursor_ is cleared either way.
  if (database_.ConnectionLost()) {
    cursor_->release();
  } else {
    cursor_->close(&st);
    if (st.Failed()) cursor_->release();
  }
  cursor_ = nullptr;
}

// Appends one cell per column, in column order, to row without clearing it, so callers start a new
// row from an empty string.
void Statement::PackOutput(std::string& row) const {
  const unsigned char* base = output_buffer_.data();
  for (const Column& c : columns_) {
    short null_flag;
    std::memcpy(&null_flag, base + c.null_offset, sizeof null_flag);
    const unsigned char* data = base + c.offset;
    if (null_flag) {
      row.push_back(static_cast<char>(CellTag::Null));
      continue;
    }
    // A scaled integer becomes a double. For example, scale -2 with a stored 12345 divides by ten
    // twice and gives 123.45. Scale 0 keeps the exact integer.
    auto scaled = [&](std::int64_t n) {
      if (c.scale == 0) {
        AppendCell(row, Value(n));
      } else {
        double d = static_cast<double>(n);
        for (int s = c.scale; s < 0; ++s) d /= 10.0;
        for (int s = c.scale; s > 0; --s) d *= 10.0;
        AppendCell(row, Value(d));
      }
    };
    switch (c.type) {
      case SQL_VARYING: {
        unsigned short length;
        std::memcpy(&length, data, sizeof length);
        AppendCell(row, Value(std::string_view(reinterpret_cast<const char*>(data) + sizeof length, length)));
        break;
      }
      // CHAR data has a fixed length, so the cell keeps all c.length bytes, padding included.
      case SQL_TEXT:
        AppendCell(row, Value(std::string_view(reinterpret_cast<const char*>(data), c.length)));
        break;
      case SQL_SHORT: {
        std::int16_t n;
        std::memcpy(&n, data, sizeof n);
        scaled(n);
        break;
      }
      case SQL_LONG: {
        std::int32_t n;
        std::memcpy(&n, data, sizeof n);
        scaled(n);
        break;
      }
      case SQL_INT64: {
        std::int64_t n;
        std::memcpy(&n, data, sizeof n);
        scaled(n);
        break;
      }
      case SQL_FLOAT: {
        float f;
        std::memcpy(&f, data, sizeof f);
        AppendCell(row, Value(static_cast<double>(f)));
        break;
      }
      case SQL_DOUBLE:
      case SQL_D_FLOAT: {
        double d;
        std::memcpy(&d, data, sizeof d);
        AppendCell(row, Value(d));
        break;
      }
      // A boolean is stored as the integer 1 or 0.
      case SQL_BOOLEAN: AppendCell(row, Value(static_cast<int>(*data != 0))); break;
      case SQL_TIMESTAMP:
      case SQL_TYPE_DATE:
      case SQL_TYPE_TIME: {
        // Dates and times become text. Fractions of a second are decoded but not printed, so
        // 10:15:30.25 becomes 10:15:30.
        unsigned year = 0, month = 0, day = 0, hours = 0, minutes = 0, seconds = 0, fractions = 0;
        char text[32];
        if (c.type == SQL_TIMESTAMP) {
          ISC_TIMESTAMP ts;
          std::memcpy(&ts, data, sizeof ts);
          Util()->decodeDate(ts.timestamp_date, &year, &month, &day);
          Util()->decodeTime(ts.timestamp_time, &hours, &minutes, &seconds, &fractions);
          std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", year, month, day, hours, minutes, seconds);
        } else if (c.type == SQL_TYPE_DATE) {
          ISC_DATE date;
          std::memcpy(&date, data, sizeof date);
          Util()->decodeDate(date, &year, &month, &day);
          std::snprintf(text, sizeof text, "%04u-%02u-%02u", year, month, day);
        } else {
          ISC_TIME time;
          std::memcpy(&time, data, sizeof time);
          Util()->decodeTime(time, &hours, &minutes, &seconds, &fractions);
          std::snprintf(text, sizeof text, "%02u:%02u:%02u", hours, minutes, seconds);
        }
        AppendCell(row, Value(std::string(text)));
        break;
      }
      // Blob columns keep only their id. The contents are read later with ReadBlob.
      case SQL_BLOB: {
        ISC_QUAD id;
        std::memcpy(&id, data, sizeof id);
        AppendBlobId(row, id);
        break;
      }
      // Types not handled above become a null cell, so every column still takes exactly one cell
      // and later offsets stay aligned.
      default: row.push_back(static_cast<char>(CellTag::Null));
    }
  }
}

std::string ReadBlob(Database& database, Transaction& transaction, const ISC_QUAD& id) {
  IAttachment* attachment = database.RequireHandle();
  transaction.StartIfNeeded();
  Status st(database);
  ISC_QUAD blob_id = id;
  // The blob is read in the caller's transaction, in pieces of at most the buffer's 32768 bytes.
  IBlob* blob = attachment->openBlob(&st, transaction.handle(), &blob_id, 0, nullptr);
  st.Check();
  std::string text;
  char buffer[32768];
  for (;;) {
    unsigned length = 0;
    const int result = blob->getSegment(&st, sizeof buffer, buffer, &length);
    if (st.Failed()) {
      blob->release();
      st.Check();
    }
    // RESULT_SEGMENT means the segment was larger than the buffer and the rest follows on the next
    // call, so both results append and continue. Any other result ends the read.
    if (result == IStatus::RESULT_OK || result == IStatus::RESULT_SEGMENT) {
      text.append(buffer, length);
      continue;
    }
    break;
  }
  // A failed close is not raised: the interface is released and the text already read is returned.
  blob->close(&st);
  if (st.Failed()) blob->release();
  return text;
}

ISC_QUAD WriteBlob(Database& database, Transaction& transaction, std::string_view bytes) {
  IAttachment* attachment = database.RequireHandle();
  transaction.StartIfNeeded();
  Status st(database);
  ISC_QUAD id{};
  // createBlob fills id, which a statement then stores in a blob column within the same
  // transaction.
  IBlob* blob = attachment->createBlob(&st, transaction.handle(), &id, 0, nullptr);
  st.Check();
  // The bytes go in segments of at most 32768. An empty string creates an empty blob with no
  // segments.
  while (!bytes.empty()) {
    const auto chunk = static_cast<unsigned>(std::min<std::size_t>(bytes.size(), 32768));
    blob->putSegment(&st, chunk, bytes.data());
    if (st.Failed()) {
      blob->release();
      st.Check();
    }
    bytes.remove_prefix(chunk);
  }
  blob->close(&st);
  if (st.Failed()) {
    blob->release();
    st.Check();
  }
  return id;
}

}  // namespace db::fb
