#include "state_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace vcl::automation {
namespace {

bool WriteAll(int fd, const std::string& text) {
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0) return false;
    written += static_cast<std::size_t>(n);
  }
  return true;
}

// Two programs may share one state file: each writes a file of its own.
std::string NewTempPath(const std::string& path) {
  static unsigned long count = 0;
  return path + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(++count);
}

}  // namespace

// Readers see the old file or the new one, never a part: rename() is atomic
// within one directory. The temporary file is always a new one, and never
// the target of a symbolic link someone left at its name.
bool ReplaceStateFile(const std::string& path, const std::string& text) {
  const std::string temp = NewTempPath(path);
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool written = WriteAll(fd, text);
  const bool closed = ::close(fd) == 0;
  if (written && closed && std::rename(temp.c_str(), path.c_str()) == 0) return true;
  std::remove(temp.c_str());
  return false;
}

std::string StateFilePath() {
  const char* path = std::getenv("VCL_STATE_FILE");
  return path != nullptr ? path : std::string();
}

}  // namespace vcl::automation
