/*
 * Gives a test a private device home on POSIX: a mkdtemp directory holding a devices folder and a
 * scratch folder, with TESTENGINE_HOME set to devices for the object's life, plus helpers that
 * read and write files byte for byte. The destructor unsets the variable instead of restoring any
 * earlier value, then removes the whole tree.
 */
#include "temp_home.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testengine {

TempHome::TempHome() {
  std::string pattern = (std::filesystem::temp_directory_path() / "testengine.XXXXXX").string();
  // mkdtemp replaces the trailing XXXXXX in place and creates the directory, so afterwards pattern
  // holds the real path.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
  devices_ = root_ / "devices";
  scratch_ = root_ / "scratch";
  std::filesystem::create_directories(devices_);
  std::filesystem::create_directories(scratch_);
  ::setenv("TESTENGINE_HOME", devices_.c_str(), 1);
}

TempHome::~TempHome() {
  ::unsetenv("TESTENGINE_HOME");
  std::error_code ignored;
  // The error_code overload keeps a failed cleanup from throwing out of the destructor.
  std::filesystem::remove_all(root_, ignored);
}

std::filesystem::path TempHome::Store(std::string_view device) const {
  return devices_ / (std::string(device) + ".psr");
}

void TempHome::Plug(std::string_view store_text, std::string_view device) const {
  WriteFile(Store(device), store_text);
}

std::string TempHome::StoreBytes(std::string_view device) const { return ReadFile(Store(device)); }

std::vector<std::string> TempHome::DeviceDirEntries() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(devices_)) {
    // Every entry is listed, dot files included, and the names are then sorted by byte value.
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string TempHome::WriteScratch(std::string_view name, std::string_view text) const {
  const std::filesystem::path path = scratch_ / name;
  WriteFile(path, text);
  // The name is joined as given, with no encoding conversion, and returned in the native narrow
  // form.
  return path.string();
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
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace testengine
