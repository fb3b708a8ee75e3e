#include "store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace testengine {
namespace {

constexpr std::size_t kMaxDeviceNameLength = 32;

std::optional<std::string> NonEmptyEnv(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

std::string TempPrefix(const DevicePaths& paths) { return "." + paths.name + ".psr.tmp."; }

bool WriteFully(const FileOps& ops, int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ops.write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Writes and syncs a new file at `temp`, then locks it. The lock must be on
// the file before it becomes the store: anyone who opens the store after the
// rename has to find it locked.
UniqueFd StageTemp(const FileOps& ops, const std::string& temp, std::string_view text) {
  const int fd = ops.create_temp(temp.c_str());
  if (fd < 0) return {};
  const bool synced = WriteFully(ops, fd, text) && ops.fsync(fd) == 0;
  const bool closed = ops.close(fd) == 0;
  if (synced && closed) {
    UniqueFd lock(::open(temp.c_str(), O_RDONLY | O_CLOEXEC));
    if (lock && ::flock(lock.get(), LOCK_EX | LOCK_NB) == 0) return lock;
  }
  ::unlink(temp.c_str());
  return {};
}

// The directory fsync failed after the rename, so the caller will report
// failure: put back what was there, so that the device holds what we report.
UniqueFd UndoRename(const FileOps& ops, const DevicePaths& paths, const std::string& backup,
                    UniqueFd new_store) {
  if (backup.empty()) {
    ::unlink(paths.store.c_str());
    return {};
  }
  if (ops.rename(backup.c_str(), paths.store.c_str()) == 0) return {};
  // Nothing to go back to: the new store stands, so report it as written.
  ::unlink(backup.c_str());
  return new_store;
}

}  // namespace

bool IsValidDeviceName(std::string_view name) {
  return !name.empty() && name.size() <= kMaxDeviceNameLength &&
         std::all_of(name.begin(), name.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); });
}

std::optional<std::string> DeviceDirectory() {
  if (auto home = NonEmptyEnv("TESTENGINE_HOME")) return home;
  if (auto state = NonEmptyEnv("XDG_STATE_HOME")) return *state + "/testengine";
  if (auto home = NonEmptyEnv("HOME")) return *home + "/.local/state/testengine";
  return std::nullopt;
}

std::optional<DevicePaths> DevicePaths::For(std::string_view name) {
  if (!IsValidDeviceName(name)) return std::nullopt;
  auto dir = DeviceDirectory();
  if (!dir) return std::nullopt;
  std::string store = *dir + "/" + std::string(name) + ".psr";
  return DevicePaths{std::move(*dir), std::string(name), std::move(store)};
}

std::string DevicePaths::NewTempPath() const {
  static std::atomic<unsigned long> counter{0};
  return dir + "/" + TempPrefix(*this) + std::to_string(::getpid()) + "." +
         std::to_string(++counter);
}

void RemoveLeftoverTemps(const DevicePaths& paths) {
  DIR* dir = ::opendir(paths.dir.c_str());
  if (dir == nullptr) return;
  const std::string prefix = TempPrefix(paths);
  while (const dirent* entry = ::readdir(dir)) {
    if (std::string_view(entry->d_name).starts_with(prefix)) {
      ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
  }
  ::closedir(dir);
}

UniqueFd WriteStore(const DevicePaths& paths, std::string_view text, StoreWrite mode) {
  // A store that could not be read back would leave the device unusable.
  if (text.size() > kMaxFileBytes) return {};
  const FileOps& ops = CurrentFileOps();
  const std::string temp = paths.NewTempPath();
  UniqueFd new_store = StageTemp(ops, temp, text);
  if (!new_store) return {};

  // A second name for the old store, so a failed directory fsync can be undone.
  std::string backup;
  if (mode == StoreWrite::kReplace) {
    backup = paths.NewTempPath();
    if (ops.link(paths.store.c_str(), backup.c_str()) != 0) {
      ::unlink(temp.c_str());
      return {};
    }
  }
  if (ops.rename(temp.c_str(), paths.store.c_str()) != 0) {
    ::unlink(temp.c_str());
    if (!backup.empty()) ::unlink(backup.c_str());
    return {};
  }
  if (ops.sync_dir(paths.dir.c_str()) != 0) {
    return UndoRename(ops, paths, backup, std::move(new_store));
  }
  if (!backup.empty()) ::unlink(backup.c_str());
  return new_store;
}

}  // namespace testengine
