// The device library's view of the file system: paths are UTF-8 on every
// platform and meet the system only here (file_io_posix.cpp or
// file_io_win32.cpp). Every change the store's writers make to the device
// folder goes through FileOps, which tests swap to make each step fail, to
// change a file while it is read, or to record the steps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace testengine {

// Larger files are refused, and no store is written beyond it.
inline constexpr std::size_t kMaxFileBytes = 16 * 1024 * 1024;

#ifdef _WIN32
// A HANDLE. The device library's paths reach the system as wide strings, which
// may be 32,767 characters long.
using NativeFile = void*;
inline constexpr char kPathSeparator = '\\';
inline constexpr std::size_t kMaxPathBytes = 32767;
#else
// A file descriptor.
using NativeFile = int;
inline constexpr char kPathSeparator = '/';
inline constexpr std::size_t kMaxPathBytes = 4096;  // PATH_MAX
#endif

// What the operations below give for "no file".
#ifdef _WIN32
inline NativeFile NoFile() { return reinterpret_cast<NativeFile>(static_cast<std::intptr_t>(-1)); }
#else
inline NativeFile NoFile() { return -1; }
#endif

// Owns an open file.
class UniqueFile {
 public:
  UniqueFile() : file_(NoFile()) {}
  explicit UniqueFile(NativeFile file) : file_(file) {}
  UniqueFile(UniqueFile&& other) noexcept : file_(other.Release()) {}
  UniqueFile& operator=(UniqueFile&& other) noexcept;
  ~UniqueFile();

  NativeFile get() const { return file_; }
  explicit operator bool() const { return file_ != NoFile(); }
  NativeFile Release();

 private:
  NativeFile file_;
};

struct FileText {
  std::string text;
  std::string error;  // why it could not be read; empty when it was
  bool ok() const { return error.empty(); }
};

// What makes a read fail as "changed while being read".
enum class ChangeCheck {
  kAny,  // any change: a write, a new or lost name, a link
  // A write to its contents only: for a file that is never written in place
  // once it exists, only replaced whole, so that it may gain and lose names
  // while it is read and still be read whole (a device's store).
  kContents,
};

// Reads a regular file whole. Anything else (a directory, FIFO, device or
// socket) is refused without blocking, and so is a file over `limit` bytes.
FileText ReadRegularFile(const std::string& path, std::size_t limit,
                         ChangeCheck check = ChangeCheck::kAny);

// Reads the rest of an open file whole, refusing more than `limit` bytes and
// a file that changes while it is read.
FileText ReadOpenFile(NativeFile file, std::size_t limit, ChangeCheck check = ChangeCheck::kAny);

enum class OpenStatus { kOpened, kMissing, kFailed };
struct OpenedFile {
  UniqueFile file;
  OpenStatus status = OpenStatus::kFailed;
};

// Opens an existing file for reading without blocking, and without keeping
// others from reading, writing, renaming or removing it.
OpenedFile OpenExisting(const std::string& path);
// As OpenExisting, for TryLock: for writing too where it may be, since some
// file systems (NFS) lock only files open for writing.
OpenedFile OpenForLock(const std::string& path);

enum class LockStatus { kLocked, kBusy, kFailed };
// An exclusive lock, without waiting, held until the file is closed. Anyone
// may still read the file.
LockStatus TryLock(NativeFile file);
// The same lock, waiting as long as someone else holds it. False when the
// file cannot be locked at all.
bool WaitForLock(NativeFile file);
// Gives the lock back at once (closing the file would too, but on Windows
// perhaps only a while later).
void Unlock(NativeFile file);

// Tells files apart, whatever their names: device and inode, or volume serial
// number and file index.
struct FileId {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  friend bool operator==(const FileId&, const FileId&) = default;
};
std::optional<FileId> IdOf(NativeFile file);
// Nothing when the path names no file, or it cannot be told.
std::optional<FileId> IdAt(const std::string& path);

bool PathExists(const std::string& path);
// Through FileOps::remove.
bool RemoveFile(const std::string& path);
// Makes `dir` and each missing folder above it, through FileOps::make_dir,
// each the user's own (0700 on POSIX; on Windows the parent's access rules,
// which under %LOCALAPPDATA% are the user's alone): no one else may read a
// device's store, let alone lock it. Gives why it could not, or nothing.
std::optional<std::string> MakeMissingDirectories(const std::string& dir);
#ifdef _WIN32
// Renames unless `to` exists, and on the disk before it returns.
bool RenameToFreeName(const std::string& from, const std::string& to);
#endif
// The names in a directory; none when it cannot be read.
std::vector<std::string> DirectoryEntries(const std::string& dir);
// The path for the standard library, which takes narrow paths in the ANSI
// code page on Windows.
std::filesystem::path FsPath(std::string_view utf8);
// A variable of the environment; nothing when it is unset or empty.
std::optional<std::string> EnvironmentValue(const char* name);
unsigned long CurrentProcessId();
// The last failed call's error, in words.
std::string LastErrorText();

// Each gives -1 or false on failure. Writes and reads give the bytes done,
// which may be fewer than asked.
struct FileOps {
  NativeFile (*create_temp)(const char* path);  // a new, empty file opened for writing
  std::ptrdiff_t (*write)(NativeFile file, const void* data, std::size_t size);
  bool (*sync)(NativeFile file);  // fsync, FlushFileBuffers
  bool (*close)(NativeFile file);
  bool (*rename)(const char* from, const char* to);  // replaces `to`
#ifndef _WIN32
  bool (*link)(const char* existing, const char* new_path);
#endif
  bool (*sync_dir)(const char* dir);  // makes its entries' changes last
  std::ptrdiff_t (*read)(NativeFile file, void* data, std::size_t size);
  bool (*remove)(const char* path);
  bool (*make_dir)(const char* path);  // one folder, whose parent exists
  // A file that is only ever locked, made empty if it does not exist yet.
  NativeFile (*open_lock)(const char* path);
};

const FileOps& RealFileOps();
const FileOps& CurrentFileOps();
// Tests only; nullptr restores the real operations.
void SetFileOpsForTest(const FileOps* ops);

}  // namespace testengine
