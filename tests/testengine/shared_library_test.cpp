// The built libtestengine.so itself, as the application loads it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "temp_home.h"

namespace testengine {
namespace {

class SharedLibraryTest : public ::testing::Test {
 protected:
  // RTLD_NOW resolves every symbol at load time, so a missing dependency fails here and not at the
  // first call; a failed ASSERT here ends the test before its body runs.
  void SetUp() override {
    library_ = ::dlopen(TESTENGINE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library_, nullptr) << ::dlerror();
  }
  void TearDown() override {
    // Only a successful load is closed; gtest still runs TearDown after an ASSERT in SetUp fails.
    if (library_ != nullptr) ::dlclose(library_);
  }

  void* library_ = nullptr;
};

TEST_F(SharedLibraryTest, ExportsTheFourFunctionsOnly) {
  // Each of the four names must resolve through the library handle, and a missing one is reported
  // by name.
  for (const char* name : {"engine_open", "engine_close", "engine_merge_file", "engine_read_key"}) {
    EXPECT_NE(::dlsym(library_, name), nullptr) << name;
  }
  // Internals, ours and the text layer's, stay out of the interface.
  for (const char* name : {"_ZN10testengine8ParsePsrESt17basic_string_viewIcSt11char_traitsIcEE",
                           "_ZN4ansi14SystemCodePageEv"}) {
    EXPECT_EQ(::dlsym(library_, name), nullptr) << name;
  }
}

TEST_F(SharedLibraryTest, OpensReadsAndClosesADevice) {
  using Open = int32_t (*)(int32_t, const char*, int32_t, int32_t, int32_t);
  using ReadKey = int32_t (*)(int32_t, int32_t, int32_t, int32_t, uint16_t*, uint16_t*);
  using Close = int32_t (*)(int32_t);
  const auto open = reinterpret_cast<Open>(::dlsym(library_, "engine_open"));
  const auto read_key = reinterpret_cast<ReadKey>(::dlsym(library_, "engine_read_key"));
  const auto close = reinterpret_cast<Close>(::dlsym(library_, "engine_close"));
  // A failed lookup stops here instead of calling through a null pointer.
  ASSERT_TRUE(open && read_key && close);

  // TempHome sets TESTENGINE_HOME to its devices folder before the open, and Plug writes
  // usbbt0.psr, the store for the device the path names.
  TempHome home;
  home.Plug("&0108 = 6154 0000\n");
  const int32_t handle = open(2, "\\\\.\\usbbt0", 0, 500, 1000);
  // A zero handle means the open failed.
  ASSERT_NE(handle, 0);
  uint16_t words[32] = {};
  uint16_t count = 0;
  // A return of 1 reports success; count receives the two words the store holds, 6154 and 0000,
  // and only the first is checked by value.
  EXPECT_EQ(read_key(handle, 0x0108, 1, 32, words, &count), 1);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(words[0], 0x6154);
  EXPECT_EQ(close(handle), 1);
}

}  // namespace
}  // namespace testengine
