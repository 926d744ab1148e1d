/*
 * Lists the names in an FTP login folder. ListLoginFolder checks the host and port, loads libcurl
 * through LoadCurlLibrary, builds the login-folder URL and runs one bounded transfer whose bytes
 * WriteListing collects into a Sink. SplitNameListing then turns those bytes into names. Every
 * failure returns ok false with a reason. The easy handle is held by a unique_ptr with
 * CurlDeleter, so it is cleaned up on every return.
 */
#include "update/ftp_name_list.h"

#include "update/curl_library.h"

#include <algorithm>
#include <memory>

namespace {

// Only ASCII letters, digits, '.', '-' and '_' pass, up to 253 characters. The host therefore
// cannot carry ':', '/', '@' or spaces that would change the URL, and IPv6 literals are refused.
bool IsPlainHost(const std::string& host) {
  if (host.empty() || host.size() > 253) return false;
  return std::all_of(host.begin(), host.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '_';
  });
}

struct Sink {
  std::string bytes;
  bool overflow = false;
};

size_t WriteListing(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const size_t n = size * count;
  // The limit applies to the total, and a chunk that would cross it is refused whole, not cut. For
  // example, with 1048570 bytes held, a 20-byte chunk makes 1048590, which is over 1048576. The
  // overflow flag then tells the caller that the write error came from this limit.
  if (sink->bytes.size() + n > kMaxFtpListingBytes) {
    sink->overflow = true;
    return 0;  // makes libcurl stop with a write error
  }
  sink->bytes.append(data, n);
  return n;
}

struct CurlDeleter {
  const CurlLibrary* curl;
  void operator()(CURL* handle) const { curl->easy_cleanup(handle); }
};

}  // namespace

std::vector<std::string> SplitNameListing(const std::string& bytes) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string name = bytes.substr(start, end - start);
    // Only one CR before the LF is dropped, so "a\r\n" gives "a", and a line of just CR becomes
    // empty and is skipped. Text after the last LF still counts as a name.
    if (!name.empty() && name.back() == '\r') name.pop_back();
    if (!name.empty()) names.push_back(std::move(name));
    start = end + 1;
  }
  return names;
}

FtpNameList ListLoginFolder(const FtpLogin& login, const FtpTimeouts& timeouts) {
  FtpNameList result;
  if (!IsPlainHost(login.host)) {
    result.error = "not a host name or address";
    return result;
  }
  if (login.port < 1 || login.port > 65535) {
    result.error = "port out of range";
    return result;
  }
  const CurlLibrary* api = LoadCurlLibrary(&result.error);
  if (!api) return result;
  std::unique_ptr<CURL, CurlDeleter> curl(api->easy_init(), CurlDeleter{api});
  if (!curl) {
    result.error = "libcurl could not start";
    return result;
  }
  CURL* c = curl.get();
  // The path "/" of an FTP URL is the login folder; the host is checked above, so the URL has no
  // other parts. User and password travel as options, not in the URL.
  const std::string url = "ftp://" + login.host + ":" + std::to_string(login.port) + "/";
  Sink sink;
  char error[CURL_ERROR_SIZE] = {};
  api->easy_setopt(c, CURLOPT_URL, url.c_str());
#if LIBCURL_VERSION_NUM >= 0x075500
  api->easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp");
#endif
  if (!login.user.empty()) {
    api->easy_setopt(c, CURLOPT_USERNAME, login.user.c_str());
    api->easy_setopt(c, CURLOPT_PASSWORD, login.password.c_str());
  }
  api->easy_setopt(c, CURLOPT_DIRLISTONLY, 1L);
  api->easy_setopt(c, CURLOPT_FTP_USE_EPSV, 0L);    // plain PASV, as older servers expect
  api->easy_setopt(c, CURLOPT_FTP_SKIP_PASV_IP, 1L);  // data only from the host we called
  api->easy_setopt(c, CURLOPT_NOSIGNAL, 1L);          // runs off the main thread
  api->easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts.connect.count()));
  api->easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(timeouts.response.count()));
  api->easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  api->easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(timeouts.low_speed.count()));
  api->easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(timeouts.total.count()));
  api->easy_setopt(c, CURLOPT_WRITEFUNCTION, &WriteListing);
  api->easy_setopt(c, CURLOPT_WRITEDATA, &sink);
  api->easy_setopt(c, CURLOPT_ERRORBUFFER, error);

  const CURLcode code = api->easy_perform(c);
  if (code != CURLE_OK) {
    // The overflow reason comes first, since libcurl would only report a failed write. Otherwise
    // the error buffer's detail is preferred to the generic text for the code.
    result.error = sink.overflow ? std::string("listing too large") : std::string(error[0] ? error : api->easy_strerror(code));
    return result;
  }
  result.ok = true;
  result.names = SplitNameListing(sink.bytes);
  return result;
}
