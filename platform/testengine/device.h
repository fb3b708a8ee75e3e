// An open device: its store locked and read into memory.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "file_io.h"
#include "psr.h"
#include "store.h"

namespace testengine {

class Device {
 public:
  struct OpenResult {
    std::unique_ptr<Device> device;  // null on failure
    std::string error;               // why, in words
  };

  // Locks the store (without waiting) and reads it. Fails when the device is
  // unplugged, already open anywhere (this process included), or its store
  // is unreadable or malformed.
  static OpenResult Open(const DevicePaths& paths);

  // Whether the store path still names the file we hold locked.
  bool IsPlugged() const;

  const PsrKeys& keys() const { return keys_; }

  // Makes `keys` the device's whole contents, on disk first. On failure
  // nothing changes, in memory or on disk.
  bool Replace(PsrKeys keys);

 private:
  Device(DevicePaths paths, UniqueFd lock, PsrKeys keys);
  void NoteLockedFile();

  DevicePaths paths_;
  UniqueFd lock_;
  dev_t locked_device_ = 0;
  ino_t locked_inode_ = 0;
  PsrKeys keys_;
};

}  // namespace testengine
