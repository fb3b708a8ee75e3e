// The forms against the real simulated library: a headset plugged in with
// testengine-sim, in a device folder of the test's own.
#include <gtest/gtest.h>
#include <locale.h>
#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "Unit1.h"
#include "Unit3.h"
#include "ansi.h"
#include "headless.h"
#include "headless_program.h"
#include "temp_dir.h"
#include "utf8.h"

namespace {

namespace headless = vcl::headless;

// In UTF-8: "Merge succeed！" and "Merge failed！", under every code page.
const char kMergeSucceeded[] = "Merge succeed\xef\xbc\x81";
const char kMergeFailed[] = "Merge failed\xef\xbc\x81";

using tarvelle::test::Utf8;

#ifdef _WIN32
// The build tree is on the host, which Wine shows as drive Z:.
std::string NativePath(std::string path) {
  if (path.starts_with("/")) path.insert(0, "Z:");
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}
int ExitCode(int status) { return status; }
// cmd.exe drops the first and the last quote of what it is given.
FILE* OpenPipe(std::string command) {
  command.insert(0, 1, '"');
  command.push_back('"');
  return _popen(command.c_str(), "rb");
}
int ClosePipe(FILE* pipe) { return _pclose(pipe); }
#else
std::string NativePath(std::string path) { return path; }
int ExitCode(int status) { return WEXITSTATUS(status); }
FILE* OpenPipe(const std::string& command) { return popen(command.c_str(), "r"); }
int ClosePipe(FILE* pipe) { return pclose(pipe); }
#endif

UnicodeString Example(const char* name) {
  return ansi::FromUtf8(NativePath(std::string(TARVELLE_EXAMPLES "/") + name));
}

class LibraryRoadTest : public testing::Test {
 protected:
  void SetUp() override { tarvelle::test::StartHeadlessProgram(); }
  void TearDown() override { tarvelle::test::EndHeadlessProgram(); }

  // Runs testengine-sim with the arguments and returns what it printed.
  static std::string Sim(const std::string& arguments) {
    std::string command = NativePath(TESTENGINE_SIM);
    command.insert(0, 1, '"');
    command.append("\" ").append(arguments).append(" 2>&1");
    FILE* pipe = OpenPipe(command);
    std::string output;
    std::array<char, 512> chunk{};
    while (size_t read = fread(chunk.data(), 1, chunk.size(), pipe)) output.append(chunk.data(), read);
    EXPECT_EQ(ExitCode(ClosePipe(pipe)), 0) << command << "\n" << output;
    return output;
  }

 private:
  tarvelle::test::TempDir home_{"tarvelle-road-"};
  tarvelle::test::ScopedEnv testengine_home_{"TESTENGINE_HOME", home_.Path()};
};

TEST_F(LibraryRoadTest, OpenConnectMergeRenamesTheHeadset) {
  Sim("plug");
  headless::AnswerOpenDialog(Example("headset.psr"));
  headless::Click(*Form1->Button2);
  headless::Click(*Form1->Button1);
  EXPECT_EQ(Utf8(Form1->StatusBar1->SimpleText), " Device connected");
  headless::Click(*Form1->Button3);
  EXPECT_EQ(Utf8(Form1->StatusBar1->SimpleText), kMergeSucceeded);
  EXPECT_EQ(Form1->Link.DeviceName(), "Tarvelle Demo");
  EXPECT_TRUE(headless::TakeMessages().empty());
  const std::string shown = Sim("show");
  EXPECT_NE(shown.find("Tarvelle Demo"), std::string::npos) << shown;
}

TEST_F(LibraryRoadTest, ABrokenFileFailsAndTheHeadsetKeepsItsName) {
  Sim("plug");
  headless::AnswerOpenDialog(Example("broken.psr"));
  headless::Click(*Form1->Button2);
  headless::Click(*Form1->Button1);
  headless::Click(*Form1->Button3);
  EXPECT_EQ(Utf8(Form1->StatusBar1->SimpleText), kMergeFailed);
  EXPECT_NE(Sim("show").find("Tarvelle BT"), std::string::npos);
}

TEST_F(LibraryRoadTest, ConnectWithoutAHeadsetFails) {
  headless::AnswerOpenDialog(Example("headset.psr"));
  headless::Click(*Form1->Button2);
  headless::Click(*Form1->Button1);
  EXPECT_EQ(Utf8(Form1->StatusBar1->SimpleText), "No Connection error: ");
  EXPECT_TRUE(Form1->Button1->Enabled);
}

// Names whose characters end in the bytes 0x5C and 0x7C, which alone are a
// backslash and a bar, one of the characters Windows forbids in a name. Code
// page 949 has no such trail bytes; its names end in ASCII letters instead.
// ctest runs each code page's rows under that code page.
struct DoubleByteName {
  unsigned codepage;
  const char* label;
  std::u16string name;
  std::string narrow;
};

void PrintTo(const DoubleByteName& row, std::ostream* out) { *out << row.codepage << " " << row.label; }

const DoubleByteName kDoubleByteNames[] = {
    {932, "Trail5C", u"\u8868.psr", "\x95\x5c.psr"}, {932, "Trail7C", u"\u30dd.psr", "\x83\x7c.psr"},
    {936, "Trail5C", u"\u4e57.psr", "\x81\x5c.psr"}, {936, "Trail7C", u"\u5104.psr", "\x83\x7c.psr"},
    {949, "TrailZ", u"\uac34.psr", "\x81\x5a.psr"},  {949, "Trailz", u"\uac55.psr", "\x81\x7a.psr"},
    {950, "Trail5C", u"\u529f.psr", "\xa5\x5c.psr"}, {950, "Trail7C", u"\u56db.psr", "\xa5\x7c.psr"},
};

class DoubleByteNameRoadTest : public LibraryRoadTest, public testing::WithParamInterface<DoubleByteName> {
 protected:
  // A copy of examples/headset.psr under the name, in a folder of its own.
  std::filesystem::path CopyOfHeadset(const std::u16string& name) {
    const std::filesystem::path copy = files_.Path() / std::filesystem::path(name);
    std::filesystem::copy_file(std::filesystem::path(Example("headset.psr")), copy);
    return copy;
  }

