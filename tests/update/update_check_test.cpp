/*
 * Tests the update check at two levels: EvaluateListing, the pure decision over a list of file
 * names, and CheckForUpdates, which logs in to an FTP server on loopback, lists its folder and
 * applies that decision. Names containing last_ carry a version, and their digits are compared
 * with the local version text's digits. Names with notice_ carry a compact minute, which counts
 * only when it lies after the last check and before now. The fixture builds each request with the
 * test account and a last check one day before now_. Failures such as a bad login, port or host, a
 * silent server or an oversized listing must end as kNothingNew with a message.
 */
#include "config/date_time.h"
#include "config/office_profile.h"
#include "update/update_check.h"
#include "update_test_support.h"

#include <QDateTime>
#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace {

// Account the test servers are started with; the password holds a space, and the failure test
// checks that it never appears in an error text.
constexpr const char* kUser = "vmtest";
constexpr const char* kPassword = "s3cret pw";

// Compact minute text of a time, as the notice names and notice_lastcheckdate use it; the cases
// below write it as twelve digits such as 202612161000.
std::string Minute(const QDateTime& when) { return FormatCompactMinute(when).toStdString(); }

// ---- the decision over a listing -------------------------------------------------------------

struct ListingCase {
  // Label shown by SCOPED_TRACE when a case fails.
  const char* what;
  // Names as the server listing would give them, in order.
  std::vector<std::string> names;
  bool new_version;
  bool new_notice;
  // Expected digits found, empty when nothing newer was found.
  std::string server_version;
  std::string notice;
};

// The local version digits 0100201508010 (13 digits) bound how many server digits count, so
// last_01002015080109 is cut to its first 13, which equal the local ones, and is not newer. A
// notice must lie strictly after the last check 202612151000 and strictly before now 202612161000.
// With several notices the latest qualifying one wins, so 202612161500 (future) loses and
// 202612160930 is chosen over 0800.
TEST(EvaluateListing, VersionsAndNoticesByTheirDigits) {
  const std::string version = "Ver:01.00_2015/08/01:0";  // digits 0100201508010
  const std::string last_check = "202612151000";
  const std::string now = "202612161000";
  const std::vector<ListingCase> cases = {
      {"last digit raised", {"last_0100201508011"}, true, false, "0100201508011", ""},
      {"same version", {"last_0100201508010"}, false, false, "", ""},
      {"first eight digits only", {"last_01002015"}, false, false, "", ""},
      {"older version", {"last_0099201508019"}, false, false, "", ""},
      {"newer, with a file suffix", {"setup_last_0200201601010.zip"}, true, false, "0200201601010", ""},
      {"digits beyond the local count do not count", {"last_01002015080109"}, false, false, "", ""},
      {"text without digits is no version", {"last_readme.txt", "last_", "last_\xff\xfe"}, false, false, "", ""},
      {"notice an hour old", {"notice_202612160900"}, false, true, "", "202612160900"},
      {"notice in the future", {"notice_202612161100"}, false, false, "", ""},
      {"notice of this minute", {"notice_202612161000"}, false, false, "", ""},
      {"notice older than the last check", {"notice_202612140900"}, false, false, "", ""},
      {"notice at the last check", {"notice_202612151000"}, false, false, "", ""},
      {"further characters ignored", {"notice_202612160900_event.html"}, false, true, "", "202612160900"},
      {"a shorter time compares over its length", {"notice_2026121600"}, false, true, "", "2026121600"},
      {"no digits after notice_", {"notice_", "notice_abc", "notice_\x01\x02"}, false, false, "", ""},
      {"a name with both marks is a version name", {"last_0100201508010_notice_202612160900"}, false, false, "", ""},
      {"both", {"notice_202612160900", "last_0100201508011"}, true, true, "0100201508011", "202612160900"},
      {"the newest of several, whatever the order",
       {"notice_202612161500", "notice_202612160930", "notice_202612160800", "notice_201001010000",
        "last_0100201508012", "last_0100201508011", "last_0000000000000"},
       true,
       true,
       "0100201508012",
       "202612160930"},
      {"unrelated names", {"readme.txt", ".", ".."}, false, false, "", ""},
  };
  for (const ListingCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The same version, last-check and now texts serve every case; only the names change.
    const ListingFindings found = EvaluateListing(version, last_check, now, c.names);
    EXPECT_EQ(found.new_version, c.new_version);
    EXPECT_EQ(found.new_notice, c.new_notice);
    EXPECT_EQ(found.server_version.str(), c.server_version);
    EXPECT_EQ(found.notice.str(), c.notice);
  }
}

