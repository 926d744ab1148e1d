#pragma once
// Addresses of the maker that serve as defaults of settings keys when a file does not set them
// (README lists them). Each can be changed in the settings files without rebuilding.

namespace maker {
// "homepage" of section PROGRAM_INFO in vespermallow.ini.
inline constexpr const char* kWebAddress = "https://www.vespermallow.co.kr";
// "host" of section UPGRADE in version.ini.
inline constexpr const char* kUpdateHost = "ftp.vespermallow.co.kr";
// "www_notice" of section WEB_LINK in browse.ini.
inline constexpr const char* kNoticePage = "https://www.vespermallow.co.kr/etc_html/notice/vespermallow/notice.html";
}  // namespace maker
