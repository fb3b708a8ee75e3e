#include "device_link.h"

#include <vector>

namespace {

constexpr std::int32_t kTransportUsb = 2;
constexpr char kDevicePath[] = "\\\\.\\usbbt0";
constexpr std::int32_t kPort = 0;
constexpr std::int32_t kOpenTimeLimitMs = 500;
constexpr std::int32_t kResponseTimeLimitMs = 1000;
constexpr std::int32_t kPersistentStore = 1;
constexpr std::int32_t kReadSucceeded = 1;

}  // namespace

bool DeviceLink::Connect() {
  if (handle_ != 0) engine_.close(handle_);
  handle_ = engine_.open(kTransportUsb, kDevicePath, kPort, kOpenTimeLimitMs, kResponseTimeLimitMs);
  return handle_ != 0;
}

void DeviceLink::Disconnect() {
  engine_.close(handle_);
  handle_ = 0;
}

bool DeviceLink::MergeFile(const UnicodeString& path) {
  const AnsiString narrow = ansi::ToAnsi(path);
  // The library takes a writable buffer, so it gets a copy of its own.
  std::vector<char> buffer(narrow.begin(), narrow.end());
  buffer.push_back('\0');
  return engine_.merge_file(handle_, buffer.data()) != 0;
}

bool DeviceLink::ReadKey(std::uint16_t key, std::uint16_t capacity, KeyWords& words, std::uint16_t& count) {
  if (capacity > words.size()) return false;
  const std::int32_t result = engine_.read_key(handle_, key, kPersistentStore, capacity, words.data(), &count);
  return result == kReadSucceeded && count <= capacity;
}

bool DeviceLink::ReadDeviceName() {
  KeyWords words{};
  std::uint16_t count = 0;
  if (!ReadKey(KEY_DEVICE_NAME, kDeviceNameCapacity, words, count)) return false;
  AnsiString name;
  name.reserve(2u * count);
  for (std::uint16_t i = 0; i < count; ++i) {
    name.push_back(static_cast<char>(words[i] & 0xFF));
    name.push_back(static_cast<char>(words[i] >> 8));
  }
  device_name_ = name.substr(0, name.find('\0'));
  return true;
}
