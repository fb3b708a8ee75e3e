// store.h on Windows: the store is replaced by two renames, the old store
// set aside for a moment in between.
#include <utility>

#include "store.h"
#include "store_native.h"

namespace testengine {
namespace {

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

}  // namespace

std::optional<std::string> DefaultDeviceDirectory() {
  if (auto local = EnvironmentValue("LOCALAPPDATA")) return *local + "\\testengine";
  return std::nullopt;
}

std::string ParentOf(const std::string& path) {
  const std::size_t last = path.find_last_of("\\/");
  if (last == std::string::npos) return ".";
  if (last == 2 && path[1] == ':') return path.substr(0, 3);  // a drive's root
  return path.substr(0, last == 0 ? 1 : last);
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

// Merges rename the store aside and back; they never give it a second name.
std::optional<std::string> SecondNameError(const FileOps&, const DevicePaths&, const std::string&) {
  return std::nullopt;
}

Restore RestoreSetAsideStore(const DevicePaths& paths) {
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
}

FileText ReadStore(const DevicePaths& paths) {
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
}

}  // namespace testengine
