#include "device.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace testengine {
namespace {

// An open or a merge of a large store passes through megabytes of buffers,
// freed before the next call. glibc gives blocks that large back to the
// kernel as soon as they are freed, and memory fresh from the kernel costs a
// page fault per page when first touched: far more than the work done in it.
// Raised thresholds keep freed memory in the heap for the next call.
void KeepLargeBlocksForReuse() {
#ifdef __GLIBC__
  static const bool kept = mallopt(M_MMAP_THRESHOLD, static_cast<int>(2 * kMaxFileBytes)) != 0 &&
                           mallopt(M_TRIM_THRESHOLD, static_cast<int>(4 * kMaxFileBytes)) != 0;
  (void)kept;
#endif
}

// Enough for a few merges racing with us; a store that keeps changing under
// us is as good as busy.
constexpr int kLockAttempts = 3;

struct Locked {
  UniqueFile file;
  std::optional<FileId> id;
  std::string error;
  bool in_use = false;
};

// A merge replaces the store by renaming a new, already locked file over it.
// If that happens between our open and our lock, we hold a lock on a file
// that is no longer the store, and must try again with the new one.
Locked LockStore(const DevicePaths& paths) {
  const std::string device = "device " + paths.name;
  for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
    OpenedFile store = OpenForLock(paths.store);
    if (store.status == OpenStatus::kMissing) {
      Restore restore = RestoreSetAsideStore(paths);
      switch (restore.state) {
        case SetAside::kRestored:
          continue;
        case SetAside::kInUse:
          return {{}, {}, device + " is in use", true};
        case SetAside::kStuck:
          return {{}, {}, std::move(restore.error)};
        case SetAside::kNone:
          return {{}, {}, device + " is not plugged in"};
      }
    }
    if (!store.file) {
      return {{}, {}, "cannot open the store of " + device + ": " + LastErrorText()};
    }
    switch (TryLock(store.file.get())) {
      case LockStatus::kLocked:
        break;
      case LockStatus::kBusy:
        return {{}, {}, device + " is in use", true};
      case LockStatus::kFailed:
        return {{}, {}, "cannot lock the store of " + device + ": " + LastErrorText()};
    }
    const std::optional<FileId> locked = IdOf(store.file.get());
    if (!locked) break;
    if (IdAt(paths.store) == locked) return {std::move(store.file), locked, {}};
    Unlock(store.file.get());
  }
  return {{}, {}, "cannot lock the store of " + device};
}

// The store locked, and what a crashed writer left beside it cleared, while
// no one else changes the folder.
Locked LockStoreAndClear(const DevicePaths& paths) {
  const DeviceLock lock(paths);
  if (lock.no_folder()) return {{}, {}, "device " + paths.name + " is not plugged in"};
  if (!lock.held()) return {{}, {}, lock.error()};
  Locked locked = LockStore(paths);
  if (locked.file) RemoveLeftoverTemps(paths);
  return locked;
}

}  // namespace

Device::OpenResult Device::Open(const DevicePaths& paths) {
  KeepLargeBlocksForReuse();
  Locked locked = LockStoreAndClear(paths);
  if (!locked.file) return {nullptr, std::move(locked.error), locked.in_use};

  FileText store = ReadOpenFile(locked.file.get(), kMaxFileBytes);
  if (!store.ok()) return {nullptr, "the store of device " + paths.name + ": " + store.error};
  ParseResult parsed = ParsePsr(store.text);
  if (parsed.error) {
    return {nullptr,
            "the store of device " + paths.name + " is malformed: " + FormatError(*parsed.error)};
  }
  return {std::unique_ptr<Device>(
              new Device(paths, std::move(locked.file), *locked.id, std::move(parsed.keys))),
          {}};
}

Device::Device(DevicePaths paths, UniqueFile lock, FileId locked_id, PsrKeys keys)
    : paths_(std::move(paths)),
      lock_(std::move(lock)),
      locked_id_(locked_id),
      keys_(std::move(keys)) {}

Device::~Device() { Unlock(lock_.get()); }

bool Device::IsPlugged() const { return locked_id_ && IdAt(paths_.store) == locked_id_; }

bool Device::MergeFile(const std::string& path) {
  const FileText file = ReadRegularFile(path, kMaxFileBytes);
  if (!file.ok()) return false;
  ParseResult parsed = ParsePsr(file.text);
  if (parsed.error) return false;
  return Replace(MergeKeys(keys_, std::move(parsed.keys)));
}

// Under the device's lock, an unplug waits for the write to end: then the
// store it moves aside is the new one.
bool Device::Replace(PsrKeys keys) {
  const DeviceLock lock(paths_);
  if (!lock.held() || !IsPlugged()) return false;
  NewStore new_store = WriteStore(paths_, WritePsr(keys), StoreWrite::kReplace, locked_id_);
  if (!new_store) return false;
  // The new store is already locked; the old file's lock goes with it.
  Unlock(lock_.get());
  lock_ = std::move(new_store.file);
  locked_id_ = new_store.id;
  keys_ = std::move(keys);
  return true;
}

}  // namespace testengine
