#include "device.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace testengine {
namespace {

// Enough for a few merges racing with us; a store that keeps changing under
// us is as good as busy.
constexpr int kLockAttempts = 3;

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

struct Locked {
  UniqueFd fd;
  std::string error;
};

// A merge replaces the store by renaming a new, already locked file over it.
// If that happens between our open and our flock, we hold a lock on a file
// that is no longer the store, and must try again with the new one.
Locked LockStore(const DevicePaths& paths) {
  const std::string device = "device " + paths.name;
  for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
    UniqueFd fd(::open(paths.store.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd && errno == ENOENT) return {{}, device + " is not plugged in"};
    if (!fd) return {{}, "cannot open the store of " + device + ": " + std::strerror(errno)};
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
      if (errno == EWOULDBLOCK) return {{}, device + " is in use"};
      return {{}, "cannot lock the store of " + device + ": " + std::strerror(errno)};
    }
    struct stat locked, named;
    if (::fstat(fd.get(), &locked) != 0) break;
    if (::stat(paths.store.c_str(), &named) != 0) {
      if (errno == ENOENT) return {{}, device + " is not plugged in"};
      break;
    }
    if (SameFile(locked, named)) return {std::move(fd), {}};
  }
  return {{}, "cannot lock the store of " + device};
}

}  // namespace

Device::OpenResult Device::Open(const DevicePaths& paths) {
  Locked locked = LockStore(paths);
  if (!locked.fd) return {nullptr, std::move(locked.error)};
  RemoveLeftoverTemps(paths);

  FileText store = ReadOpenFile(locked.fd.get(), kMaxFileBytes);
  if (!store.ok()) return {nullptr, "the store of device " + paths.name + ": " + store.error};
  ParseResult parsed = ParsePsr(store.text);
  if (parsed.error) {
    return {nullptr,
            "the store of device " + paths.name + " is malformed: " + FormatError(*parsed.error)};
  }
  return {std::unique_ptr<Device>(new Device(paths, std::move(locked.fd), std::move(parsed.keys))),
          {}};
}

Device::Device(DevicePaths paths, UniqueFd lock, PsrKeys keys)
    : paths_(std::move(paths)), lock_(std::move(lock)), keys_(std::move(keys)) {
  NoteLockedFile();
}

void Device::NoteLockedFile() {
  struct stat info;
  if (::fstat(lock_.get(), &info) != 0) return;
  locked_device_ = info.st_dev;
  locked_inode_ = info.st_ino;
}

bool Device::IsPlugged() const {
  struct stat named;
  return ::stat(paths_.store.c_str(), &named) == 0 && named.st_dev == locked_device_ &&
         named.st_ino == locked_inode_;
}

bool Device::Replace(PsrKeys keys) {
  if (!IsPlugged()) return false;
  UniqueFd new_store = WriteStore(paths_, WritePsr(keys), StoreWrite::kReplace);
  if (!new_store) return false;
  // The new store is already locked; the old file's lock goes with it.
  lock_ = std::move(new_store);
  NoteLockedFile();
  keys_ = std::move(keys);
  return true;
}

}  // namespace testengine
