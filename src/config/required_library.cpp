/*
 * Loads a needed shared library or one of its symbols at run time; a failure prints a message in
 * Korean and English on standard error and aborts the process, so a call returns only with a
 * non-null result.
 */
#include "config/required_library.h"

#include <cstdio>
#include <cstdlib>

#include <dlfcn.h>

namespace {

[[noreturn]] void Missing(const char* what, const char* detail) {
  std::fprintf(stderr,
               "vespermallow: 필요한 라이브러리를 불러올 수 없습니다: %s. 프로그램을 다시 설치하세요. (%s)\n"
               "vespermallow: cannot load a library it needs: %s; reinstall the program. (%s)\n",
               what, detail ? detail : "", what, detail ? detail : "");
  std::abort();
}

}  // namespace

void* OpenRequiredLibrary(const char* file) {
  // RTLD_NOW resolves every symbol at load, so an incomplete library fails here instead of at a
  // later call.
  void* handle = ::dlopen(file, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) Missing(file, ::dlerror());
  return handle;
}

void* RequiredSymbol(void* library, const char* name) {
  void* found = ::dlsym(library, name);
  if (found == nullptr) Missing(name, ::dlerror());
  return found;
}
