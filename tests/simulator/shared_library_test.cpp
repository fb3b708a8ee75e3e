// The built library itself, as the application loads it: libtestengine.so by
// name, TESTENGINE.DLL by ordinal.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>

#include "temp_home.h"
#include "testengine.h"

namespace tarvelle::test {
namespace {

using Open = decltype(&engine_open);
using ReadKey = decltype(&engine_read_key);
using Close = decltype(&engine_close);

// Takes the three entry points however they were found and checks them against a store whose key
// 0x0108 has two words. A read of up to 32 words must say 1, give count 2 and first word 0x6154,
// and close must say 1.
void OpensReadsAndCloses(Open open, ReadKey read_key, Close close) {
  // A failed lookup gives a null pointer, and the assertion stops the test before anything calls
  // through it.
  ASSERT_TRUE(open && read_key && close);
  TempHome home;
  home.Plug("&0108 = 6154 0000\n");
  const int32_t handle = open(2, "\\\\.\\usbbt0", 0, 500, 1000);
  ASSERT_NE(handle, 0);
  uint16_t words[32] = {};
  uint16_t count = 0;
  EXPECT_EQ(read_key(handle, 0x0108, 1, 32, words, &count), 1);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(words[0], 0x6154);
  EXPECT_EQ(close(handle), 1);
}

#ifdef _WIN32

constexpr WORD kOpen = 137, kClose = 77, kMergeFile = 147, kReadKey = 148;

class SharedLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string path = TESTENGINE_LIBRARY;
    // LoadLibraryA is given backslashes, whatever separators the configured path uses.
    std::replace(path.begin(), path.end(), '/', '\\');
    library_ = ::LoadLibraryA(path.c_str());
    ASSERT_NE(library_, nullptr) << path << ": error " << ::GetLastError();
  }
  void TearDown() override {
    if (library_ != nullptr) ::FreeLibrary(library_);
  }

  template <typename Function>
  Function ByOrdinal(WORD ordinal) const {
    const FARPROC found = ::GetProcAddress(library_, MAKEINTRESOURCEA(ordinal));
    // GetProcAddress gives null for an ordinal the image does not export. The cast goes through a
    // plain function-pointer type to reach the typed one.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(found));
  }

  // The export directory of the loaded image: its named entries, and the
  // ordinals that lead somewhere.
  const IMAGE_EXPORT_DIRECTORY& Exports() const {
    // An HMODULE is the image's base address. The DOS header's e_lfanew leads to the NT headers,
    // whose export directory entry holds a relative address that is added to that base.
    const auto* base = reinterpret_cast<const BYTE*>(library_);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& entry =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    return *reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + entry.VirtualAddress);
  }

  std::set<DWORD> ExportedOrdinals() const {
    const IMAGE_EXPORT_DIRECTORY& exports = Exports();
    const auto* functions = reinterpret_cast<const DWORD*>(reinterpret_cast<const BYTE*>(library_) +
                                                           exports.AddressOfFunctions);
    std::set<DWORD> ordinals;
    // Ordinals count from Base, so index i in the address table is ordinal Base + i (with Base 1,
    // index 76 is ordinal 77). A zero address marks an ordinal that leads nowhere, and it is
    // skipped.
    for (DWORD i = 0; i < exports.NumberOfFunctions; ++i) {
      if (functions[i] != 0) ordinals.insert(exports.Base + i);
    }
    return ordinals;
  }

  HMODULE library_ = nullptr;
};

// Equal sets leave no room for a fifth ordinal, and no named entry may exist. Lookups by the plain
// names and by the stdcall-decorated forms must all fail.
TEST_F(SharedLibraryTest, ExportsTheFourFunctionsByOrdinalOnly) {
  EXPECT_EQ(ExportedOrdinals(), (std::set<DWORD>{kClose, kOpen, kMergeFile, kReadKey}));
  EXPECT_EQ(Exports().NumberOfNames, 0u);
  for (const char* name : {"engine_open", "engine_close", "engine_merge_file", "engine_read_key",
                           "engine_open@20", "_engine_open@20"}) {
    EXPECT_EQ(::GetProcAddress(library_, name), nullptr) << name;
  }
}

TEST_F(SharedLibraryTest, OpensReadsAndClosesADevice) {
  OpensReadsAndCloses(ByOrdinal<Open>(kOpen), ByOrdinal<ReadKey>(kReadKey),
                      ByOrdinal<Close>(kClose));
}

#else

class SharedLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // RTLD_NOW resolves every symbol at load, so an unresolved one fails SetUp rather than a later
    // call. RTLD_LOCAL keeps the library's symbols from objects loaded after it.
    library_ = ::dlopen(TESTENGINE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library_, nullptr) << ::dlerror();
  }
  void TearDown() override {
    if (library_ != nullptr) ::dlclose(library_);
  }

  void* library_ = nullptr;
};

TEST_F(SharedLibraryTest, ExportsTheFourFunctionsOnly) {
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
  OpensReadsAndCloses(reinterpret_cast<Open>(::dlsym(library_, "engine_open")),
                      reinterpret_cast<ReadKey>(::dlsym(library_, "engine_read_key")),
                      reinterpret_cast<Close>(::dlsym(library_, "engine_close")));
}

#endif

}  // namespace
}  // namespace tarvelle::test
