// The application's two forms on the headless window layer, with the
// recording fake as the device library: a user acts, a test reads what the
// windows show and what the library saw.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Unit1.h"
#include "Unit3.h"
#include "fake_engine.h"
#include "headless.h"
#include "temp_dir.h"
#include "utf8.h"

class UiTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A .psr file that exists, in a folder of the test's own.
  std::filesystem::path MakeFile(const std::string& name);

  void Open(const std::filesystem::path& path);
  void Connect() { vcl::headless::Click(*Form1->Button1); }
  void MergeStart() { vcl::headless::Click(*Form1->Button3); }
  void ReadInfo() { vcl::headless::Pick(*Form1->ReadInfo1); }

  std::string Status() const;
  std::vector<std::string> Messages();

  FakeEngine fake;

 private:
  tarvelle::test::TempDir folder_{"tarvelle-ui-"};
};
