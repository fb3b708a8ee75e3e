/*
 * Gives each test a fresh, randomly named directory under the system temp directory, holding a
 * devices subdirectory and a scratch subdirectory. TESTENGINE_HOME points at the devices
 * subdirectory while a TempHome lives, and the destructor unsets it and deletes the tree. Free
 * helpers convert paths to and from UTF-8 and read or write whole files as bytes.
 */
#include "temp_home.h"

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace testengine {
namespace {

void SetHome(const std::filesystem::path& dir) {
#ifdef _WIN32
  // Through the C runtime, which also sets the system's copy that the
  // library and child processes read.
  _wputenv_s(L"TESTENGINE_HOME", dir.wstring().c_str());
#else
  ::setenv("TESTENGINE_HOME", dir.c_str(), 1);
#endif
}

void UnsetHome() {
#ifdef _WIN32
  // An empty value removes the variable through the C runtime.
  _wputenv_s(L"TESTENGINE_HOME", L"");
#else
  ::unsetenv("TESTENGINE_HOME");
#endif
}

std::filesystem::path NewDirectory() {
  std::random_device random;
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  // create_directory returns false when the name is already taken, so another random number is
  // tried, up to 100 times.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path dir = base / ("testengine." + std::to_string(random()));
    if (std::filesystem::create_directory(dir)) return dir;
  }
  throw std::runtime_error("cannot make a temporary directory");
}

}  // namespace

TempHome::TempHome() : root_(NewDirectory()) {
  devices_ = root_ / "devices";
  scratch_ = root_ / "scratch";
  std::filesystem::create_directories(devices_);
  std::filesystem::create_directories(scratch_);
  // Only devices_ is exported, so scratch files sit beside the device directory, not in it.
  SetHome(devices_);
}

TempHome::~TempHome() {
  UnsetHome();
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(root_, ignored);
}

std::filesystem::path TempHome::Store(std::string_view device) const {
  // For example "usbbt0" gives devices_/usbbt0.psr.
  return devices_ / PathFromUtf8(std::string(device) + ".psr");
}

void TempHome::Plug(std::string_view store_text, std::string_view device) const {
  WriteFile(Store(device), store_text);
}

std::string TempHome::StoreBytes(std::string_view device) const { return ReadFile(Store(device)); }

std::vector<std::string> TempHome::DeviceDirEntries() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(devices_)) {
    const std::string name = Utf8(entry.path().filename());
    // Skips a name only if it both starts with '.' and ends in ".lock", such as ".usbbt0.lock";
    // "usbbt0.psr" is kept.
    if (!name.starts_with('.') || !name.ends_with(".lock")) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string TempHome::WriteScratch(std::string_view name, std::string_view text) const {
  const std::filesystem::path path = scratch_ / PathFromUtf8(name);
  WriteFile(path, text);
  return Utf8(path);
}

std::filesystem::path PathFromUtf8(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::filesystem::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  // The stream is checked after writing, so a failed open and a failed write both throw.
  if (!out) throw std::runtime_error("cannot write " + Utf8(path));
}

}  // namespace testengine
