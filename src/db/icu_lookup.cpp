#include "db/icu_lookup.h"

#include <dirent.h>
#include <dlfcn.h>

#include <cstdlib>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace db::icu_lookup {
namespace {

std::once_flag g_listed;
std::set<std::string>* g_installed = nullptr;  // file names of ICU libraries, never freed
std::atomic<int> g_refused{0};

bool IsIcuLibraryName(const char* file) {
  return std::strncmp(file, "libicu", 6) == 0 && std::strchr(file, '/') == nullptr && std::strstr(file, ".so.");
}

// The folders dlopen searches for a bare name: LD_LIBRARY_PATH, then the system's.
std::vector<std::string> LibraryFolders() {
  std::vector<std::string> folders;
  if (const char* path = std::getenv("LD_LIBRARY_PATH")) {
    std::string list = path;
    for (std::size_t at = 0; at <= list.size();) {
      const std::size_t end = std::min(list.find(':', at), list.size());
      if (end > at) folders.push_back(list.substr(at, end - at));
      at = end + 1;
    }
  }
  // The C library's own folder (the system's multiarch folder) and its /usr twin.
  Dl_info libc{};
  if (::dladdr(reinterpret_cast<void*>(&::opendir), &libc) && libc.dli_fname) {
    std::string folder = libc.dli_fname;
    folder.erase(folder.rfind('/'));
    folders.push_back(folder);
    if (folder.rfind("/usr/", 0) == 0)
      folders.push_back(folder.substr(4));
    else
      folders.push_back("/usr" + folder);
  }
  for (const char* folder : {"/usr/local/lib", "/lib64", "/usr/lib64", "/lib", "/usr/lib"}) folders.emplace_back(folder);
  return folders;
}

void List() {
  auto* installed = new std::set<std::string>;
  for (const std::string& folder : LibraryFolders()) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) continue;
    while (const dirent* entry = ::readdir(dir))
      if (IsIcuLibraryName(entry->d_name)) installed->insert(entry->d_name);
    ::closedir(dir);
  }
  // None found: ICU lives where this list does not look (ld.so.conf); leave the search alone.
  if (installed->empty()) {
    delete installed;
    return;
  }
  g_installed = installed;
}

}  // namespace

void Prepare() { std::call_once(g_listed, List); }

int RefusedGuesses() { return g_refused.load(); }

}  // namespace db::icu_lookup

extern "C" void* dlopen(const char* file, int mode) {
  using DlOpen = void* (*)(const char*, int);
  static const DlOpen next = reinterpret_cast<DlOpen>(::dlsym(RTLD_NEXT, "dlopen"));
  if (file && db::icu_lookup::IsIcuLibraryName(file)) {
    db::icu_lookup::Prepare();
    const std::set<std::string>* installed = db::icu_lookup::g_installed;
    if (installed && !installed->count(file)) {
      db::icu_lookup::g_refused.fetch_add(1);
      return next(("/nonexistent/" + std::string(file)).c_str(), mode);
    }
  }
  return next(file, mode);
}
