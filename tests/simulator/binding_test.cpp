// A program bound to the library as the application is: by name to
// libtestengine.so, by ordinal to TESTENGINE.DLL through the import library
// made from testengine.def. It includes the application's declarations of
// the four functions beside the library's: C linkage lets a mismatch link, so
// the compiler compares them here.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine.h"
#include "temp_home.h"
#include "testengine.h"

namespace tarvelle::test {
namespace {

TEST(Binding, CallsReachTheLibrary) {
  TempHome home;
  home.Plug("&0108 = 6154 0000\n");
  const int32_t handle = engine_open(2, "\\\\.\\usbbt0", 0, 500, 1000);
  ASSERT_NE(handle, 0);
  std::string path = home.WriteScratch("name.psr", "&0108 = 4442\n");
  EXPECT_EQ(engine_merge_file(handle, path.data()), 1);
  uint16_t words[4] = {};
  uint16_t count = 0;
  EXPECT_EQ(engine_read_key(handle, 0x0108, 1, 4, words, &count), 1);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(words[0], 0x4442);
  EXPECT_EQ(engine_close(handle), 1);
}

}  // namespace
}  // namespace tarvelle::test