// Overall cap of 24 digits: 40 fives locally become 24 fives, and a server name of 24 fives then a
// 9 is cut to 24 fives and equals it. A name of 23 fives then sixes reads as 23 fives and a six,
// which is newer, and server_version holds exactly 24 characters.
TEST(EvaluateListing, DigitsAndOutTextsStayWithinTheirRoom) {
  // A version text of more than 24 digits is compared over its first 24.
  const std::string long_version(40, '5');
  EXPECT_FALSE(EvaluateListing(long_version, "", "202612161000", {"last_" + std::string(24, '5') + "9"}).new_version);
  const ListingFindings found =
      EvaluateListing(long_version, "", "202612161000", {"last_" + std::string(23, '5') + std::string(30, '6')});
  EXPECT_TRUE(found.new_version);
  EXPECT_EQ(found.server_version.size(), 24u);
  // A version text without digits never sees a newer version.
  EXPECT_FALSE(EvaluateListing("Ver:beta", "", "202612161000", {"last_99"}).new_version);
}

// ParsePortText accepts surrounding spaces but gives 0 for empty text or any text with a
// non-digit. DecimalDigits keeps digits in order up to its limit, so a1b2c3 with limit 2 gives 12.
TEST(UpdateSourceText, PortAndDigits) {
  EXPECT_EQ(ParsePortText("2002"), 2002);
  EXPECT_EQ(ParsePortText(" 21 "), 21);
  EXPECT_EQ(ParsePortText("ftp"), 0);
  EXPECT_EQ(ParsePortText(""), 0);
  EXPECT_EQ(ParsePortText("20x"), 0);
  EXPECT_EQ(DecimalDigits("Ver:01.00_2015/08/01:0", 24), "0100201508010");
  EXPECT_EQ(DecimalDigits("a1b2c3", 2), "12");
}

// With a fresh application folder and no System/version.ini, the loaded profile still yields a
// host, port 2002 and an empty account.
TEST(UpdateSourceText, WithoutVersionIniThePortIs2002AndNoAccount) {
  TempAppFolder app;
  OfficeProfile profile;
  LoadOfficeProfile(profile);
  const FtpLogin login = MakeFtpLogin(MakeUpdateCheckRequest(profile).source);
  EXPECT_EQ(login.port, 2002);
  EXPECT_TRUE(login.user.empty());
  EXPECT_TRUE(login.password.empty());
  EXPECT_FALSE(login.host.empty());
}

TEST(UpdateSourceText, HostPartBeforeASlashAndAddressesUnchanged) {
  UpdateSource source;
  source.host = "localhost/updates/vespermallow";
  EXPECT_EQ(MakeFtpLogin(source).host, "127.0.0.1");
  source.host = "127.0.0.1\\share";
  EXPECT_EQ(MakeFtpLogin(source).host, "127.0.0.1");
  source.host = "10.1.2.3";
  EXPECT_EQ(MakeFtpLogin(source).host, "10.1.2.3");
}

// ---- against a real FTP server on loopback ---------------------------------------------------

class UpdateCheckFtp : public ::testing::Test {
 protected:
  // Request against the given port with the test account. notice_lastcheckdate is one day before
  // now_, so a notice from an hour ago counts and one from two days ago does not.
  UpdateCheckRequest Request(int port, const std::string& host = "127.0.0.1") const {
    UpdateCheckRequest request;
    request.source.host = host;
    request.source.port = std::to_string(port);
    request.source.userid = kUser;
    request.source.userpwd = kPassword;
    request.notice_lastcheckdate = Minute(now_.addDays(-1));
    request.now = now_;
    return request;
  }

  // Taken once per test, so Request and the notice names built from it use the same moment.
  QDateTime now_ = QDateTime::currentDateTime();
  // Constructed for every test but started only by tests that use it; the others start their own
  // server per case.
  FtpTestServer server_{QString::fromLatin1(kUser), QString::fromLatin1(kPassword)};
};

