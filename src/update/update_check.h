#pragma once
// The start-up question to the maker's FTP update server: is there a newer version ("last_" names)
// or a new notice ("notice_" names) in the login folder? Widget-free and safe to run off the
// user-interface thread (it touches no shared state); see update_checker.h for that.

#include "config/fixed_text.h"
#include "config/office_profile.h"
#include "config/update_source.h"
#include "update/ftp_name_list.h"

#include <QDateTime>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Result codes of the check.
inline constexpr std::int8_t kNothingNew = -1;  // also: no connection, or the listing failed
inline constexpr std::int8_t kNewVersion = 1;
inline constexpr std::int8_t kNewNotice = 2;
inline constexpr std::int8_t kNewVersionAndNotice = 3;

// Room of the out texts and of the digit strings compared (24 characters and a terminator).
using UpdateText = FixedText<25>;

struct UpdateCheckRequest {
  UpdateSource source;
  std::string notice_lastcheckdate;  // "yyyymmddhhnn": notices after this one are new
  std::optional<QDateTime> now;      // the local time; not set: taken when the server has answered
  FtpTimeouts timeouts;
};

UpdateCheckRequest MakeUpdateCheckRequest(const OfficeProfile& profile);

struct ListingFindings {
  bool new_version = false;
  bool new_notice = false;
  UpdateText server_version;  // digits of the newest newer version; empty when none
  UpdateText notice;          // time digits of the newest new notice; empty when none
};

// Decides over the listed names.
//  - "last_": the digits of the text after the first "last_", compared byte by byte with the
//    digits of `version_text` over as many bytes as that has digits (a shorter text counts as
//    padded with zero bytes, so a prefix is never newer).
//  - otherwise "notice_": the leading digits of the text after the first "notice_", at most as
//    many as `now_text` has, are a new notice when greater than the digits of
//    `notice_lastcheckdate` and smaller than `now_text`, both over the notice's length.
// Digits only take part, so names with other text can neither pass for a version nor reach the
// document viewer as a notice time.
ListingFindings EvaluateListing(std::string_view version_text, std::string_view notice_lastcheckdate,
                                std::string_view now_text, const std::vector<std::string>& names);

struct UpdateCheckResult {
  std::int8_t code = kNothingNew;
  UpdateText server_version;
  UpdateText notice;
  std::vector<std::string> listing;  // the names the server listed, for display
  std::string error;                 // why the server was not asked, when it was not
};

// The FTP login the check uses: the host through ResolveHost (at most 81 characters), the port
// from its text, user name and password as the source gives them.
FtpLogin MakeFtpLogin(const UpdateSource& source);

// Connects (host through ResolveHost, port from its text), lists the login folder and decides.
// Returns within the time-outs of the request whatever the server does.
UpdateCheckResult CheckForUpdates(const UpdateCheckRequest& request);

// The port text read as a decimal integer; text that is no number gives 0.
int ParsePortText(std::string_view text);

// The characters 0 to 9 of `text`, in order, at most `limit` of them.
std::string DecimalDigits(std::string_view text, std::size_t limit);
