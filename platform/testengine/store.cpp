#include "store.h"

#include <algorithm>
#include <atomic>
#include <utility>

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
UniqueFile StageTemp(const FileOps& ops, const std::string& temp, std::string_view text) {
  const NativeFile file = ops.create_temp(temp.c_str());
  if (file == NoFile()) return {};
  const bool synced = WriteFully(ops, file, text) && ops.sync(file);
  const bool closed = ops.close(file);
  if (synced && closed) {
    OpenedFile lock = OpenExisting(temp);
    if (lock.file && TryLock(lock.file.get()) == LockStatus::kLocked) return std::move(lock.file);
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

// Windows (and Wine) will not rename a file over one that someone has open,
// and the store is open: its holder keeps it locked. An open file may itself
// be renamed, though, so the old store moves aside first, still locked, and
// comes back if the new one cannot take its name. Should we die in between,
// the next open puts it back (RestoreSetAsideStore).
// The write-through moves are the durability step; there is no directory to
// sync, and so nothing after the last move that could fail and need undoing.
UniqueFile MoveIntoPlace(const FileOps& ops, const DevicePaths& paths, const std::string& temp,
                         UniqueFile new_store, StoreWrite mode) {
  const std::string aside = SetAsidePath(paths);
  const bool replace = mode == StoreWrite::kReplace;
  if (replace && !ops.rename(paths.store.c_str(), aside.c_str())) {
    new_store = UniqueFile();
    RemoveFile(temp);
    return {};
  }
  if (!ops.rename(temp.c_str(), paths.store.c_str())) {
    new_store = UniqueFile();
    RemoveFile(temp);
    if (replace) ops.rename(aside.c_str(), paths.store.c_str());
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
UniqueFile UndoRename(const FileOps& ops, const DevicePaths& paths, const std::string& backup,
                      UniqueFile new_store) {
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
UniqueFile MoveIntoPlace(const FileOps& ops, const DevicePaths& paths, const std::string& temp,
                         UniqueFile new_store, StoreWrite mode) {
  // A second name for the old store, so a failed directory fsync can be undone.
  std::string backup;
  if (mode == StoreWrite::kReplace) {
    backup = paths.NewTempPath();
    if (!ops.link(paths.store.c_str(), backup.c_str())) {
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

void RemoveLeftoverTemps(const DevicePaths& paths) {
  const std::string prefix = TempPrefix(paths);
  for (const std::string& name : DirectoryEntries(paths.dir)) {
    if (name.starts_with(prefix)) RemoveFile(paths.dir + kPathSeparator + name);
  }
}

SetAside RestoreSetAsideStore([[maybe_unused]] const DevicePaths& paths) {
#ifdef _WIN32
  OpenedFile aside = OpenExisting(SetAsidePath(paths));
  if (!aside.file) return SetAside::kNone;
  // The merge that set it aside still holds it.
  if (TryLock(aside.file.get()) != LockStatus::kLocked) return SetAside::kInUse;
  // Not over a store that has come back since.
  RenameToFreeName(SetAsidePath(paths), paths.store);
  Unlock(aside.file.get());
  return SetAside::kRestored;
#else
  return SetAside::kNone;
#endif
}

bool IsPluggedIn(const DevicePaths& paths) {
  return RestoreSetAsideStore(paths) == SetAside::kInUse || PathExists(paths.store);
}

UniqueFile WriteStore(const DevicePaths& paths, std::string_view text, StoreWrite mode) {
  // A store that could not be read back would leave the device unusable.
  if (text.size() > kMaxFileBytes) return {};
  const FileOps& ops = CurrentFileOps();
  const std::string temp = paths.NewTempPath();
  UniqueFile new_store = StageTemp(ops, temp, text);
  if (!new_store) return {};
  return MoveIntoPlace(ops, paths, temp, std::move(new_store), mode);
}

}  // namespace testengine
