#pragma once
// libcurl, loaded the first time it is needed rather than linked: linked into the program it
// brings some twenty libraries (TLS, Kerberos, LDAP, SSH, ...) that every start would load and
// bind before the window could show, for an update check that runs once, after the first show.

#include <curl/curl.h>

#include <string>

struct CurlLibrary {
  decltype(&curl_global_init) global_init = nullptr;
  decltype(&curl_easy_init) easy_init = nullptr;
  decltype(&curl_easy_setopt) easy_setopt = nullptr;
  decltype(&curl_easy_perform) easy_perform = nullptr;
  decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&curl_easy_strerror) easy_strerror = nullptr;
};

// The library, loaded and initialised once for the process (safe from any thread); nullptr when it
// cannot be loaded, with the reason in `error`.
const CurlLibrary* LoadCurlLibrary(std::string* error = nullptr);
