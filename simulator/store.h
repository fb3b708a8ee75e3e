// Where a device's store lives, and how it is replaced without ever leaving a
// half-written store behind.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "file_io.h"

namespace testengine {

// 1 to 32 characters from [a-z0-9], and none of the names Windows keeps for
// its devices (con, nul, aux, prn, com1 to com9, lpt1 to lpt9): there
// <dir>\com1.psr names a serial port, not a file.
bool IsValidDeviceName(std::string_view name);

// $TESTENGINE_HOME, else $XDG_STATE_HOME/testengine, else
// ~/.local/state/testengine; on Windows %TESTENGINE_HOME%, else
// %LOCALAPPDATA%\testengine. A relative TESTENGINE_HOME or XDG_STATE_HOME
// counts as unset. Nothing when none of them is set.
std::optional<std::string> DeviceDirectory();

// A device is plugged in while `store` exists.
struct DevicePaths {
  std::string dir;
  std::string name;
  std::string store;  // <dir>/<name>.psr

  // Nothing when the name is invalid or there is no device directory.
  static std::optional<DevicePaths> For(std::string_view name);

  // A fresh name in `dir` for a file on its way to becoming the store.
  std::string NewTempPath() const;
};

// Keeps every other change away from one device's folder while it is held:
// plug, unplug, set, remove, a merge, and an open that clears what a crash
// left. It is the lock of a file beside the store (.NAME.lock), waited for
// as long as another process holds it; taken again within the process that
// holds it, it only counts. Distinct from the store's own lock, which an open
// handle holds for as long as it is open, and which is only ever tried:
// whoever waits for this one holds no lock of the other kind that it could
// be waiting for, so neither order can deadlock. The file stays: removing
// it could let a process waiting on it in while another locks its
// successor.
class DeviceLock {
 public:
  explicit DeviceLock(const DevicePaths& paths);
  ~DeviceLock();
  DeviceLock(const DeviceLock&) = delete;
  DeviceLock& operator=(const DeviceLock&) = delete;

  bool held() const { return error_.empty(); }
  // The device folder does not exist, so no device is plugged in there.
  bool no_folder() const { return no_folder_; }
  // Why it is not held.
  const std::string& error() const { return error_; }

 private:
  std::string path_;
  bool no_folder_ = false;
  std::string error_;
};

// Temporary files a crashed writer left behind. Call only with the device's
// lock held, and while no one can be writing the store: with its lock held,
// or while it is unplugged.
void RemoveLeftoverTemps(const DevicePaths& paths);

// On Windows a merge moves the old store aside for a moment (see WriteStore);
// elsewhere there is never one.
enum class SetAside {
  kNone,      // no store is set aside
  kInUse,     // a merge is under way
  kRestored,  // a merge died there, and the old store is back in its place
  kStuck,     // a merge died there, and the old store cannot be put back now
};
struct Restore {
  SetAside state = SetAside::kNone;
  std::string error;  // why it is stuck
};
// Never removes the store set aside unless the store is in place. Takes the
// device's lock when there is one to put back.
Restore RestoreSetAsideStore(const DevicePaths& paths);

struct Presence {
  bool plugged = false;
  // Why a store a dead merge left aside cannot be put back. The device is
  // then plugged in, and unusable until it can be.
  std::string stuck;
};
// Whether the store exists, or a merge has set it aside for a moment. Puts
// back a store a dead merge left aside.
Presence PresenceOf(const DevicePaths& paths);

// The store's text, read without its lock: readers may look at a store that
// is being replaced, and see the old one or the new one whole.
FileText ReadStore(const DevicePaths& paths);

// Why `paths.dir` cannot hold a store that merges can replace; nothing when
// it can. Replacing the store needs hard links and locks. Its probes are this
// process's own, and gone when it returns.
std::optional<std::string> StoreFolderFault(const DevicePaths& paths);

enum class StoreWrite {
  kReplace,  // the store exists and the caller holds its lock
  kCreate,   // there is no store yet
};

// A store just written: opened and locked.
struct NewStore {
  UniqueFile file;
  std::optional<FileId> id;  // as its handle told before it took the store's name
  explicit operator bool() const { return static_cast<bool>(file); }
};

// Writes `text` as the store through a temporary file: written, synced and
// renamed into place, durably. Call with the device's lock held. Returns the
// new store; on any failure an empty one, with the previous store (or its
// absence) left as it was and no temporary file behind. To replace, `locked`
// is the store the caller holds locked: once the store path names another
// file (the device was unplugged and plugged in again), the write fails.
NewStore WriteStore(const DevicePaths& paths, std::string_view text, StoreWrite mode,
                      const std::optional<FileId>& locked = std::nullopt);

// The steps of plugging in and out, each on the disk before it returns.
// Makes `dir` and the parents it lacks; why not, in words, or nothing.
std::optional<std::string> MakeDirectories(const std::string& dir);
// Renames `from` over `to`.
bool RenameDurably(const std::string& from, const std::string& to);
bool RemoveDurably(const std::string& path);

}  // namespace testengine
