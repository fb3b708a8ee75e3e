// An open device: its store locked and read into memory.
#pragma once

#include <memory>
#include <optional>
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
    bool in_use = false;             // it failed only because someone holds the device
  };

  // Locks the store (without waiting) and reads it. Fails when the device is
  // unplugged, already open anywhere (this process included), or its store
  // is unreadable or malformed.
  static OpenResult Open(const DevicePaths& paths);

  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  // Whether the store path still names the file we hold locked.
  bool IsPlugged() const;

  const PsrKeys& keys() const { return keys_; }

  // Makes `keys` the device's whole contents, on disk first. On failure
  // nothing changes, in memory or on disk.
  bool Replace(PsrKeys keys);

  // Merges the .psr file at `path` (a file-system path): each of its keys
  // replaces that key's whole value, the others keep theirs. False, with
  // nothing changed, when the file is unreadable, malformed or the store
  // cannot be rewritten.
  bool MergeFile(const std::string& path);

 private:
  Device(DevicePaths paths, UniqueFile lock, FileId locked_id, PsrKeys keys);

  DevicePaths paths_;
  UniqueFile lock_;
  std::optional<FileId> locked_id_;  // of the file `lock_` holds
  PsrKeys keys_;
};

}  // namespace testengine
