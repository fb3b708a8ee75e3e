// The system's one connection to the device. It makes every call of the
// device library; device failures come back as false, never as exceptions.
#pragma once

#include <array>
#include <cstdint>

#include "ansi.h"

namespace device {

// The opaque value of an open connection; 0 means none.
using EngineHandle = std::int32_t;

inline constexpr std::size_t KEY_WORDS_CAPACITY = 32;
// The words of one stored key, as the library delivers them.
using KeyWords = std::array<std::uint16_t, KEY_WORDS_CAPACITY>;

inline constexpr std::uint16_t KEY_DEVICE_NAME = 0x0108;
inline constexpr std::uint16_t KEY_BDADDR = 0x0001;
inline constexpr std::uint16_t KEY_MIC_SETTINGS = 0x2263;

inline constexpr std::uint16_t DEVICE_NAME_CAPACITY = 20;
inline constexpr std::uint16_t BDADDR_CAPACITY = 20;
inline constexpr std::uint16_t MIC_SETTINGS_CAPACITY = 32;

class DeviceLink {
 public:
  DeviceLink() = default;
  // Destroying the link calls nothing: the owner disconnects first.
  ~DeviceLink() = default;
  DeviceLink(const DeviceLink&) = delete;
  DeviceLink& operator=(const DeviceLink&) = delete;

  // Opens a new connection, closing one still held first (the device is
  // exclusive, so the old handle would block the new open).
  bool Connect();
  // Closes the held handle, 0 included, and forgets it.
  void Disconnect();
  bool IsConnected() const { return handle_ != 0; }
  // Hands the path, as narrow text, to the library, which reads the file.
  bool MergeFile(const UnicodeString& path);
  // True only when the library's read gave exactly 1 and at most capacity words.
  bool ReadKey(std::uint16_t key, std::uint16_t capacity, KeyWords& words, std::uint16_t& count);
  // On success DeviceName holds the name; on failure it keeps its value.
  bool ReadDeviceName();

  EngineHandle Handle() const { return handle_; }
  const AnsiString& DeviceName() const { return device_name_; }

 private:
  EngineHandle handle_ = 0;
  AnsiString device_name_;
};

}  // namespace device
