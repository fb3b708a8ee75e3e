// Plain file reading for the device library, and the file operations its
// reader and store writer go through (swappable so tests can make each one
// fail, or change a file while it is read).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace testengine {

// Larger files are refused, and no store is written beyond it.
inline constexpr std::size_t kMaxFileBytes = 16 * 1024 * 1024;

// Owns a file descriptor.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  ~UniqueFd();

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int Release();

 private:
  int fd_ = -1;
};

struct FileText {
  std::string text;
  std::string error;  // why it could not be read; empty when it was
  bool ok() const { return error.empty(); }
};

// Reads a regular file whole. Anything else (a directory, FIFO, device or
// socket) is refused without blocking, and so is a file over `limit` bytes.
FileText ReadRegularFile(const std::string& path, std::size_t limit);

// Reads the rest of an open file whole, refusing more than `limit` bytes and
// a file that changes while it is read.
FileText ReadOpenFile(int fd, std::size_t limit);

// Each returns what the POSIX call it stands for returns, with errno set.
struct FileOps {
  int (*create_temp)(const char* path);  // a new, empty file opened for writing
  ssize_t (*write)(int fd, const void* data, std::size_t size);
  int (*fsync)(int fd);
  int (*close)(int fd);
  int (*link)(const char* existing, const char* new_path);
  int (*rename)(const char* from, const char* to);
  int (*sync_dir)(const char* dir);
  ssize_t (*read)(int fd, void* data, std::size_t size);
};

const FileOps& RealFileOps();
const FileOps& CurrentFileOps();
// Tests only; nullptr restores the real operations.
void SetFileOpsForTest(const FileOps* ops);

}  // namespace testengine
