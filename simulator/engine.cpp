// The C interface over Device: a process-wide table of open handles.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>

#include "ansi.h"
#include "device.h"
#include "testengine.h"

namespace {

using testengine::Device;

constexpr int32_t kUsbTransport = 2;
constexpr int32_t kPersistentStore = 1;
constexpr std::string_view kDevicePrefix = "\\\\.\\";
// Forbidden in Windows file names: a path the code page turned one of them
// into must never name some other file.
constexpr std::u16string_view kForbiddenPathChars = u"?*\"<>|";

enum ReadResult : int32_t { kReadFailed = 0, kRead = 1, kKeyAbsent = 2, kValueTooLong = 3 };

class HandleTable {
 public:
  std::mutex& mutex() { return mutex_; }

  // 0 once handles run out, since they are never reused.
  int32_t Add(std::unique_ptr<Device> device) {
    if (last_handle_ == INT32_MAX) return 0;
    devices_.emplace(++last_handle_, std::move(device));
    return last_handle_;
  }

  Device* Find(int32_t handle) {
    auto it = devices_.find(handle);
    return it == devices_.end() ? nullptr : it->second.get();
  }

  void Remove(int32_t handle) { devices_.erase(handle); }

 private:
  std::mutex mutex_;
  std::map<int32_t, std::unique_ptr<Device>> devices_;
  int32_t last_handle_ = 0;
};

HandleTable& Handles() {
  static HandleTable table;
  return table;
}

// An exception must not cross the C boundary; it counts as a failure.
template <typename Body>
int32_t Guarded(Body body) {
  try {
    std::lock_guard lock(Handles().mutex());
    return body(Handles());
  } catch (...) {
    return 0;
  }
}

Device* PluggedDevice(HandleTable& handles, int32_t handle) {
  Device* device = handles.Find(handle);
  return device != nullptr && device->IsPlugged() ? device : nullptr;
}

bool MergeFile(Device& device, const char* narrow_path) {
  const std::size_t length = ::strnlen(narrow_path, testengine::kMaxPathBytes + 1);
  if (length > testengine::kMaxPathBytes) return false;
  const std::string_view narrow(narrow_path, length);
  // Looked for in the wide text: in a double-byte code page 0x7C can be the
  // trail byte of a character, and is '|' only on its own.
  const UnicodeString wide = ansi::ToUnicode(narrow);
  if (wide.find_first_of(kForbiddenPathChars) != UnicodeString::npos) return false;
  // Bytes that do not come back the same from the wide text may name another
  // file than the one the wide text names: a byte the code page does not
  // define reads as U+FFFD, and some characters have a second sequence.
  if (ansi::ToAnsi(wide) != narrow) return false;
  return device.MergeFile(ansi::ToUtf8(wide));
}

}  // namespace

extern "C" {

int32_t TESTENGINE_CALL engine_open(int32_t transport, const char* device_path, int32_t /*port*/,
                                    int32_t /*open_time_limit_ms*/, int32_t /*response_time_limit_ms*/) {
  return Guarded([&](HandleTable& handles) -> int32_t {
    if (transport != kUsbTransport || device_path == nullptr) return 0;
    const std::string_view path(device_path);
    if (!path.starts_with(kDevicePrefix)) return 0;
    auto paths = testengine::DevicePaths::For(path.substr(kDevicePrefix.size()));
    if (!paths) return 0;
    Device::OpenResult opened = Device::Open(*paths);
    if (!opened.device) return 0;
    return handles.Add(std::move(opened.device));
  });
}

int32_t TESTENGINE_CALL engine_close(int32_t handle) {
  Guarded([&](HandleTable& handles) -> int32_t {
    handles.Remove(handle);
    return 1;
  });
  return 1;
}

int32_t TESTENGINE_CALL engine_merge_file(int32_t handle, char* path) {
  return Guarded([&](HandleTable& handles) -> int32_t {
    if (path == nullptr) return 0;
    Device* device = PluggedDevice(handles, handle);
    return device != nullptr && MergeFile(*device, path) ? 1 : 0;
  });
}

int32_t TESTENGINE_CALL engine_read_key(int32_t handle, int32_t key, int32_t store,
                                        int32_t capacity, uint16_t* words, uint16_t* count) {
  return Guarded([&](HandleTable& handles) -> int32_t {
    if (words == nullptr || count == nullptr || store != kPersistentStore || capacity < 0) {
      return kReadFailed;
    }
    Device* device = PluggedDevice(handles, handle);
    if (device == nullptr) return kReadFailed;
    if (key < 0 || key > UINT16_MAX) return kKeyAbsent;
    const auto value = device->keys().Find(static_cast<uint16_t>(key));
    if (!value) return kKeyAbsent;
    if (value->size() > static_cast<std::size_t>(capacity)) return kValueTooLong;
    std::copy(value->begin(), value->end(), words);
    *count = static_cast<uint16_t>(value->size());
    return kRead;
  });
}

}  // extern "C"
