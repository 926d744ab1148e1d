#include "db/service_backup.h"

#include "db/fb_support.h"

#include <QFile>

#include <firebird/Interface.h>

#include <vector>

using namespace Firebird;

namespace db {

ServiceTarget ServiceTargetOf(const std::string& database_name) {
  const auto colon = database_name.find(':');
  // A local path never begins with a host; a one-letter "host" is a drive letter (embedded on Windows).
  if (database_name.empty() || database_name.front() == '/' || colon == std::string::npos || colon < 2)
    return {"service_mgr", database_name};
  return {database_name.substr(0, colon) + ":service_mgr", database_name.substr(colon + 1)};
}

namespace {

class Builder {
 public:
  Builder(unsigned kind, unsigned char tag) {
    fb::Status status;
    builder_ = fb::Util()->getXpbBuilder(&status, kind, nullptr, 0);
    status.Check();
    if (tag) {
      builder_->insertTag(&status, tag);
      status.Check();
    }
  }
  ~Builder() { builder_->dispose(); }
  void Add(unsigned char tag, const std::string& value) {
    fb::Status status;
    builder_->insertString(&status, tag, value.c_str());
    status.Check();
  }
  unsigned Length() {
    fb::Status status;
    const unsigned length = builder_->getBufferLength(&status);
    status.Check();
    return length;
  }
  const unsigned char* Buffer() {
    fb::Status status;
    const unsigned char* buffer = builder_->getBuffer(&status);
    status.Check();
    return buffer;
  }

 private:
  IXpbBuilder* builder_ = nullptr;
};

unsigned ReadLength(const unsigned char* p) { return p[0] | (p[1] << 8); }

}  // namespace

void BackupDatabase(const std::string& database_name, const std::optional<DatabaseCredentials>& account,
                    const QString& file, BackupProgress* progress) {
  const ServiceTarget target = ServiceTargetOf(database_name);
  Builder attach(IXpbBuilder::SPB_ATTACH, isc_spb_current_version);
  // The embedded engine checks no password but wants to know who asks; a server checks both.
  attach.Add(isc_spb_user_name, account ? account->user_name : std::string("SYSDBA"));
  if (account) attach.Add(isc_spb_password, account->password);

  fb::Status status;
  IService* service = fb::Master()->getDispatcher()->attachServiceManager(&status, target.service.c_str(),
                                                                           attach.Length(), attach.Buffer());
  status.Check();
  struct Detach {
    IService* service;
    ~Detach() {
      fb::Status s;
      service->detach(&s);
      if (s.Failed()) service->release();
    }
  } detach{service};

  Builder start(IXpbBuilder::SPB_START, isc_action_svc_backup);
  start.Add(isc_spb_dbname, target.database);
  start.Add(isc_spb_bkp_file, "stdout");
  service->start(&status, start.Length(), start.Buffer());
  status.Check();

  QFile out(file);
  if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
    throw DbError(QStringLiteral("백업 파일을 만들 수 없습니다: %1").arg(file).toStdString());
  const auto fail = [&](const std::string& message) {
    out.close();
    out.remove();
    throw DbError(message);
  };

  const unsigned char receive[] = {isc_info_svc_to_eof};
  // The reply's length travels in 16 bits: a larger buffer is answered with "truncated" only.
  std::vector<unsigned char> buffer(32 * 1024);
  for (;;) {
    if (progress && progress->cancel.load()) fail("backup cancelled");
    service->query(&status, 0, nullptr, sizeof receive, receive, static_cast<unsigned>(buffer.size()), buffer.data());
    if (status.Failed()) {
      out.close();
      out.remove();
      status.Check();
    }
    bool more = false;
    bool got = false;
    const unsigned char* p = buffer.data();
    const unsigned char* end = p + buffer.size();
    while (p < end && *p != isc_info_end) {
      const unsigned char item = *p++;
      if (item == isc_info_svc_to_eof) {
        if (end - p < 2) fail("malformed service reply");
        const unsigned length = ReadLength(p);
        p += 2;
        if (static_cast<unsigned>(end - p) < length) fail("malformed service reply");
        if (length > 0) {
          if (out.write(reinterpret_cast<const char*>(p), length) != length)
            fail(QStringLiteral("백업 파일을 쓸 수 없습니다: %1").arg(file).toStdString());
          got = true;
          if (progress) progress->bytes += length;
        }
        p += length;
      } else if (item == isc_info_truncated || item == isc_info_data_not_ready || item == isc_info_svc_timeout) {
        more = true;
        break;  // nothing follows
      } else {
        fail("unexpected service reply item " + std::to_string(item));
      }
    }
    if (!got && !more) break;
  }
  if (!out.flush() || out.size() == 0) fail(QStringLiteral("백업 파일이 비어 있습니다: %1").arg(file).toStdString());
  out.close();
}

}  // namespace db