// Each case gets its own server holding one version name and readme.txt, so the listing has
// exactly two names. Only the 13-digit name with a raised last digit reports kNewVersion.
TEST_F(UpdateCheckFtp, VersionsAgainstTheDefaultVersionText) {
  struct Case {
    const char* file;
    std::int8_t code;
  };
  for (const Case& c : {Case{"last_0100201508011", kNewVersion}, Case{"last_0100201508010", kNothingNew},
                        Case{"last_01002015", kNothingNew}}) {
    SCOPED_TRACE(c.file);
    FtpTestServer server(QString::fromLatin1(kUser), QString::fromLatin1(kPassword));
    server.AddFile(QString::fromLatin1(c.file));
    server.AddFile(QStringLiteral("readme.txt"));
    ASSERT_TRUE(server.Start()) << server.error().toStdString();
    const UpdateCheckResult result = CheckForUpdates(Request(server.port()));
    EXPECT_EQ(result.code, c.code) << result.error;
    EXPECT_EQ(result.listing.size(), 2u);
  }
}

// Notice names are built from now_ plus or minus an offset; only the one an hour old lies between
// the last check (a day ago) and now.
TEST_F(UpdateCheckFtp, NoticesAgainstTheLastCheckAndNow) {
  struct Case {
    const char* what;
    QDateTime notice;
    std::int8_t code;
  };
  const std::vector<Case> cases = {{"an hour old", now_.addSecs(-3600), kNewNotice},
                                   {"in the future", now_.addSecs(3600), kNothingNew},
                                   {"older than the last check", now_.addDays(-2), kNothingNew}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FtpTestServer server(QString::fromLatin1(kUser), QString::fromLatin1(kPassword));
    server.AddFile(QString::fromStdString("notice_" + Minute(c.notice)));
    ASSERT_TRUE(server.Start()) << server.error().toStdString();
    const UpdateCheckResult result = CheckForUpdates(Request(server.port()));
    EXPECT_EQ(result.code, c.code) << result.error;
    // The notice text is reported only when it counted; otherwise it stays empty.
    EXPECT_EQ(result.notice.str(), c.code == kNewNotice ? Minute(c.notice) : std::string());
  }
}

// One started server serves all three host texts: a folder after a slash and a note in brackets
// after the address must still reach the same loopback server. The .htm suffix on the notice name
// is ignored.
TEST_F(UpdateCheckFtp, BothFoundAndHostWithAFolder) {
  server_.AddFile(QStringLiteral("last_0100201508011"));
  server_.AddFile(QString::fromStdString("notice_" + Minute(now_.addSecs(-3600)) + ".htm"));
  ASSERT_TRUE(server_.Start()) << server_.error().toStdString();
  for (const std::string host : {"127.0.0.1", "localhost/updates/vespermallow", "127.0.0.1 (office)"}) {
    SCOPED_TRACE(host);
    const UpdateCheckResult result = CheckForUpdates(Request(server_.port(), host));
    EXPECT_EQ(result.code, kNewVersionAndNotice) << result.error;
    EXPECT_EQ(result.server_version.str(), "0100201508011");
    EXPECT_EQ(result.notice.str(), Minute(now_.addSecs(-3600)));
  }
}

// Each broken request must report nothing new, with an empty listing and a non-empty error that
// does not echo the password. The four are a wrong password, no account, a non-numeric port and a
// host with an @.
TEST_F(UpdateCheckFtp, NoConnectionGivesNothingNew) {
  server_.AddFile(QStringLiteral("last_0100201508011"));
  ASSERT_TRUE(server_.Start()) << server_.error().toStdString();
  UpdateCheckRequest wrong_password = Request(server_.port());
  wrong_password.source.userpwd = "wrong";
  UpdateCheckRequest no_account = Request(server_.port());
  no_account.source.userid = "";
  no_account.source.userpwd = "";
  UpdateCheckRequest no_port = Request(server_.port());
  no_port.source.port = "ftp";
  UpdateCheckRequest bad_host = Request(server_.port(), "127.0.0.1@evil");
  for (const UpdateCheckRequest* r : {&wrong_password, &no_account, &no_port, &bad_host}) {
    const UpdateCheckResult result = CheckForUpdates(*r);
    EXPECT_EQ(result.code, kNothingNew);
    EXPECT_TRUE(result.listing.empty());
    EXPECT_FALSE(result.error.empty());
    EXPECT_EQ(result.error.find(kPassword), std::string::npos);
  }
}

