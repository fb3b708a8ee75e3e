// File names and the file-existence test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "temp_dir.h"
#include "vcl.h"

namespace {

// One path and the name ExtractFileName should leave of it, both in UTF-16 as the function takes
// and returns them.
struct NameCase {
  std::u16string path;
  std::u16string name;
};

// Prints the path as UTF-8 in quotes, so a failing case names its input rather than raw code
// units.
void PrintTo(const NameCase& path, std::ostream* out) { *out << '"' << ansi::ToUtf8(path.path) << '"'; }

class ExtractFileNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(ExtractFileNameTest, KeepsThePartAfterTheLastSeparator) {
  EXPECT_EQ(ExtractFileName(GetParam().path), GetParam().name);
}

// Which separators count depends on the platform. On Windows a backslash or a drive colon ends the
// folder part, and a forward-slash path comes back whole. Elsewhere only a slash ends it, and a
// backslash path comes back whole. An empty path, or one ending in a separator, gives an empty
// name.
INSTANTIATE_TEST_SUITE_P(Paths, ExtractFileNameTest,
                         ::testing::Values(NameCase{u"headset.psr", u"headset.psr"}, NameCase{u"", u""},
#ifdef _WIN32
                                           NameCase{u"C:\\files\\headset.psr", u"headset.psr"},
                                           NameCase{u"C:\\files\\", u""}, NameCase{u"C:a.psr", u"a.psr"},
                                           NameCase{u"D:\\\u00FCber \uFF01.psr", u"\u00FCber \uFF01.psr"},
                                           NameCase{u"/home/user/a.psr", u"/home/user/a.psr"}
#else
                                           NameCase{u"/home/user/headset.psr", u"headset.psr"},
                                           NameCase{u"/home/user/", u""},
                                           NameCase{u"/data/\u00FCber \uFF01.psr", u"\u00FCber \uFF01.psr"},
                                           NameCase{u"C:\\files\\a.psr", u"C:\\files\\a.psr"}
#endif
                                           ));

// A directory holding one of each kind of entry.
class FileExistsTest : public ::testing::Test {
 protected:
  // Each temporary stream closes at the end of its statement, so the one-byte files are on disk
  // before any test looks; the second name checks a non-ASCII name.
  void SetUp() override {
    std::ofstream(Path(u"file.psr")).put('x');
    std::ofstream(Path(u"\u00FCber \uFF01.psr")).put('x');
    std::filesystem::create_directory(Path(u"folder"));
  }

  std::filesystem::path Path(const std::u16string& entry) const { return dir_.Path() / entry; }
  bool Exists(const std::u16string& entry) const { return FileExists(Path(entry).u16string()); }

  tarvelle::test::TempDir dir_{"vcl_files_"};
};

TEST_F(FileExistsTest, TrueOnlyForEntriesThatAreNotDirectories) {
  EXPECT_TRUE(Exists(u"file.psr"));
  EXPECT_TRUE(Exists(u"\u00FCber \uFF01.psr"));
  EXPECT_FALSE(Exists(u"folder"));
  EXPECT_FALSE(Exists(u"missing"));
}

#ifndef _WIN32
// Symbolic links need privileges on Windows.
TEST_F(FileExistsTest, LinksCountByWhatTheyPointTo) {
  // One link points to the plain file and one to an entry that never exists; only the first should
  // count.
  std::filesystem::create_symlink(Path(u"file.psr"), Path(u"link"));
  std::filesystem::create_symlink(Path(u"gone"), Path(u"broken"));
  EXPECT_TRUE(Exists(u"link"));
  EXPECT_FALSE(Exists(u"broken"));
}
#endif

TEST_F(FileExistsTest, FalseForNamesThatNameNoFile) {
  EXPECT_FALSE(FileExists(u""));
  // Before the NUL the string names file.psr, so FileExists answers false only if it takes the
  // whole string as the name.
  UnicodeString cut = Path(u"file.psr").u16string();
  cut += u'\0';
  cut += u"junk";
  EXPECT_FALSE(FileExists(cut));
}

}  // namespace
