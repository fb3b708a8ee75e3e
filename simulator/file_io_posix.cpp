// file_io.h on POSIX systems.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "file_io.h"
#include "file_io_native.h"

namespace testengine {
namespace {

// Used by ReadRegularFile and OpenExisting; O_NOCTTY keeps a terminal named by the path from
// becoming this process's controlling terminal.
int OpenRead(const char* path) {
  // Non-blocking so that a FIFO or a device cannot stall us before fstat
  // tells us what it is.
  return ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
}

// The user's own, whatever the umask: anyone who can read the store can
// also lock it, and so keep the device from its user.
NativeFile CreateTemp(const char* path) {
  // O_EXCL fails when the name already exists, so a leftover file is never written into.
  return ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
}

// Retried only when a signal interrupts before any byte moves; a short count goes back as is, for
// the caller to loop on.
std::ptrdiff_t Write(NativeFile file, const void* data, std::size_t size) {
  ssize_t written;
  do {
    written = ::write(file, data, size);
  } while (written < 0 && errno == EINTR);
  return written;
}

// Gives 0 at the end of the file, which ReadOpenFile takes as the end of its loop.
std::ptrdiff_t Read(NativeFile file, void* data, std::size_t size) {
  ssize_t got;
  do {
    got = ::read(file, data, size);
  } while (got < 0 && errno == EINTR);
  return got;
}

// These map the system's 0 to true and leave errno set for LastErrorText on failure.
bool Sync(NativeFile file) { return ::fsync(file) == 0; }
bool Close(NativeFile file) { return ::close(file) == 0; }
bool Link(const char* existing, const char* new_path) { return ::link(existing, new_path) == 0; }
bool Rename(const char* from, const char* to) { return ::rename(from, to) == 0; }

// A file unlinked while open stays readable through its descriptor, and StateOf then sees st_nlink
// 0.
bool Remove(const char* path) { return ::unlink(path) == 0; }
bool MakeDir(const char* path) { return ::mkdir(path, 0700) == 0; }
// Neither O_EXCL nor O_TRUNC: an existing lock file is opened as it is, its contents untouched.
NativeFile OpenLock(const char* path) {
  return ::open(path, O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600);
}

// fsync on the directory's own descriptor makes renames and links in it last; UniqueFile closes
// it.
bool SyncDir(const char* dir) {
  UniqueFile file(::open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return file && ::fsync(file.get()) == 0;
}

// The order must match FileOps's fields, Link included since it exists only off Windows.
constexpr FileOps kRealFileOps = {CreateTemp, Write, Sync,   Close,   Rename,  Link,
                                  SyncDir,    Read,  Remove, MakeDir, OpenLock};

}  // namespace

const FileOps& RealFileOps() { return kRealFileOps; }

// st_ctim also moves on a link, unlink or rename, so kAny sees a name change while kContents,
// comparing only size and mtime, does not.
std::optional<FileState> StateOf(NativeFile file) {
  struct stat info;
  if (::fstat(file, &info) != 0) return std::nullopt;
  FileState state;
  state.regular = S_ISREG(info.st_mode);
  state.size = static_cast<std::uint64_t>(info.st_size);
  state.removed = info.st_nlink == 0;
  state.written[0] = info.st_mtim.tv_sec;
  state.written[1] = info.st_mtim.tv_nsec;
  state.changed[0] = info.st_ctim.tv_sec;
  state.changed[1] = info.st_ctim.tv_nsec;
  return state;
}

FileText ReadRegularFile(const std::string& path, std::size_t limit, ChangeCheck check) {
  UniqueFile file(OpenRead(path.c_str()));
  if (!file) return {{}, "cannot open: " + LastErrorText()};
  return ReadOpenFile(file.get(), limit, check);
}

OpenedFile OpenExisting(const std::string& path) {
  UniqueFile file(OpenRead(path.c_str()));
  if (file) return {std::move(file), OpenStatus::kOpened};
  // errno is still open's: the empty UniqueFile made no call.
  return {{}, errno == ENOENT ? OpenStatus::kMissing : OpenStatus::kFailed};
}

// flock(2): NFS turns an exclusive flock into a byte-range lock, which needs
// a file open for writing. A file we may not write (or a directory) is still
// opened to be locked where the file system allows it, and refused later.
OpenedFile OpenForLock(const std::string& path) {
  UniqueFile file(::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (file) return {std::move(file), OpenStatus::kOpened};
  if (errno == ENOENT) return {{}, OpenStatus::kMissing};
  // Refused for writing (EACCES, or EISDIR for a directory): opened read-only instead.
  return OpenExisting(path);
}

LockStatus TryLock(NativeFile file) {
  // flock locks belong to the open file description, so a second open of the same file in this
  // process also gets kBusy.
  if (::flock(file, LOCK_EX | LOCK_NB) == 0) return LockStatus::kLocked;
  return errno == EWOULDBLOCK ? LockStatus::kBusy : LockStatus::kFailed;
}

bool WaitForLock(NativeFile file) {
  int locked;
  do {
    locked = ::flock(file, LOCK_EX);
  } while (locked != 0 && errno == EINTR);
  return locked == 0;
}

void Unlock(NativeFile file) { ::flock(file, LOCK_UN); }

std::optional<FileId> IdOf(NativeFile file) {
  struct stat info;
  if (::fstat(file, &info) != 0) return std::nullopt;
  return FileId{info.st_dev, info.st_ino};
}

// stat follows symbolic links, so a link to the store gives the store's id.
std::optional<FileId> IdAt(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return FileId{info.st_dev, info.st_ino};
}

bool PathExists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

std::vector<std::string> DirectoryEntries(const std::string& dir) {
  std::vector<std::string> names;
  DIR* stream = ::opendir(dir.c_str());
  if (stream == nullptr) return names;
  // readdir gives null both at the end and on error, so an error ends the list early.
  while (const dirent* entry = ::readdir(stream)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(stream);
  return names;
}

std::filesystem::path FsPath(std::string_view utf8) { return std::filesystem::path(utf8); }

std::optional<std::string> EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

unsigned long CurrentProcessId() { return static_cast<unsigned long>(::getpid()); }

// Must come before any other call that may set errno, as MakeMissingDirectories does by saving it
// first.
std::string LastErrorText() { return std::strerror(errno); }

}  // namespace testengine
