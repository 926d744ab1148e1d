/*
 * Wraps the contents in an anonymous memfd named by its /proc/self/fd path. The descriptor stays
 * open until destruction.
 */
#include "fuzz/support/memory_file.h"

#include "fuzz/support/fuzz_check.h"

#include <sys/mman.h>
#include <unistd.h>

namespace fuzz {

MemoryFile::MemoryFile(std::string_view contents) {
  fd_ = memfd_create("fuzz-input", MFD_CLOEXEC);
  FUZZ_CHECK(fd_ >= 0, "memfd_create");
  std::size_t done = 0;
  // Loops because write may take fewer bytes; a zero or failed write aborts.
  while (done < contents.size()) {
    const ssize_t n = ::write(fd_, contents.data() + done, contents.size() - done);
    FUZZ_CHECK(n > 0, "write to the memory file");
    done += static_cast<std::size_t>(n);
  }
  path_ = QStringLiteral("/proc/self/fd/%1").arg(fd_);
}

MemoryFile::~MemoryFile() { ::close(fd_); }

}  // namespace fuzz
