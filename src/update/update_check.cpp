/*
 * Decides whether the FTP login folder offers a newer version or a new notice. CheckForUpdates
 * builds the login from the request's source, lists the folder, reads the time and passes the
 * names to EvaluateListing. EvaluateListing compares only digit strings, byte by byte, with the
 * local version and the notice window. Its findings set the result's code and texts.
 */
#include "update/update_check.h"

#include "config/date_time.h"
#include "config/resolve_host.h"

#include <QByteArray>

#include <algorithm>

namespace {

constexpr std::size_t kRoom = UpdateText::kMaxBytes;
constexpr std::string_view kVersionMark = "last_";
constexpr std::string_view kNoticeMark = "notice_";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Byte-wise comparison of the first n bytes, a shorter text padded with zero bytes.
int CompareOver(std::string_view a, std::string_view b, std::size_t n) {
  // Example: a = "124", b = "123", n = 3 gives 1 at the third byte; a = "12" against "123" gives
  // -1, because the missing byte reads as 0; n = 0 always gives 0.
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
    const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

// Stops at the first non-digit, unlike DecimalDigits, so "1200a3" yields "1200".
std::string LeadingDigits(std::string_view text, std::size_t limit) {
  std::size_t n = 0;
  while (n < text.size() && n < limit && IsDigit(text[n])) ++n;
  return std::string(text.substr(0, n));
}

}  // namespace

std::string DecimalDigits(std::string_view text, std::size_t limit) {
  std::string digits;
  for (char c : text) {
    if (digits.size() >= limit) break;
    if (IsDigit(c)) digits.push_back(c);
  }
  return digits;
}

int ParsePortText(std::string_view text) {
  bool ok = false;
  // Surrounding blanks are trimmed first; an empty, non-numeric or out-of-range text fails toInt
  // and becomes 0.
  const int value = QByteArray(text.data(), static_cast<qsizetype>(text.size())).trimmed().toInt(&ok, 10);
  return ok ? value : 0;
}

UpdateCheckRequest MakeUpdateCheckRequest(const OfficeProfile& profile) {
  UpdateCheckRequest request;
  request.source = profile.update;
  request.notice_lastcheckdate = profile.notice_lastcheckdate.str();
  return request;
}

ListingFindings EvaluateListing(std::string_view version_text, std::string_view notice_lastcheckdate,
                                std::string_view now_text, const std::vector<std::string>& names) {
  // When the local version has no digits, the version comparison below runs over 0 bytes, so no
  // listed version counts as newer.
  const std::string local = DecimalDigits(version_text, kRoom);
  const std::string last_check = DecimalDigits(notice_lastcheckdate, kRoom);
  ListingFindings found;
  std::string best_version;
  std::string best_notice;
  for (const std::string& name : names) {
    if (const auto at = name.find(kVersionMark); at != std::string::npos) {
      const std::string server = DecimalDigits(std::string_view(name).substr(at + kVersionMark.size()), kRoom);
      // Example: local "123" and a name "last_1.2.4" give server "124", newer at the third byte;
      // among newer ones the greatest over the full room wins, and a later equal one replaces it.
      if (CompareOver(server, local, local.size()) > 0 &&
          (!found.new_version || CompareOver(server, best_version, kRoom) >= 0)) {
        found.new_version = true;
        best_version = server;
      }
    } else if (const auto mark = name.find(kNoticeMark); mark != std::string::npos) {
      // The digits are cut to now_text's length, so with a 12-digit now_text the name
      // "notice_202612101200x" yields "202612101200"; an empty now_text yields no digits and so
      // never a notice.
      const std::string notice =
          LeadingDigits(std::string_view(name).substr(mark + kNoticeMark.size()), std::min(now_text.size(), kRoom));
      if (CompareOver(notice, last_check, notice.size()) > 0 && CompareOver(notice, now_text, notice.size()) < 0 &&
          (!found.new_notice || notice >= best_notice)) {
        found.new_notice = true;
        best_notice = notice;
      }
    }
  }
  found.server_version = best_version;
  found.notice = best_notice;
  return found;
}

FtpLogin MakeFtpLogin(const UpdateSource& source) {
  FtpLogin login;
  login.host = ResolveHost(source.host.str(), 81);
  login.port = ParsePortText(source.port.str());
  login.user = source.userid.str();
  login.password = source.userpwd.str();
  return login;
}

UpdateCheckResult CheckForUpdates(const UpdateCheckRequest& request) {
  UpdateCheckResult result;
  FtpNameList listed = ListLoginFolder(MakeFtpLogin(request.source), request.timeouts);
  // After a failed listing the code stays kNothingNew and the listing stays empty.
  if (!listed.ok) {
    result.error = std::move(listed.error);
    return result;
  }
  const QDateTime now = request.now.value_or(QDateTime::currentDateTime());
  const std::string now_text = FormatCompactMinute(now).toStdString();
  const ListingFindings found = EvaluateListing(request.source.version.str(), request.notice_lastcheckdate, now_text,
                                                listed.names);
  result.listing = std::move(listed.names);
  result.server_version = found.server_version;
  result.notice = found.notice;
  if (found.new_version && found.new_notice) {
    result.code = kNewVersionAndNotice;
  } else if (found.new_version) {
    result.code = kNewVersion;
  } else if (found.new_notice) {
    result.code = kNewNotice;
  }
  return result;
}
