#pragma once
// Names-only listing of an FTP login folder over libcurl, in passive mode, bounded in time and size
// so that a server that is slow, silent or hostile can neither hold the caller long nor flood it.

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

struct FtpTimeouts {
  std::chrono::milliseconds connect{4000};  // TCP connection
  std::chrono::seconds response{4};         // each reply of the server, the greeting included
  std::chrono::seconds low_speed{4};        // no byte at all for this long ends the exchange
  std::chrono::milliseconds total{10000};   // the whole exchange, whatever happens
};

struct FtpLogin {
  std::string host;  // a host name or IPv4 address: letters, digits, '.', '-', '_'
  int port = 21;
  std::string user;  // empty: anonymous
  std::string password;
};

// A listing larger than this is refused rather than held in memory.
inline constexpr std::size_t kMaxFtpListingBytes = std::size_t{1} << 20;

struct FtpNameList {
  bool ok = false;
  std::vector<std::string> names;  // in the server's order, line ends removed, empty lines skipped
  std::string error;               // why it failed, for diagnostics; never holds the password
};

FtpNameList ListLoginFolder(const FtpLogin& login, const FtpTimeouts& timeouts = {});

// The names of a names-only listing: lines ending in CR LF or LF.
std::vector<std::string> SplitNameListing(const std::string& bytes);
