#include "store.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace testengine {
namespace {

constexpr std::size_t kMaxDeviceNameLength = 32;

// Refused on every platform, so that a device's name means the same
// everywhere. Names are lower case by then.
bool IsReservedOnWindows(std::string_view name) {
  if (name == "con" || name == "nul" || name == "aux" || name == "prn") return true;
  return name.size() == 4 && (name.starts_with("com") || name.starts_with("lpt")) &&
         name[3] >= '1' && name[3] <= '9';
}

// A relative folder would name another device folder in every working
// directory, so it is ignored, as the XDG base directory rules say.
std::optional<std::string> AbsoluteFolder(const char* variable) {
  auto folder = EnvironmentValue(variable);
  if (folder && !FsPath(*folder).is_absolute()) return std::nullopt;
  return folder;
}

std::string TempPrefix(const DevicePaths& paths) { return "." + paths.name + ".psr.tmp."; }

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

#ifdef _WIN32
constexpr std::string_view kSeparators = "\\/";
#else
constexpr std::string_view kSeparators = "/";
#endif

// The directory that holds `path`'s last part.
std::string ParentOf(const std::string& path) {
  const std::size_t last = path.find_last_of(kSeparators);
  if (last == std::string::npos) return ".";
#ifdef _WIN32
  if (last == 2 && path[1] == ':') return path.substr(0, 3);  // a drive's root
#endif
  return path.substr(0, last == 0 ? 1 : last);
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

#ifdef _WIN32

// Its name starts like a temporary file's, so an open that finds the store in
// place removes it with them.
std::string SetAsidePath(const DevicePaths& paths) {
  return paths.dir + kPathSeparator + TempPrefix(paths) + "old";
}

NewStore Abandon(const std::string& temp, NewStore new_store) {
  new_store = NewStore();
  RemoveFile(temp);
  return {};
}

// Windows (and Wine) will not rename a file over one that someone has open,
// and the store is open: its holder keeps it locked. An open file may itself
// be renamed, though, so the old store moves aside first, still locked, and
// comes back if the new one cannot take its name or that cannot be made to
// last. Should we die in between, the next open puts it back
// (RestoreSetAsideStore).
NewStore MoveIntoPlace(const FileOps& ops, const DevicePaths& paths, const std::string& temp,
                       NewStore new_store, StoreWrite mode, const std::optional<FileId>& locked) {
  const std::string aside = SetAsidePath(paths);
  const bool replace = mode == StoreWrite::kReplace;
  if (replace) {
    if (!ops.rename(paths.store.c_str(), aside.c_str())) return Abandon(temp, std::move(new_store));
    // The device was plugged in again since the caller locked it: that store
    // is not ours to replace.
    if (!locked || IdAt(aside) != locked) {
      ops.rename(aside.c_str(), paths.store.c_str());
      return Abandon(temp, std::move(new_store));
    }
  }
  if (!ops.rename(temp.c_str(), paths.store.c_str())) {
    Abandon(temp, std::move(new_store));
    if (replace) ops.rename(aside.c_str(), paths.store.c_str());
    return {};
  }
  if (!ops.sync_dir(paths.dir.c_str())) {
    // Closed, so that the old store can take its name back. If it cannot, it
    // stays aside, locked by its holder, and comes back once that lets go.
    new_store = NewStore();
    if (!replace || !ops.rename(aside.c_str(), paths.store.c_str())) RemoveFile(paths.store);
    return {};
  }
  if (replace) {
    // It stays while anyone has it open (its holder does, and a rival may be
    // looking), so it moves off the name the next merge needs before it goes.
    const std::string gone = paths.NewTempPath();
    RemoveFile(ops.rename(aside.c_str(), gone.c_str()) ? gone : aside);
  }
  return new_store;
}

#else

// The directory fsync failed after the rename, so the caller will report
// failure: put back what was there, so that the device holds what we report.
NewStore UndoRename(const FileOps& ops, const DevicePaths& paths, const std::string& backup,
                    NewStore new_store) {
  if (backup.empty()) {
    RemoveFile(paths.store);
    return {};
  }
  if (ops.rename(backup.c_str(), paths.store.c_str())) return {};
  // Nothing to go back to: the new store stands, so report it as written.
  RemoveFile(backup);
  return new_store;
}

// The rename replaces the store in one step; the directory fsync makes it
// last.
NewStore MoveIntoPlace(const FileOps& ops, const DevicePaths& paths, const std::string& temp,
                       NewStore new_store, StoreWrite mode, const std::optional<FileId>& locked) {
  // A second name for the old store, so a failed directory fsync can be
  // undone, and so we know which file the rename will replace.
  std::string backup;
  if (mode == StoreWrite::kReplace) {
    backup = paths.NewTempPath();
    if (!ops.link(paths.store.c_str(), backup.c_str())) {
      RemoveFile(temp);
      return {};
    }
    // The device was plugged in again since the caller locked it: that store
    // is not ours to replace.
    if (!locked || IdAt(backup) != locked) {
      RemoveFile(backup);
      RemoveFile(temp);
      return {};
    }
  }
  if (!ops.rename(temp.c_str(), paths.store.c_str())) {
    RemoveFile(temp);
    if (!backup.empty()) RemoveFile(backup);
    return {};
  }
  if (!ops.sync_dir(paths.dir.c_str())) {
    return UndoRename(ops, paths, backup, std::move(new_store));
  }
  if (!backup.empty()) RemoveFile(backup);
  return new_store;
}

#endif

}  // namespace

bool IsValidDeviceName(std::string_view name) {
  return !name.empty() && name.size() <= kMaxDeviceNameLength &&
         std::all_of(name.begin(), name.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }) &&
         !IsReservedOnWindows(name);
}

