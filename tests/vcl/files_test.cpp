// File names and the file-existence test.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "vcl.h"

namespace {

struct NameCase {
  std::u16string path;
  std::u16string name;
};

void PrintTo(const NameCase& path, std::ostream* out) { *out << '"' << ansi::ToUtf8(path.path) << '"'; }

class ExtractFileNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(ExtractFileNameTest, KeepsThePartAfterTheLastSlash) {
  EXPECT_EQ(ExtractFileName(GetParam().path), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Paths, ExtractFileNameTest,
                         ::testing::Values(NameCase{u"/home/user/headset.psr", u"headset.psr"},
                                           NameCase{u"headset.psr", u"headset.psr"}, NameCase{u"/home/user/", u""},
                                           NameCase{u"", u""},
                                           NameCase{u"/data/\u00FCber \uFF01.psr", u"\u00FCber \uFF01.psr"},
                                           NameCase{u"C:\\files\\a.psr", u"C:\\files\\a.psr"}));

// A directory holding one of each kind of entry, removed afterwards.
class FileExistsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vcl_files_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    std::FILE* file = std::fopen(Path("file.psr").c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    ASSERT_EQ(mkdir(Path("folder").c_str(), 0755), 0);
    ASSERT_EQ(symlink(Path("file.psr").c_str(), Path("link").c_str()), 0);
    ASSERT_EQ(symlink(Path("gone").c_str(), Path("broken").c_str()), 0);
  }
  void TearDown() override {
    for (const char* entry : {"file.psr", "link", "broken"}) std::remove(Path(entry).c_str());
    rmdir(Path("folder").c_str());
    rmdir(dir_.c_str());
  }

  std::string Path(const std::string& entry) const { return dir_ + "/" + entry; }
  bool Exists(const std::string& entry) const { return FileExists(ansi::FromUtf8(Path(entry))); }

  std::string dir_;
};

TEST_F(FileExistsTest, TrueOnlyForEntriesThatAreNotDirectories) {
  EXPECT_TRUE(Exists("file.psr"));
  EXPECT_TRUE(Exists("link"));
  EXPECT_FALSE(Exists("folder"));
  EXPECT_FALSE(Exists("missing"));
  EXPECT_FALSE(Exists("broken"));
}

TEST_F(FileExistsTest, FalseForNamesThatNameNoFile) {
  EXPECT_FALSE(FileExists(u""));
  UnicodeString cut = ansi::FromUtf8(Path("file.psr"));
  cut += u'\0';
  cut += u"junk";
  EXPECT_FALSE(FileExists(cut));
}

}  // namespace
