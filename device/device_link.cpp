/*
 * Holds the engine library's handle: Connect opens it, closing any earlier one first, MergeFile
 * and the key reads pass it to the library, and Disconnect closes it and resets it to 0.
 */
#include "device_link.h"

#include <vector>

#include "engine.h"

namespace device {
namespace {

constexpr std::int32_t TRANSPORT_USB = 2;
constexpr char DEVICE_PATH[] = "\\\\.\\usbbt0";
constexpr std::int32_t PORT = 0;
constexpr std::int32_t OPEN_TIME_LIMIT_MS = 500;
constexpr std::int32_t RESPONSE_TIME_LIMIT_MS = 1000;
constexpr std::int32_t PERSISTENT_STORE = 1;
constexpr std::int32_t READ_SUCCEEDED = 1;

}  // namespace

bool DeviceLink::Connect() {
  if (handle_ != 0) engine_close(handle_);
  handle_ = engine_open(TRANSPORT_USB, DEVICE_PATH, PORT, OPEN_TIME_LIMIT_MS, RESPONSE_TIME_LIMIT_MS);
  return handle_ != 0;
}

void DeviceLink::Disconnect() {
  engine_close(handle_);
  handle_ = 0;
}

bool DeviceLink::MergeFile(const UnicodeString& path) {
  const AnsiString narrow = ansi::ToAnsi(path);
  // The library takes a writable buffer, so it gets a copy of its own.
  std::vector<char> buffer(narrow.begin(), narrow.end());
  buffer.push_back('\0');
  return engine_merge_file(handle_, buffer.data()) != 0;
}

bool DeviceLink::ReadKey(std::uint16_t key, std::uint16_t capacity, KeyWords& words, std::uint16_t& count) {
  // Fails before the call when the library could write past words; success also needs the reported
  // count within capacity, so callers may index words up to count.
  if (capacity > words.size()) return false;
  const std::int32_t result = engine_read_key(handle_, key, PERSISTENT_STORE, capacity, words.data(), &count);
  return result == READ_SUCCEEDED && count <= capacity;
}

bool DeviceLink::ReadDeviceName() {
  KeyWords words{};
  std::uint16_t count = 0;
  if (!ReadKey(KEY_DEVICE_NAME, DEVICE_NAME_CAPACITY, words, count)) return false;
  AnsiString name;
  name.reserve(2u * count);
  // Each word holds two characters, low byte first; the name ends at the first NUL, or spans all
  // words if there is none, and device_name_ changes only on success.
  for (std::uint16_t i = 0; i < count; ++i) {
    name.push_back(static_cast<char>(words[i] & 0xFF));
    name.push_back(static_cast<char>(words[i] >> 8));
  }
  device_name_ = name.substr(0, name.find('\0'));
  return true;
}

}  // namespace device
