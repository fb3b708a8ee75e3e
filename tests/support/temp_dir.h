// A fresh directory in the system's temporary folder, and an environment
// variable set for a while, on both platforms.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tarvelle::test {

// Made empty under the system's temporary folder; removed with everything in
// it at the end.
class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "tarvelle-test.");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Sets the variable, or removes it for std::nullopt (an empty value removes
// it too: Windows keeps no empty variables), for this process and the
// children it starts.
void SetEnv(const std::string& name, const std::optional<std::filesystem::path>& value);

// SetEnv for as long as it lives; then the variable is as it was before.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::optional<std::filesystem::path>& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::filesystem::path> before_;
};

}  // namespace tarvelle::test
