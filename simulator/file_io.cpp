#include "file_io.h"

#include <system_error>
#include <utility>

#include "file_io_native.h"

namespace testengine {
namespace {

const FileOps* current_file_ops = nullptr;

// Whether the file changed in a way `check` cares about.
bool Changed(const FileState& before, const FileState& after, ChangeCheck check) {
  if (check == ChangeCheck::kAny) return after != before || after.removed;
  return after.regular != before.regular || after.size != before.size ||
         after.written[0] != before.written[0] || after.written[1] != before.written[1];
}

std::string Utf8Of(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
}

bool IsDirectory(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_directory(FsPath(path), error);
}

}  // namespace

UniqueFile& UniqueFile::operator=(UniqueFile&& other) noexcept {
  if (this != &other) {
    if (*this) RealFileOps().close(file_);
    file_ = other.Release();
  }
  return *this;
}

UniqueFile::~UniqueFile() {
  if (*this) RealFileOps().close(file_);
}

NativeFile UniqueFile::Release() { return std::exchange(file_, NoFile()); }

FileText ReadOpenFile(NativeFile file, std::size_t limit, ChangeCheck check) {
  const std::optional<FileState> before = StateOf(file);
  if (!before) return {{}, "cannot read: " + LastErrorText()};
  if (!before->regular) return {{}, "not a regular file"};
  if (before->size > limit) return {{}, "larger than " + std::to_string(limit) + " bytes"};
  const auto size = static_cast<std::size_t>(before->size);

  // One byte more than the size, to see a file that grew.
  std::string text(size + 1, '\0');
  std::size_t used = 0;
  while (used < text.size()) {
    const std::ptrdiff_t got = CurrentFileOps().read(file, text.data() + used, text.size() - used);
    if (got < 0) return {{}, "cannot read: " + LastErrorText()};
    if (got == 0) break;
    used += static_cast<std::size_t>(got);
  }
  // A file written, truncated or removed while we read it was not read whole:
  // we would hold a prefix of it, or a mix of two versions.
  const std::optional<FileState> after = StateOf(file);
  if (!after) return {{}, "cannot read: " + LastErrorText()};
  if (used != size || Changed(*before, *after, check)) return {{}, "changed while being read"};
  text.resize(used);
  return {std::move(text), {}};
}

bool RemoveFile(const std::string& path) { return CurrentFileOps().remove(path.c_str()); }

std::optional<std::string> MakeMissingDirectories(const std::string& dir) {
  if (IsDirectory(dir)) return std::nullopt;
  const std::filesystem::path parent = FsPath(dir).parent_path();
  if (!parent.empty() && parent != FsPath(dir)) {
    if (auto error = MakeMissingDirectories(Utf8Of(parent))) return error;
  }
  if (CurrentFileOps().make_dir(dir.c_str())) return std::nullopt;
  const std::string error = LastErrorText();
  // Someone else may have made it meanwhile.
  if (IsDirectory(dir)) return std::nullopt;
  return error;
}

const FileOps& CurrentFileOps() { return current_file_ops ? *current_file_ops : RealFileOps(); }
void SetFileOpsForTest(const FileOps* ops) { current_file_ops = ops; }

}  // namespace testengine
