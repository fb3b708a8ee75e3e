// What file_io.cpp needs of each platform's file_io_*.cpp beyond file_io.h.
#pragma once

#include <cstdint>
#include <optional>

#include "file_io.h"

namespace testengine {

// What tells one version of an open file from another.
struct FileState {
  bool regular = false;  // a file on a disk, not a directory, pipe or device
  std::uint64_t size = 0;
  bool removed = false;          // no name is left, or (on Windows) it is going
  std::int64_t written[2] = {};  // the time of the last write to its contents
  std::int64_t changed[2] = {};  // times the system sets on every change, names and links too
  friend bool operator==(const FileState&, const FileState&) = default;
};

std::optional<FileState> StateOf(NativeFile file);

}  // namespace testengine
