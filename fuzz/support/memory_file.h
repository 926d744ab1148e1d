#pragma once
// An anonymous in-memory file with a path (/proc/self/fd/N), for code that reads files by name,
// without touching a disk on every fuzz input.

#include <QString>

#include <string_view>

namespace fuzz {

class MemoryFile {
 public:
  explicit MemoryFile(std::string_view contents);
  ~MemoryFile();
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  const QString& path() const { return path_; }

 private:
  int fd_ = -1;
  QString path_;
};

}  // namespace fuzz
