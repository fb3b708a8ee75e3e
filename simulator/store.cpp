// Reading and writing a device's store, whether it is there, and the lock
// that keeps one change at a time to the device's folder.
#include "store.h"

#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "store_native.h"

namespace testengine {
namespace {

std::string LockPath(const DevicePaths& paths) {
  return paths.dir + kPathSeparator + "." + paths.name + ".lock";
}

// The device locks this process holds, by lock file, and how often each is
// taken. Taking one holds the mutex, so another thread waits as another
// process does.
struct HeldLock {
  UniqueFile file;
  int holders = 0;
};
std::recursive_mutex& DeviceLockMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}
std::map<std::string, HeldLock>& HeldLocks() {
  static std::map<std::string, HeldLock> held;
  return held;
}

bool WriteFully(const FileOps& ops, NativeFile file, std::string_view text) {
  while (!text.empty()) {
    const std::ptrdiff_t written = ops.write(file, text.data(), text.size());
    if (written <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Writes and syncs a new file at `temp`, then locks it. The lock must be on
// the file before it becomes the store: anyone who opens the store after the
// rename has to find it locked.
// Its identity is taken from the handle before the rename: Wine forgets the
// volume of a file renamed while open, and the name may by then be another
// file's.
NewStore StageTemp(const FileOps& ops, const std::string& temp, std::string_view text) {
  const NativeFile file = ops.create_temp(temp.c_str());
  if (file == NoFile()) return {};
  const bool synced = WriteFully(ops, file, text) && ops.sync(file);
  const bool closed = ops.close(file);
  if (synced && closed) {
    OpenedFile lock = OpenForLock(temp);
    if (lock.file && TryLock(lock.file.get()) == LockStatus::kLocked) {
      const std::optional<FileId> id = IdOf(lock.file.get());
      if (id) return {std::move(lock.file), id};
    }
  }
  RemoveFile(temp);
  return {};
}

bool ProbeGone(const std::string& probe) { return !PathExists(probe); }

// Someone else removed it: that says nothing of the file system.
std::string ProbeGoneFault(const DevicePaths& paths, const std::string& error) {
  return "cannot try out " + paths.dir + " (" + error +
         "): the file made to try it was removed meanwhile";
}

}  // namespace

DeviceLock::DeviceLock(const DevicePaths& paths) : path_(LockPath(paths)) {
  DeviceLockMutex().lock();
  HeldLock& held = HeldLocks()[path_];
  if (held.holders == 0) {
    UniqueFile file(CurrentFileOps().open_lock(path_.c_str()));
    if (!file || !WaitForLock(file.get())) {
      error_ = "cannot lock device " + paths.name + " (" + path_ + "): " + LastErrorText();
      no_folder_ = !file && !PathExists(paths.dir);
      HeldLocks().erase(path_);
      DeviceLockMutex().unlock();
      return;
    }
    held.file = std::move(file);
  }
  ++held.holders;
}

DeviceLock::~DeviceLock() {
  if (!held()) return;
  const auto it = HeldLocks().find(path_);
  if (--it->second.holders == 0) {
    Unlock(it->second.file.get());
    HeldLocks().erase(it);
  }
  DeviceLockMutex().unlock();
}

void RemoveLeftoverTemps(const DevicePaths& paths) {
  const std::string prefix = TempPrefix(paths);
  for (const std::string& name : DirectoryEntries(paths.dir)) {
    if (name.starts_with(prefix)) RemoveFile(paths.dir + kPathSeparator + name);
  }
}

Presence PresenceOf(const DevicePaths& paths) {
  Restore restore = RestoreSetAsideStore(paths);
  switch (restore.state) {
    case SetAside::kInUse:
      return {true, {}};
    case SetAside::kStuck:
      return {true, std::move(restore.error)};
    case SetAside::kNone:
    case SetAside::kRestored:
      break;
  }
  return {PathExists(paths.store), {}};
}

std::optional<std::string> StoreFolderFault(const DevicePaths& paths) {
  const FileOps& ops = CurrentFileOps();
  const std::string probe = paths.NewTempPath();
  const NativeFile created = ops.create_temp(probe.c_str());
  if (created == NoFile()) return "cannot create a file in " + paths.dir + ": " + LastErrorText();
  ops.close(created);
  std::optional<std::string> fault;
  if (auto error = SecondNameError(ops, paths, probe)) {
    fault = ProbeGone(probe) ? ProbeGoneFault(paths, *error)
                             : "cannot make a hard link in " + paths.dir + " (" + *error +
                                   "): a device's store is replaced through one, so this file "
                                   "system (vfat or exFAT, say) cannot hold devices";
  }
  if (!fault) {
    OpenedFile file = OpenForLock(probe);
    if (!file.file || TryLock(file.file.get()) != LockStatus::kLocked) {
      const std::string error = LastErrorText();
      fault = ProbeGone(probe) ? ProbeGoneFault(paths, error)
                               : "cannot lock a file in " + paths.dir + " (" + error +
                                     "): a device is locked while it is open, so this file "
                                     "system cannot hold devices";
    }
  }
  RemoveFile(probe);
  return fault;
}

NewStore WriteStore(const DevicePaths& paths, std::string_view text, StoreWrite mode,
                    const std::optional<FileId>& locked) {
  // A store that could not be read back would leave the device unusable.
  if (text.size() > kMaxFileBytes) return {};
  const FileOps& ops = CurrentFileOps();
  const std::string temp = paths.NewTempPath();
  NewStore new_store = StageTemp(ops, temp, text);
  if (!new_store) return {};
  return MoveIntoPlace(ops, paths, temp, std::move(new_store), mode, locked);
}

std::optional<std::string> MakeDirectories(const std::string& dir) {
  // Those that do not exist yet.
  std::vector<std::string> missing;
  for (std::string path = dir; !PathExists(path);) {
    missing.push_back(path);
    std::string parent = ParentOf(path);
    if (parent == path) break;
    path = std::move(parent);
  }
  if (auto error = MakeMissingDirectories(dir)) return "cannot create " + dir + ": " + *error;
  // Each new one's name lasts once its parent is synced.
  for (const std::string& made : missing) {
    const std::string parent = ParentOf(made);
    if (!CurrentFileOps().sync_dir(parent.c_str())) {
      return "cannot sync " + parent + ": " + LastErrorText();
    }
  }
  return std::nullopt;
}

bool RenameDurably(const std::string& from, const std::string& to) {
  const FileOps& ops = CurrentFileOps();
  const std::string from_dir = ParentOf(from);
  const std::string to_dir = ParentOf(to);
  return ops.rename(from.c_str(), to.c_str()) && ops.sync_dir(to_dir.c_str()) &&
         (from_dir == to_dir || ops.sync_dir(from_dir.c_str()));
}

bool RemoveDurably(const std::string& path) {
  return RemoveFile(path) && CurrentFileOps().sync_dir(ParentOf(path).c_str());
}

}  // namespace testengine
