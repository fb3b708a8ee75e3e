// A private device directory for one test.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace testengine {

// Points TESTENGINE_HOME at a fresh directory, removed again at the end.
// Also gives a scratch directory beside it for files that are not devices.
class TempHome {
 public:
  TempHome();
  ~TempHome();
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  const std::filesystem::path& devices() const { return devices_; }
  const std::filesystem::path& scratch() const { return scratch_; }
  std::filesystem::path Store(std::string_view device = "usbbt0") const;

  // Plugs a device in by writing its store.
  void Plug(std::string_view store_text, std::string_view device = "usbbt0") const;
  std::string StoreBytes(std::string_view device = "usbbt0") const;
  // Names in the device directory, sorted, but the devices' lock files
  // (.NAME.lock), which stay once made.
  std::vector<std::string> DeviceDirEntries() const;
  // Writes a file (its name in UTF-8) in the scratch directory and returns
  // its path.
  std::string WriteScratch(std::string_view name, std::string_view text) const;

 private:
  std::filesystem::path root_;
  std::filesystem::path devices_;
  std::filesystem::path scratch_;
};

// The library's paths are UTF-8 everywhere; std::filesystem's narrow strings
// are in the ANSI code page on Windows.
std::filesystem::path PathFromUtf8(std::string_view utf8);
std::string Utf8(const std::filesystem::path& path);

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, std::string_view text);

}  // namespace testengine
