// file_io.h on Windows: UTF-8 paths become wide at each call.
#include <windows.h>

#include <algorithm>

#include "ansi.h"
#include "file_io.h"
#include "file_io_native.h"

namespace testengine {
namespace {

// Others may read, write, rename and remove a file while we hold it open: a
// merge renames the store while its holder and its readers have it open.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// Reads and writes go in pieces a DWORD can count.
constexpr std::size_t kMaxChunk = std::size_t{1} << 30;
// The lock covers one byte far beyond any store: Windows locks are mandatory,
// and whoever does not hold the device must still be able to read its store.
constexpr DWORD kLockOffsetHigh = 0x40000000;  // 2^62

std::wstring Wide(std::string_view utf8) {
  const UnicodeString wide = ansi::FromUtf8(utf8);
  return std::wstring(wide.begin(), wide.end());
}

std::string Utf8(std::wstring_view wide) {
  return ansi::ToUtf8(
      std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
}

NativeFile OpenRead(const std::string& path, DWORD access) {
  return ::CreateFileW(Wide(path).c_str(), access, kShareAll, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

NativeFile CreateTemp(const char* path) {
  return ::CreateFileW(Wide(path).c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::ptrdiff_t Write(NativeFile file, const void* data, std::size_t size) {
  DWORD written = 0;
  if (!::WriteFile(file, data, static_cast<DWORD>(std::min(size, kMaxChunk)), &written, nullptr)) {
    return -1;
  }
  return written;
}

std::ptrdiff_t Read(NativeFile file, void* data, std::size_t size) {
  DWORD got = 0;
  if (!::ReadFile(file, data, static_cast<DWORD>(std::min(size, kMaxChunk)), &got, nullptr)) {
    return -1;
  }
  return got;
}

bool Sync(NativeFile file) { return ::FlushFileBuffers(file) != 0; }
bool Close(NativeFile file) { return ::CloseHandle(file) != 0; }

// Write-through only makes a move done as a copy and a delete wait for the
// copy; SyncDir makes the new name last.
bool Rename(const char* from, const char* to) {
  return ::MoveFileExW(Wide(from).c_str(), Wide(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

// A directory opened for writing can be flushed as a file can (Wine makes it
// an fsync of the directory).
bool SyncDir(const char* dir) {
  UniqueFile file(::CreateFileW(Wide(dir).c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return file && ::FlushFileBuffers(file.get()) != 0;
}

bool Remove(const char* path) { return ::DeleteFileW(Wide(path).c_str()) != 0; }
bool MakeDir(const char* path) { return ::CreateDirectoryW(Wide(path).c_str(), nullptr) != 0; }
NativeFile OpenLock(const char* path) {
  return ::CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                       OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

constexpr FileOps kRealFileOps = {CreateTemp, Write,  Sync,    Close,   Rename,
                                  SyncDir,    Read,   Remove,  MakeDir, OpenLock};

FileId IdFrom(const BY_HANDLE_FILE_INFORMATION& info) {
  return {info.dwVolumeSerialNumber,
          (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

}  // namespace

const FileOps& RealFileOps() { return kRealFileOps; }

std::optional<FileState> StateOf(NativeFile file) {
  FileState state;
  // A console, pipe or the NUL device: nothing to ask it more.
  if (::GetFileType(file) != FILE_TYPE_DISK) return state;
  FILE_STANDARD_INFO standard;
  FILE_BASIC_INFO basic;
  if (!::GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard) ||
      !::GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic)) {
    return std::nullopt;
  }
  state.regular = !standard.Directory;
  state.size = static_cast<std::uint64_t>(standard.EndOfFile.QuadPart);
  state.removed = standard.DeletePending || standard.NumberOfLinks == 0;
  state.written[0] = basic.LastWriteTime.QuadPart;
  state.changed[0] = basic.ChangeTime.QuadPart;
  state.changed[1] = basic.LastWriteTime.QuadPart;
  return state;
}

FileText ReadRegularFile(const std::string& path, std::size_t limit, ChangeCheck check) {
  UniqueFile file(OpenRead(path, GENERIC_READ));
  if (!file) return {{}, "cannot open: " + LastErrorText()};
  return ReadOpenFile(file.get(), limit, check);
}

OpenedFile OpenExisting(const std::string& path) {
  UniqueFile file(OpenRead(path, GENERIC_READ));
  if (file) return {std::move(file), OpenStatus::kOpened};
  const DWORD error = ::GetLastError();
  const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
  return {{}, missing ? OpenStatus::kMissing : OpenStatus::kFailed};
}

// LockFileEx takes a file open for reading.
OpenedFile OpenForLock(const std::string& path) { return OpenExisting(path); }

LockStatus TryLock(NativeFile file) {
  OVERLAPPED where = {};
  where.OffsetHigh = kLockOffsetHigh;
  if (::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where)) {
    return LockStatus::kLocked;
  }
  return ::GetLastError() == ERROR_LOCK_VIOLATION ? LockStatus::kBusy : LockStatus::kFailed;
}

bool WaitForLock(NativeFile file) {
  OVERLAPPED where = {};
  where.OffsetHigh = kLockOffsetHigh;
  return ::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &where) != 0;
}

void Unlock(NativeFile file) {
  OVERLAPPED where = {};
  where.OffsetHigh = kLockOffsetHigh;
  ::UnlockFileEx(file, 0, 1, 0, &where);
}

std::optional<FileId> IdOf(NativeFile file) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(file, &info)) return std::nullopt;
  return IdFrom(info);
}

std::optional<FileId> IdAt(const std::string& path) {
  // No access asked: only the file's identity is wanted.
  UniqueFile file(OpenRead(path, 0));
  if (!file) return std::nullopt;
  return IdOf(file.get());
}

bool PathExists(const std::string& path) {
  return ::GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool RenameToFreeName(const std::string& from, const std::string& to) {
  return ::MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_WRITE_THROUGH) != 0;
}

std::vector<std::string> DirectoryEntries(const std::string& dir) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  const HANDLE search = ::FindFirstFileW(Wide(dir + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring_view name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(Utf8(name));
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return names;
}

std::filesystem::path FsPath(std::string_view utf8) { return std::filesystem::path(Wide(utf8)); }

// From the system's own block, so that values beyond the ANSI code page
// survive.
std::optional<std::string> EnvironmentValue(const char* name) {
  const std::wstring wide_name = Wide(name);
  std::wstring value(256, L'\0');
  while (true) {
    const DWORD size = ::GetEnvironmentVariableW(wide_name.c_str(), value.data(),
                                                 static_cast<DWORD>(value.size()));
    if (size == 0) return std::nullopt;
    if (size < value.size()) {
      value.resize(size);
      return Utf8(value);
    }
    value.resize(size);
  }
}

unsigned long CurrentProcessId() { return ::GetCurrentProcessId(); }

std::string LastErrorText() {
  const DWORD error = ::GetLastError();
  wchar_t* text = nullptr;
  const DWORD size = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message;
  if (text != nullptr) {
    message.assign(text, size);
    ::LocalFree(text);
  }
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                              message.back() == L' ' || message.back() == L'.')) {
    message.pop_back();
  }
  return message.empty() ? "error " + std::to_string(error) : Utf8(message);
}

}  // namespace testengine
