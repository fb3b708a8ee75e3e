// What store.cpp and store_paths.cpp need of each platform's store_*.cpp
// (store_posix.cpp or store_win32.cpp), and what those need of them, beyond
// store.h.
#pragma once

#include <optional>
#include <string>

#include "file_io.h"
#include "store.h"

namespace testengine {

// Each platform's.

// Where devices live when TESTENGINE_HOME is not set; nothing when the
// variables that name it are not set either.
std::optional<std::string> DefaultDeviceDirectory();

// The directory that holds `path`'s last part.
std::string ParentOf(const std::string& path);

// Gives the temporary file `temp`, written, synced and locked as
// `new_store`, the store's name, durably (see WriteStore). On failure gives
// an empty store, with the old store (or its absence) as it was and `temp`
// removed.
NewStore MoveIntoPlace(const FileOps& ops, const DevicePaths& paths, const std::string& temp,
                       NewStore new_store, StoreWrite mode, const std::optional<FileId>& locked);

// Why the store's folder cannot give `probe`, a file of its own, a second
// name, where a merge needs one to replace the store; nothing when it can,
// or when merges need none.
std::optional<std::string> SecondNameError(const FileOps& ops, const DevicePaths& paths,
                                           const std::string& probe);

// store_paths.cpp's.

// The folder a variable names; nothing when it is unset or relative.
std::optional<std::string> AbsoluteFolder(const char* variable);

// How the name of each temporary file in the device's folder starts.
std::string TempPrefix(const DevicePaths& paths);

}  // namespace testengine
