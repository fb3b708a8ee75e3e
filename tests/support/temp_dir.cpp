/*
 * Test helpers for a uniquely named temporary directory and for setting, removing and restoring
 * environment variables, using the wide-character calls on Windows so that non-ASCII values
 * survive.
 */
#include "temp_dir.h"

#include <cstdlib>
#include <random>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace tarvelle::test {
namespace {

#ifdef _WIN32
// Widens one byte to one character, which gives the right name only for ASCII.
std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }
#endif

std::optional<std::filesystem::path> GetEnv(const std::string& name) {
#ifdef _WIN32
  const wchar_t* value = ::_wgetenv(Wide(name).c_str());
#else
  const char* value = std::getenv(name.c_str());
#endif
  if (value == nullptr) return std::nullopt;
  return std::filesystem::path(value);
}

}  // namespace

TempDir::TempDir(const std::string& prefix) {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    // create_directory returns false when the name already exists, so a clash just draws another
    // random suffix; after 100 clashes the constructor throws.
    const auto candidate = std::filesystem::temp_directory_path() / (prefix + std::to_string(random()));
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary directory");
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing when removal fails.
  std::filesystem::remove_all(path_, ignored);
}

void SetEnv(const std::string& name, const std::optional<std::filesystem::path>& value) {
#ifdef _WIN32
  // Through the C runtime, which also sets the system's copy that libraries
  // and child processes read.
  ::_wputenv_s(Wide(name).c_str(), value ? value->c_str() : L"");
#else
  // An empty path counts as no value, so both platforms end with the variable removed.
  if (value && !value->empty()) {
    ::setenv(name.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name.c_str());
  }
#endif
}

ScopedEnv::ScopedEnv(std::string name, const std::optional<std::filesystem::path>& value)
    : name_(std::move(name)), before_(GetEnv(name_)) {
  SetEnv(name_, value);
}

ScopedEnv::~ScopedEnv() { SetEnv(name_, before_); }

}  // namespace tarvelle::test
