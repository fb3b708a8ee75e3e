// store.h on POSIX systems: the store is replaced by one rename, over a
// second name of the old store.
#include <utility>

#include "store.h"
#include "store_native.h"

namespace testengine {
namespace {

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

}  // namespace

std::optional<std::string> DefaultDeviceDirectory() {
  if (auto state = AbsoluteFolder("XDG_STATE_HOME")) return *state + "/testengine";
  if (auto home = EnvironmentValue("HOME")) return *home + "/.local/state/testengine";
  return std::nullopt;
}

std::string ParentOf(const std::string& path) {
  const std::size_t last = path.rfind(kPathSeparator);
  if (last == std::string::npos) return ".";
  return path.substr(0, last == 0 ? 1 : last);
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

std::optional<std::string> SecondNameError(const FileOps& ops, const DevicePaths& paths,
                                           const std::string& probe) {
  const std::string link = paths.NewTempPath();
  if (!ops.link(probe.c_str(), link.c_str())) return LastErrorText();
  RemoveFile(link);
  return std::nullopt;
}

// A merge never sets the store aside here: the rename replaces it in one
// step.
Restore RestoreSetAsideStore(const DevicePaths&) { return {}; }

FileText ReadStore(const DevicePaths& paths) {
  // A merge links the old store to a second name, and unlinks both in turn.
  return ReadRegularFile(paths.store, kMaxFileBytes, ChangeCheck::kContents);
}

}  // namespace testengine
