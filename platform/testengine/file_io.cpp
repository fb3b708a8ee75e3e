#include "file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace testengine {
namespace {

std::string ErrnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

int CreateTemp(const char* path) {
  return ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

int SyncDir(const char* dir) {
  UniqueFd fd(::open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return -1;
  return ::fsync(fd.get());
}

constexpr FileOps kRealFileOps = {CreateTemp, ::write,  ::fsync, ::close,
                                  ::link,     ::rename, SyncDir, ::read};
const FileOps* current_file_ops = &kRealFileOps;

}  // namespace

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.Release();
  }
  return *this;
}

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

int UniqueFd::Release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

FileText ReadRegularFile(const std::string& path, std::size_t limit) {
  // Non-blocking so that a FIFO or a device cannot stall us before fstat
  // tells us what it is.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!fd) return {{}, ErrnoText("cannot open")};
  return ReadOpenFile(fd.get(), limit);
}

FileText ReadOpenFile(int fd, std::size_t limit) {
  struct stat before;
  if (::fstat(fd, &before) != 0) return {{}, ErrnoText("cannot read")};
  if (!S_ISREG(before.st_mode)) return {{}, "not a regular file"};
  const auto size = static_cast<std::size_t>(before.st_size);
  if (size > limit) return {{}, "larger than " + std::to_string(limit) + " bytes"};

  // One byte more than the size, to see a file that grew.
  std::string text(size + 1, '\0');
  std::size_t used = 0;
  while (used < text.size()) {
    const ssize_t got = CurrentFileOps().read(fd, text.data() + used, text.size() - used);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return {{}, ErrnoText("cannot read")};
    if (got == 0) break;
    used += static_cast<std::size_t>(got);
  }
  // A file written, truncated or removed while we read it was not read whole:
  // we would hold a prefix of it, or a mix of two versions.
  struct stat after;
  if (::fstat(fd, &after) != 0) return {{}, ErrnoText("cannot read")};
  if (used != size || after.st_size != before.st_size || after.st_nlink == 0 ||
      after.st_ctim.tv_sec != before.st_ctim.tv_sec ||
      after.st_ctim.tv_nsec != before.st_ctim.tv_nsec) {
    return {{}, "changed while being read"};
  }
  text.resize(used);
  return {std::move(text), {}};
}

const FileOps& RealFileOps() { return kRealFileOps; }
const FileOps& CurrentFileOps() { return *current_file_ops; }
void SetFileOpsForTest(const FileOps* ops) { current_file_ops = ops ? ops : &kRealFileOps; }

}  // namespace testengine