std::optional<std::string> DeviceDirectory() {
  if (auto home = AbsoluteFolder("TESTENGINE_HOME")) return home;
#ifdef _WIN32
  if (auto local = EnvironmentValue("LOCALAPPDATA")) return *local + "\\testengine";
#else
  if (auto state = AbsoluteFolder("XDG_STATE_HOME")) return *state + "/testengine";
  if (auto home = EnvironmentValue("HOME")) return *home + "/.local/state/testengine";
#endif
  return std::nullopt;
}

std::optional<DevicePaths> DevicePaths::For(std::string_view name) {
  if (!IsValidDeviceName(name)) return std::nullopt;
  auto dir = DeviceDirectory();
  if (!dir) return std::nullopt;
  std::string store = *dir + kPathSeparator + std::string(name) + ".psr";
  return DevicePaths{std::move(*dir), std::string(name), std::move(store)};
}

std::string DevicePaths::NewTempPath() const {
  static std::atomic<unsigned long> counter{0};
  return dir + kPathSeparator + TempPrefix(*this) + std::to_string(CurrentProcessId()) + "." +
         std::to_string(++counter);
}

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

Restore RestoreSetAsideStore([[maybe_unused]] const DevicePaths& paths) {
#ifdef _WIN32
  const std::string aside_path = SetAsidePath(paths);
  const std::string stuck = "the store of device " + paths.name + " was set aside as " +
                            aside_path + " by a merge that did not finish, and cannot be put back: ";
  if (!PathExists(aside_path)) return {};
  // A merge sets the store aside only while it holds the device's lock.
  const DeviceLock lock(paths);
  if (!lock.held()) return {SetAside::kStuck, stuck + lock.error()};
  OpenedFile aside = OpenExisting(aside_path);
  if (aside.status == OpenStatus::kMissing) return {};
  if (!aside.file) return {SetAside::kStuck, stuck + LastErrorText()};
  // Its holder could not put it back after a failed merge, and still has it.
  if (TryLock(aside.file.get()) != LockStatus::kLocked) return {SetAside::kInUse, {}};
  // Not over a store that has come back since: the one aside is then the
  // older, left for the next open to remove.
  const bool moved = RenameToFreeName(aside_path, paths.store) &&
                     CurrentFileOps().sync_dir(paths.dir.c_str());
  const std::string error = LastErrorText();
  Unlock(aside.file.get());
  if (moved || PathExists(paths.store)) return {SetAside::kRestored, {}};
  return {SetAside::kStuck, stuck + error};
#else
  return {};
#endif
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

FileText ReadStore(const DevicePaths& paths) {
#ifdef _WIN32
  // Between a merge's two moves the store is the file set aside. A look that
  // finds neither came between them, and too late for the file set aside:
  // the store has its name back by then.
  constexpr int kLooks = 3;
  for (int look = 0; look < kLooks; ++look) {
    for (const std::string& path : {paths.store, SetAsidePath(paths)}) {
      OpenedFile file = OpenExisting(path);
      if (file.status == OpenStatus::kMissing) continue;
      if (!file.file) return {{}, "cannot open: " + LastErrorText()};
      return ReadOpenFile(file.file.get(), kMaxFileBytes, ChangeCheck::kContents);
    }
  }
  return {{}, "cannot open: " + LastErrorText()};
#else
  // A merge links the old store to a second name, and unlinks both in turn.
  return ReadRegularFile(paths.store, kMaxFileBytes, ChangeCheck::kContents);
#endif
}

namespace {

bool ProbeGone(const std::string& probe) { return !PathExists(probe); }

// Someone else removed it: that says nothing of the file system.
std::string ProbeGoneFault(const DevicePaths& paths, const std::string& error) {
  return "cannot try out " + paths.dir + " (" + error +
         "): the file made to try it was removed meanwhile";
}

}  // namespace

std::optional<std::string> StoreFolderFault(const DevicePaths& paths) {
  const FileOps& ops = CurrentFileOps();
  const std::string probe = paths.NewTempPath();
  const NativeFile created = ops.create_temp(probe.c_str());
  if (created == NoFile()) return "cannot create a file in " + paths.dir + ": " + LastErrorText();
  ops.close(created);
  std::optional<std::string> fault;
#ifndef _WIN32
  const std::string link = paths.NewTempPath();
  if (ops.link(probe.c_str(), link.c_str())) {
    RemoveFile(link);
  } else {
    const std::string error = LastErrorText();
    fault = ProbeGone(probe) ? ProbeGoneFault(paths, error)
                             : "cannot make a hard link in " + paths.dir + " (" + error +
                                   "): a device's store is replaced through one, so this file "
                                   "system (vfat or exFAT, say) cannot hold devices";
  }
#endif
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
