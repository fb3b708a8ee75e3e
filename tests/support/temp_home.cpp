/*
 * Gives a test its own device home: a temporary root holding a devices folder and a scratch
 * folder, with TESTENGINE_HOME pointed at devices while it lives. Its helpers read and write store
 * files as raw bytes under UTF-8 names.
 */
#include "temp_home.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tarvelle::test {

TempHome::TempHome()
    : devices_(root_.Path() / "devices"), scratch_(root_.Path() / "scratch"), home_("TESTENGINE_HOME", devices_) {
  std::filesystem::create_directories(devices_);
  std::filesystem::create_directories(scratch_);
}

std::filesystem::path TempHome::Store(std::string_view device) const {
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
    // Drops only names that both start with '.' and end in ".lock": ".usbbt0.lock" goes,
    // "usbbt0.psr" stays.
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

std::string ReadFile(const std::filesystem::path& path) {
  // A file that cannot be opened reads back as an empty string, not as an error.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::filesystem::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Binary mode writes the bytes unchanged, and any failure, opening included, throws with the
  // path.
  if (!out) throw std::runtime_error("cannot write " + Utf8(path));
}

}  // namespace tarvelle::test
