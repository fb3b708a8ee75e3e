// A private device directory for one test.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "temp_dir.h"
#include "utf8.h"

namespace tarvelle::test {

// Points TESTENGINE_HOME at a fresh directory, removed again at the end.
// Also gives a scratch directory beside it for files that are not devices.
class TempHome {
 public:
  TempHome();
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
  TempDir root_{"testengine."};
  std::filesystem::path devices_;
  std::filesystem::path scratch_;
  ScopedEnv home_;
};

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, std::string_view text);

}  // namespace tarvelle::test
