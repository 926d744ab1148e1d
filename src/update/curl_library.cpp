/*
 * Opens libcurl by soname at run time and resolves the six entry points the CurlLibrary table
 * holds. It then runs the global initialisation, all of it once per process under std::call_once.
 * The result is kept in a heap object that is never freed, so every caller gets the same table
 * pointer or the same error.
 */
#include "update/curl_library.h"

#include <dlfcn.h>

#include <mutex>

namespace {

// The soname of the libcurl ABI the header describes (Debian's libcurl4).
constexpr const char* kCurlSoname = "libcurl.so.4";

struct Loaded {
  CurlLibrary api;
  bool ok = false;
  std::string error;
};

template <typename Fn>
bool Resolve(void* handle, const char* name, Fn* fn, std::string* error) {
  *fn = reinterpret_cast<Fn>(::dlsym(handle, name));
  if (!*fn) *error = std::string(kCurlSoname) + " has no " + name;
  return *fn != nullptr;
}

Loaded Load() {
  Loaded loaded;
  // Kept for the process's life: libcurl cannot be unloaded once initialised.
  void* handle = ::dlopen(kCurlSoname, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = ::dlerror();
    loaded.error = why ? why : "cannot load libcurl";
    return loaded;
  }
  CurlLibrary& api = loaded.api;
  std::string* error = &loaded.error;
  // The && chain stops at the first missing symbol, leaving that name as the error and the later
  // pointers null.
  loaded.ok = Resolve(handle, "curl_global_init", &api.global_init, error) &&
              Resolve(handle, "curl_easy_init", &api.easy_init, error) &&
              Resolve(handle, "curl_easy_setopt", &api.easy_setopt, error) &&
              Resolve(handle, "curl_easy_perform", &api.easy_perform, error) &&
              Resolve(handle, "curl_easy_cleanup", &api.easy_cleanup, error) &&
              Resolve(handle, "curl_easy_strerror", &api.easy_strerror, error);
  if (loaded.ok && api.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    loaded.ok = false;
    loaded.error = "libcurl could not start";
  }
  return loaded;
}

}  // namespace

const CurlLibrary* LoadCurlLibrary(std::string* error) {
  static const Loaded* loaded = nullptr;
  static std::once_flag once;
  std::call_once(once, [] { loaded = new Loaded(Load()); });
  // A failed load is never retried, so each later call gets the same error again.
  if (!loaded->ok && error) *error = loaded->error;
  return loaded->ok ? &loaded->api : nullptr;
}
