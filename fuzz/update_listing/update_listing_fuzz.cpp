// The update check's decisions over what an FTP server lists. Input: one line "version|last
// notice check|now" as the settings and the clock give them, then the listing's bytes as the server
// sent them.

#include "config/resolve_host.h"
#include "fuzz/support/fuzz_target.h"
#include "update/ftp_name_list.h"
#include "update/update_check.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

bool AllDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

constexpr std::size_t kRoom = UpdateText::kMaxBytes;

// The first n bytes, a shorter text padded with zero bytes: how the check compares.
std::string Padded(std::string_view text, std::size_t n) {
  std::string out(text.substr(0, n));
  out.resize(n, '\0');
  return out;
}

std::string_view Field(std::string_view& line) {
  const std::size_t bar = line.find('|');
  const std::string_view field = line.substr(0, bar);
  line = bar == std::string_view::npos ? std::string_view() : line.substr(bar + 1);
  return field;
}

void CheckSplit(const std::string& listing, const std::vector<std::string>& names) {
  std::string joined;
  for (const std::string& name : names) {
    FUZZ_CHECK(!name.empty(), "empty lines are skipped");
    FUZZ_CHECK(name.find('\n') == std::string::npos, "one name per line");
    joined += name;
  }
  // Nothing but line ends (and the CR before each LF) is dropped.
  std::string expected;
  for (std::size_t i = 0; i < listing.size(); ++i) {
    if (listing[i] == '\n') continue;
    if (listing[i] == '\r' && (i + 1 == listing.size() || listing[i + 1] == '\n')) continue;
    expected += listing[i];
  }
  FUZZ_CHECK(joined == expected, "names hold every byte of the listing but the line ends");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input = fuzz::AsText(data, size);
  std::string_view head = fuzz::TakeLine(input);
  const std::string_view version = Field(head);
  const std::string_view last_check = Field(head);
  const std::string_view now = Field(head);

  const std::string listing(input);
  const std::vector<std::string> names = SplitNameListing(listing);
  CheckSplit(listing, names);

  const ListingFindings found = EvaluateListing(version, last_check, now, names);
  FUZZ_CHECK(found.new_version == !found.server_version.empty(), "a newer version has digits");
  FUZZ_CHECK(AllDigits(found.server_version.str()) && AllDigits(found.notice.str()), "digits only reach the caller");
  FUZZ_CHECK(found.notice.size() <= now.size(), "a notice time is no longer than the clock's");
  FUZZ_CHECK(found.new_notice == !found.notice.empty(), "a new notice has its time");

  // Whatever the server lists, a newer version is newer than ours over our digits, and is the
  // greatest of the newer ones.
  const std::string local = DecimalDigits(version, UpdateText::kMaxBytes);
  if (found.new_version) {
    const std::string best = found.server_version.str();
    FUZZ_CHECK(Padded(best, local.size()) > local, "the version found is newer than ours");
    for (const std::string& name : names) {
      const std::size_t at = name.find("last_");
      if (at == std::string::npos) continue;
      const std::string other = DecimalDigits(std::string_view(name).substr(at + 5), UpdateText::kMaxBytes);
      if (Padded(other, local.size()) > local)
        FUZZ_CHECK(Padded(other, kRoom) <= Padded(best, kRoom), "the newest of the newer versions");
    }
  }
  // A notice lies after the last check and before now.
  if (found.new_notice) {
    const std::string notice = found.notice.str();
    const std::string last = DecimalDigits(last_check, UpdateText::kMaxBytes);
    FUZZ_CHECK(notice > Padded(last, notice.size()), "the notice is after the last check");
    FUZZ_CHECK(notice < Padded(now, notice.size()), "the notice is before now");
  }

  // The port and host texts of the update source.
  const int port = ParsePortText(version);
  (void)port;
  const std::string_view host = HostPart(listing, 81);
  FUZZ_CHECK(host.size() <= 81, "host within its limit");
  return 0;
}
