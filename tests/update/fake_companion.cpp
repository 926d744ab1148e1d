// Stands in for Pagelet.exe and Renewer.exe in the tests: writes its working directory and its
// arguments, each ended by a NUL byte, to "<its own path>.args" (through a temporary file renamed
// into place, so a reader never sees half of it). FAKE_COMPANION_SLEEP_MS makes it linger first.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>

int main(int argc, char** argv) {
  if (const char* sleep = std::getenv("FAKE_COMPANION_SLEEP_MS")) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(sleep)));
  }
  std::error_code error;
  const std::string self = std::filesystem::read_symlink("/proc/self/exe", error).string();
  if (error) return 1;
  const std::string cwd = std::filesystem::current_path(error).string();  // empty when it is gone
  const std::string target = self + ".args";
  const std::string temporary = target + ".tmp" + std::to_string(getpid());
  {
    std::ofstream out(temporary, std::ios::binary);
    out.write(cwd.c_str(), static_cast<std::streamsize>(cwd.size() + 1));
    for (int i = 1; i < argc; ++i) out.write(argv[i], static_cast<std::streamsize>(std::char_traits<char>::length(argv[i]) + 1));
  }
  return std::rename(temporary.c_str(), target.c_str()) == 0 ? 0 : 1;
}