// SilentListener accepts the TCP connection but never sends a greeting, so the check must end on
// its reply time-out, well inside 9 seconds, and say so in the error.
TEST_F(UpdateCheckFtp, AServerThatNeverAnswersIsGivenUp) {
  SilentListener silent;
  ASSERT_GT(silent.port(), 0);
  QElapsedTimer timer;
  timer.start();
  const UpdateCheckResult result = CheckForUpdates(Request(silent.port()));
  const qint64 elapsed = timer.elapsed();
  EXPECT_EQ(result.code, kNothingNew);
  // Given up by the reply time-out, before the overall limit.
  EXPECT_LT(elapsed, 9000);
  EXPECT_NE(QString::fromStdString(result.error).indexOf(QStringLiteral("timeout"), 0, Qt::CaseInsensitive), -1)
      << result.error;
}

// Malformed names are served as raw bytes: very long names, control bytes, bytes above ASCII, a
// NUL inside a name and a CR inside a name. The check must still finish without error and take
// only well-formed digits.
TEST_F(UpdateCheckFtp, HostileListings) {
  const std::string hour_ago = Minute(now_.addSecs(-3600));
  // Six digits of the hour-ago time, a NUL, then more digits; per the assertions below this name
  // must not count as the notice.
  std::string with_nul = "notice_" + hour_ago.substr(0, 6);
  with_nul.push_back('\0');
  with_nul += "1234";
  const std::vector<std::string> junk = {
      std::string(200000, 'x'),
      "last_" + std::string(5000, 'z'),
      "last_\x01\x02\x1b[m\x7f",
      "last_\xc7\xd1\xb1\xdb",  // Korean text, bytes above the digits
      "notice_\x1b]0;title\x07",
      "notice_20991231235\xff",
      with_nul,
      "notice_" + hour_ago + "\r" + "url:evil",  // a CR inside one name
  };
  {
    FtpTestServer server(QString::fromLatin1(kUser), QString::fromLatin1(kPassword));
    server.ServeNames(junk);
    ASSERT_TRUE(server.Start()) << server.error().toStdString();
    const UpdateCheckResult result = CheckForUpdates(Request(server.port()));
    ASSERT_TRUE(result.error.empty()) << result.error;
    // A CR inside a name ends a line as the listing's line ends do.
    EXPECT_GE(result.listing.size(), junk.size());
    for (const std::string& name : result.listing) EXPECT_EQ(name.find_first_of("\r\n"), std::string::npos);
    // Only the last name holds a time, and only its digits pass on.
    EXPECT_EQ(result.code, kNewNotice);
    EXPECT_EQ(result.notice.str(), hour_ago);
    // No junk name has a digit right after last_, so no version is reported.
    EXPECT_TRUE(result.server_version.empty());
  }
  {
    std::vector<std::string> names = junk;
    // last_ may sit deep inside a name, and its 100000 nines are cut to 24. The junk notice from
    // the block above still counts, so both a version and a notice are found.
    names.push_back(std::string(100000, 'y') + "last_" + std::string(100000, '9'));
    FtpTestServer server(QString::fromLatin1(kUser), QString::fromLatin1(kPassword));
    server.ServeNames(names);
    ASSERT_TRUE(server.Start()) << server.error().toStdString();
    const UpdateCheckResult result = CheckForUpdates(Request(server.port()));
    EXPECT_EQ(result.code, kNewVersionAndNotice) << result.error;
    EXPECT_EQ(result.server_version.str(), std::string(24, '9'));
  }
  {
    // A listing beyond the bound is refused as a whole.
    FtpTestServer server(QString::fromLatin1(kUser), QString::fromLatin1(kPassword));
    // One name of kMaxFtpListingBytes bytes alone pushes the listing past the bound, so even the
    // newer version name beside it is not reported.
    server.ServeNames({"last_0100201508011", std::string(kMaxFtpListingBytes, 'a')});
    ASSERT_TRUE(server.Start()) << server.error().toStdString();
    const UpdateCheckResult result = CheckForUpdates(Request(server.port()));
    EXPECT_EQ(result.code, kNothingNew);
    EXPECT_TRUE(result.listing.empty());
  }
}

}  // namespace