 private:
  tarvelle::test::TempDir files_{"tarvelle-names-"};
};

TEST_P(DoubleByteNameRoadTest, TheFileMerges) {
  const DoubleByteName& row = GetParam();
  ASSERT_EQ(ansi::SystemCodePage(), row.codepage) << "ctest runs this row under its code page";
  ASSERT_EQ(ansi::ToAnsi(row.name), row.narrow);
  Sim("plug");
  headless::AnswerOpenDialog(CopyOfHeadset(row.name).u16string());
  headless::Click(*Form1->Button2);
  EXPECT_EQ(Form1->Edit1->Text, row.name);
  headless::Click(*Form1->Button1);
  headless::Click(*Form1->Button3);
  EXPECT_EQ(Utf8(Form1->StatusBar1->SimpleText), kMergeSucceeded);
  const std::string shown = Sim("show");
  EXPECT_NE(shown.find("Tarvelle Demo"), std::string::npos) << shown;
}

INSTANTIATE_TEST_SUITE_P(DoubleByteNames, DoubleByteNameRoadTest, testing::ValuesIn(kDoubleByteNames),
                         [](const auto& info) {
                           return "cp" + std::to_string(info.param.codepage) + "_" + info.param.label;
                         });

struct GainLocale {
  const char* label;
  const char* numeric_locale;
  const char* gain;
};

class ReadInfoRoadTest : public LibraryRoadTest, public testing::WithParamInterface<GainLocale> {};

TEST_P(ReadInfoRoadTest, TheDialogShowsWhatThePluggedHeadsetHolds) {
#ifndef _WIN32
  // The user's numeric locale, whatever the run's is.
  const locale_t numeric = newlocale(LC_NUMERIC_MASK, GetParam().numeric_locale, static_cast<locale_t>(0));
  ASSERT_NE(numeric, static_cast<locale_t>(0)) << "scripts/install-deps.sh generates this locale";
  freelocale(numeric);
  const tarvelle::test::ScopedEnv no_all("LC_ALL", std::nullopt);  // it would win over LC_NUMERIC
  const tarvelle::test::ScopedEnv numeric_locale("LC_NUMERIC", GetParam().numeric_locale);
#endif
  Sim("plug --name \"Bench 7\" --bdaddr 0012:AB:5A0007 --gain 0xD6 --preamp on");
  headless::Pick(*Form1->ReadInfo1);
  EXPECT_TRUE(headless::TakeMessages().empty());
  ASSERT_TRUE(Form3->Visible);
  EXPECT_EQ(Utf8(Form3->Edit1->Text), "Bench 7");
  EXPECT_EQ(Utf8(Form3->Edit2->Text), "0012");
  EXPECT_EQ(Utf8(Form3->Edit3->Text), "AB");
  EXPECT_EQ(Utf8(Form3->Edit4->Text), "5A0007");
  EXPECT_EQ(Utf8(Form3->Edit5->Text), GetParam().gain);
  EXPECT_TRUE(Form3->CheckBox1->Checked);
  EXPECT_EQ(Utf8(Form1->StatusBar1->SimpleText), " Device connected");
  EXPECT_FALSE(Form1->Link.IsConnected());
}

// Windows fixes the user's locale for the process; the device tests cover it.
INSTANTIATE_TEST_SUITE_P(Locales, ReadInfoRoadTest,
                         testing::Values(GainLocale{"FullStop", "C", "39.5"}
#ifndef _WIN32
                                         ,
                                         GainLocale{"GermanComma", "de_DE.UTF-8", "39,5"}
#endif
                                         ),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
