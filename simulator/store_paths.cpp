// Device names, and the paths of a device's files.
#include "store.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "store_native.h"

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

}  // namespace

// A relative folder would name another device folder in every working
// directory, so it is ignored, as the XDG base directory rules say.
std::optional<std::string> AbsoluteFolder(const char* variable) {
  auto folder = EnvironmentValue(variable);
  if (folder && !FsPath(*folder).is_absolute()) return std::nullopt;
  return folder;
}

std::string TempPrefix(const DevicePaths& paths) { return "." + paths.name + ".psr.tmp."; }

bool IsValidDeviceName(std::string_view name) {
  return !name.empty() && name.size() <= kMaxDeviceNameLength &&
         std::all_of(name.begin(), name.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }) &&
         !IsReservedOnWindows(name);
}

std::optional<std::string> DeviceDirectory() {
  if (auto home = AbsoluteFolder("TESTENGINE_HOME")) return home;
  return DefaultDeviceDirectory();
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

}  // namespace testengine
