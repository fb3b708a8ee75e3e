// testengine-sim, run as the built binary.
#include <gtest/gtest.h>

#ifdef _WIN32
#include "process_win32.h"
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#endif

#include <algorithm>
#include <filesystem>
#include <utility>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "ansi.h"
#include "file_io.h"
#include "scoped_file_ops.h"
#include "temp_home.h"
#include "testengine.h"

#ifndef _WIN32
// The process's own environment, copied into each spawned child's environment with its code page
// replaced.
extern char** environ;
#endif

namespace tarvelle::test {

using namespace testengine;
namespace {

// The examples folder's path as the build configures it; tests append file names such as
// headset.psr to it.
const std::string kExamples = TESTENGINE_EXAMPLES;

// One run of the binary, with its two streams read back from the files they went to. exit_code
// starts at -1, and RunSim keeps that value on POSIX when the child was not started or did not
// exit normally.
struct SimRun {
  int exit_code = -1;
  std::string out;
  std::string err;
};

#ifdef _WIN32

// The handle is inheritable so the started child can write through it. CREATE_ALWAYS empties a
// file left by an earlier run, and readers may share it.
HANDLE CreateOutput(const std::filesystem::path& path) {
  SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
  return ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The child has the code page of the system, which tests cannot choose here.
int RunSim(const std::vector<std::string>& args, const std::filesystem::path& out,
           const std::filesystem::path& err, const std::string& /*codepage*/) {
  const HANDLE out_file = CreateOutput(out);
  const HANDLE err_file = CreateOutput(err);
  // After StartProcess the parent closes its copies of both handles, so the child holds the only
  // ones open.
  const HANDLE process = StartProcess(TESTENGINE_SIM, args, out_file, err_file);
  ::CloseHandle(out_file);
  ::CloseHandle(err_file);
  return WaitForExit(process);
}

#else

// The child sees the environment with the code page given.
int RunSim(std::vector<std::string> args, const std::filesystem::path& out,
           const std::filesystem::path& err, const std::string& codepage) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // In the child, descriptors 1 and 2 are opened on the two files, truncated and with mode 0600,
  // before the binary runs.
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

  // argv[0] is the binary's own path, the same path posix_spawn runs.
  args.insert(args.begin(), TESTENGINE_SIM);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // ANSI_CODEPAGE goes first and any inherited one is dropped, so the child sees exactly the
  // test's value. Every other variable, TESTENGINE_HOME among them, passes through.
  std::vector<std::string> env = {"ANSI_CODEPAGE=" + codepage};
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (!std::string_view(*entry).starts_with("ANSI_CODEPAGE=")) env.emplace_back(*entry);
  }
  std::vector<char*> envp;
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);

  pid_t pid = 0;
  int status = 0;
  int exit_code = -1;
  // A code is read only after a successful spawn, a wait that returns that same pid and a normal
  // exit. A signal, a failed spawn or a failed wait keeps -1.
  if (::posix_spawn(&pid, TESTENGINE_SIM, &actions, nullptr, argv.data(), envp.data()) == 0 &&
      ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
    exit_code = WEXITSTATUS(status);
  }
  // The file actions are destroyed on every path, whether the spawn worked or not.
  posix_spawn_file_actions_destroy(&actions);
  return exit_code;
}

#endif

// Whether the child's code page holds these bytes as given: it is 1252 but
// on Windows, where it is the system's.
bool CodePageHolds([[maybe_unused]] const std::string& utf8) {
#ifdef _WIN32
  // The name counts as held only when the round trip through the ansi conversions gives the same
  // UTF-8 back.
  return ansi::ToUtf8(ansi::ToUnicode(ansi::ToAnsi(ansi::FromUtf8(utf8)))) == utf8;
#else
  // Off Windows the test sets the child's code page itself, so this check never skips.
  return true;
#endif
}

// True only for non-empty text that ends in its single newline: "x\n" passes, while "x\ny\n" and
// "x" do not.
bool IsOneLine(const std::string& text) {
  return !text.empty() && text.back() == '\n' && std::count(text.begin(), text.end(), '\n') == 1;
}

// Each test gets a fresh TempHome. Every Run writes the child's streams to the same two scratch
// files and reads them back.
class SimTest : public ::testing::Test {
 protected:
  // Children see the environment with TESTENGINE_HOME.
  SimRun Run(std::vector<std::string> args) const {
    // Both files are truncated by each run, so a run never reads an earlier run's output.
    const std::filesystem::path out = home_.scratch() / "sim.out";
    const std::filesystem::path err = home_.scratch() / "sim.err";
    SimRun run;
    run.exit_code = RunSim(std::move(args), out, err, codepage_);
    run.out = ReadFile(out);
    run.err = ReadFile(err);
    return run;
  }

  // Runs a command that must succeed, and gives its output.
  std::string Ok(std::vector<std::string> args) const {
    // This is EXPECT, not ASSERT: a failed command is reported with its stderr, and the test goes
    // on with whatever stdout it gave.
    const SimRun run = Run(args);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    return run.out;
  }

  // The first four lines of `show`: the decoded values.
  std::string Decoded() const {
    std::istringstream shown(Ok({"show"}));
    std::string decoded, line;
    // Stops early when show prints fewer than four lines, giving only those.
    for (int i = 0; i < 4 && std::getline(shown, line); ++i) decoded += line + "\n";
    return decoded;
  }

  // Line `index` (from 0) of `show`.
  std::string ShownLine(std::size_t index) const {
    std::istringstream shown(Ok({"show"}));
    std::string line;
    for (std::size_t i = 0; i <= index; ++i) std::getline(shown, line);
    return line;
  }

  TempHome home_;
  // A test that changes it must do so before its first Run, since each child gets it at start; on
  // Windows it is ignored.
  std::string codepage_ = "1252";  // the children's, but on Windows
};

// Plug, unplug, show

TEST_F(SimTest, PlugCreatesAFactoryFreshDevice) {
  Ok({"plug"});
  EXPECT_EQ(Decoded(),
            "name:    Tarvelle BT\n"
            "address: 1234:56:789ABC\n"
            "gain:    C9 (0 dB)\n"
            "pre-amp: on\n");

  // The store is then opened through the library in this process. Raw keys are read with room for
  // up to 64 words and trimmed to the count returned.
  const int32_t handle = engine_open(2, "\\\\.\\usbbt0", 0, 500, 1000);
  ASSERT_NE(handle, 0);
  const auto read = [&](int32_t key) {
    std::vector<uint16_t> words(64);
    uint16_t count = 0;
    EXPECT_EQ(engine_read_key(handle, key, 1, 64, words.data(), &count), 1) << key;
    words.resize(count);
    return words;
  };
  // Names are packed low byte first: 'T' 0x54 and 'a' 0x61 make 0x6154. The eleven characters of
  // "Tarvelle BT" end in 0x0054, the last 'T' with a zero high byte.
  EXPECT_EQ(read(0x0108), (std::vector<uint16_t>{0x6154, 0x7672, 0x6c65, 0x656c, 0x4220, 0x0054}));
  // The address 1234:56:789ABC is stored in four words: 0x0078 and 0x9abc from 789ABC, then
  // 0x0056, then 0x1234.
  EXPECT_EQ(read(0x0001), (std::vector<uint16_t>{0x0078, 0x9abc, 0x0056, 0x1234}));
  // Key 0x2263 has 31 words, all zero except word 6, whose low byte is the C9 of the gain line.
  std::vector<uint16_t> microphone(31, 0);
  microphone[6] = 0x80c9;
  EXPECT_EQ(read(0x2263), microphone);
  engine_close(handle);
}

TEST_F(SimTest, PlugOptionsOverrideFactoryValues) {
  // Lowercase hex and a 0x prefix are accepted, and show prints the address in uppercase.
  Ok({"plug", "--name", "Demo", "--bdaddr", "00a1:5b:0c0d0e", "--gain", "0xcc", "--preamp", "off"});
  EXPECT_EQ(Decoded(),
            "name:    Demo\n"
            "address: 00A1:5B:0C0D0E\n"
            "gain:    CC (9 dB)\n"
            "pre-amp: off\n");
}

// words is the exact text that get prints for key 0108, before its newline.
struct NameCase {
  std::string test_name;
  std::string name;
  std::string words;
  friend void PrintTo(const NameCase& c, std::ostream* os) { *os << c.test_name; }
};

class SimNameEncoding : public SimTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(SimNameEncoding, LowByteFirstWithNulWhenThereIsRoom) {
  // Plug refuses a name the child's code page cannot hold, so such a case is skipped rather than
  // failed.
  if (!CodePageHolds(GetParam().name)) GTEST_SKIP() << "the code page lacks the name's characters";
  Ok({"plug", "--name", GetParam().name});
  EXPECT_EQ(Ok({"get", "0108"}), GetParam().words + "\n");
}

// Joins the given number of copies of word with single spaces: ("6161", 2) gives "6161 6161", and
// 0 gives an empty string.
std::string Repeated(std::string_view word, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) {
    if (i > 0) text += ' ';
    text += word;
  }
  return text;
}

// Even lengths end in a 0000 word, and an odd length puts its NUL in the last word's high byte, as
// "BT!" gives 0x0021. 39 letters give 19 full words and 0x0061, while 40, the longest, fill 20
// words with no NUL. é is the single byte E9.
INSTANTIATE_TEST_SUITE_P(
    Sim, SimNameEncoding,
    ::testing::Values(NameCase{"EvenLength", "Tarvelle", "6154 7672 6c65 656c 0000"},
                      NameCase{"OddLength", "BT!", "5442 0021"}, NameCase{"Empty", "", "0000"},
                      NameCase{"CodePage", "caf\xC3\xA9", "6163 e966 0000"},
                      NameCase{"OneShortOfLongest", std::string(39, 'a'),
                               Repeated("6161", 19) + " 0061"},
                      NameCase{"Longest", std::string(40, 'a'), Repeated("6161", 20)}),
    [](const auto& info) { return info.param.test_name; });

struct ShownNameCase {
  std::string test_name;
  std::string codepage;
  std::string name;   // as given to plug, in UTF-8
  std::string shown;  // the first line of show
  friend void PrintTo(const ShownNameCase& c, std::ostream* os) { *os << c.test_name; }
};

class SimShownName : public SimTest, public ::testing::WithParamInterface<ShownNameCase> {};

// A name is the device's to hold, not the terminal's to obey.
TEST_P(SimShownName, ControlCharactersAreEscaped) {
  const ShownNameCase& name = GetParam();
#ifdef _WIN32
  // On Windows the child cannot be given a code page, so only the 1252 cases run there.
  if (name.codepage != "1252") GTEST_SKIP() << "the child has the system's code page";
#endif
  if (!CodePageHolds(name.name)) GTEST_SKIP() << "the code page lacks the name's characters";
  // Set before plug and show so that both children run under the case's code page.
  codepage_ = name.codepage;
  Ok({"plug", "--name", name.name});
  EXPECT_EQ(ShownLine(0), "name:    " + name.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Sim, SimShownName,
    ::testing::Values(
        ShownNameCase{"Escape", "1252", "\x1b]2;owned\x07\x1b[2J", "\\x1b]2;owned\\x07\\x1b[2J"},
        ShownNameCase{"TabAndDelete", "1252", "a\tb\x7f", "a\\x09b\\x7f"},
        ShownNameCase{"Backslash", "1252", "a\\x1b", "a\\\\x1b"},
        ShownNameCase{"Printable", "1252", "caf\xC3\xA9 ~", "caf\xC3\xA9 ~"},
        ShownNameCase{"C1Control", "65001", "a\xC2\x9B" "2J", "a\\u009b2J"}),
    [](const auto& info) { return info.param.test_name; });

// code is given to plug --gain as written, and shown is the whole gain line after its label.
struct GainCase {
  std::string code;
  std::string shown;
  friend void PrintTo(const GainCase& c, std::ostream* os) { *os << c.code; }
};

class SimGainTable : public SimTest, public ::testing::WithParamInterface<GainCase> {};

TEST_P(SimGainTable, ShowsDecibelsForTabledCodes) {
  Ok({"plug", "--gain", GetParam().code});
  EXPECT_EQ(ShownLine(2), "gain:    " + GetParam().shown);
}

// Codes from C0 to D6 have a decibel value, while BF and D7, one on each side, show none. The code
// itself names each case.
INSTANTIATE_TEST_SUITE_P(Sim, SimGainTable,
                         ::testing::Values(GainCase{"bf", "BF (no dB value)"},
                                           GainCase{"c0", "C0 (-27 dB)"},
                                           GainCase{"c5", "C5 (-11.5 dB)"},
                                           GainCase{"d6", "D6 (39.5 dB)"},
                                           GainCase{"d7", "D7 (no dB value)"}),
                         [](const auto& info) { return info.param.code; });

TEST_F(SimTest, UnplugKeepsContentsForThePlugThatFollows) {
  Ok({"plug"});
  Ok({"set", "0300", "1", "2", "3"});
  Ok({"unplug"});
  // The set key survives the unplug, but meanwhile opening through the library fails and show
  // exits 1.
  EXPECT_EQ(engine_open(2, "\\\\.\\usbbt0", 0, 500, 1000), 0);
  EXPECT_EQ(Run({"show"}).exit_code, 1);

  // Replugging restores the old contents and applies only the options given, here the gain, and
  // leaves the .unplugged folder empty.
  Ok({"plug", "--gain", "d0"});
  EXPECT_TRUE(std::filesystem::is_empty(home_.devices() / ".unplugged"));
  EXPECT_EQ(Ok({"get", "0300"}), "0001 0002 0003\n");
  EXPECT_EQ(Decoded(),
            "name:    Tarvelle BT\naddress: 1234:56:789ABC\ngain:    D0 (21.5 dB)\n"
            "pre-amp: on\n");
}

// A handle from before the unplug must not reach the store once it is plugged again: its read says
// 0, while a fresh open succeeds.
TEST_F(SimTest, HandleFromBeforeAnUnplugStaysDead) {
  Ok({"plug"});
  const int32_t old_handle = engine_open(2, "\\\\.\\usbbt0", 0, 500, 1000);
  ASSERT_NE(old_handle, 0);
  Ok({"unplug"});
  Ok({"plug"});
  uint16_t words[32];
  uint16_t count = 0;
  EXPECT_EQ(engine_read_key(old_handle, 0x0108, 1, 32, words, &count), 0);
  const int32_t new_handle = engine_open(2, "\\\\.\\usbbt0", 0, 500, 1000);
  EXPECT_NE(new_handle, 0);
  engine_close(new_handle);
  engine_close(old_handle);
}

// A handle opened before an unplug, merging after the device was plugged in
// again: the merge has checked that its device is plugged in, and the hands
// unplug and plug while it reads the file to merge, before it writes.
TEST_F(SimTest, MergeThroughAStaleHandleLeavesTheDevicePluggedInAgainAlone) {
  Ok({"plug", "--name", "Old"});
  const int32_t stale = engine_open(2, "\\\\.\\usbbt0", 0, 500, 1000);
  ASSERT_NE(stale, 0);
  // Statics let the capture-less read hook reach the fixture and the flag. std::exchange makes the
  // unplug and plug happen on the first read only.
  static decltype(this) hands;
  static bool replug_pending;
  hands = this;
  replug_pending = true;
  FileOps ops = RealFileOps();
  ops.read = [](NativeFile file, void* data, std::size_t size) {
    if (std::exchange(replug_pending, false)) {
      // These commands run as child processes, so their own file operations do not pass through
      // this hook.
      hands->Ok({"unplug"});
      hands->Ok({"plug", "--name", "New"});
    }
    return RealFileOps().read(file, data, size);
  };
  std::string headset = kExamples + "/headset.psr";
  const int32_t merged = WithFileOps(ops, [&] { return engine_merge_file(stale, headset.data()); });
  engine_close(stale);

  // The hook must have fired, the merge must return 0, the new device's name must stand, and no
  // temporary file may be left beside the store.
  EXPECT_FALSE(replug_pending);
  EXPECT_EQ(merged, 0);
  EXPECT_EQ(ShownLine(0), "name:    New");
  EXPECT_EQ(home_.DeviceDirEntries(), (std::vector<std::string>{".unplugged", "usbbt0.psr"}));
}

#ifdef _WIN32

// Sharing that lets the store's set-aside file be read but not renamed, or
// not even opened.
struct DenialCase {
  std::string name;
  DWORD share;
  friend void PrintTo(const DenialCase& c, std::ostream* os) { *os << c.name; }
};

class SimStuckSetAside : public SimTest, public ::testing::WithParamInterface<DenialCase> {};

// A merge killed between its moves left the store set aside, and another
// program has that file open.
TEST_P(SimStuckSetAside, IsTheDevicesStoreUntilItCanBePutBack) {
  Ok({"plug", "--name", "Mine"});
  const std::filesystem::path aside = home_.devices() / ".usbbt0.psr.tmp.old";
  std::filesystem::rename(home_.Store(), aside);
  // Without FILE_SHARE_DELETE the file cannot be renamed while this handle is open, and with no
  // sharing at all no one else can open it.
  const HANDLE denial = ::CreateFileW(aside.c_str(), GENERIC_READ, GetParam().share, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(denial, INVALID_HANDLE_VALUE) << ::GetLastError();
  // plug, show and an open all run while the denial holds; the checks wait until it is closed.
  const SimRun plug = Run({"plug"});
  const SimRun show = Run({"show"});
  const int32_t handle = engine_open(2, "\\\\.\\usbbt0", 0, 500, 1000);
  const bool store_written = std::filesystem::exists(home_.Store());
  ::CloseHandle(denial);
  engine_close(handle);

  EXPECT_EQ(plug.exit_code, 1) << plug.out;
  EXPECT_TRUE(IsOneLine(plug.err)) << plug.err;
  EXPECT_NE(plug.err.find("cannot be put back"), std::string::npos) << plug.err;
  EXPECT_EQ(show.exit_code, 1) << show.out;
  EXPECT_EQ(handle, 0);
  EXPECT_FALSE(store_written) << "a new store took the set-aside one's place";
  // After the denial is closed, show finds the device named Mine, and the folder holds only
  // usbbt0.psr, with the set-aside name gone.
  EXPECT_EQ(ShownLine(0), "name:    Mine");
  EXPECT_EQ(home_.DeviceDirEntries(), std::vector<std::string>{"usbbt0.psr"});
}

INSTANTIATE_TEST_SUITE_P(Sim, SimStuckSetAside,
                         ::testing::Values(DenialCase{"NoRename", FILE_SHARE_READ | FILE_SHARE_WRITE},
                                           DenialCase{"NoSharing", 0}),
                         [](const auto& info) { return info.param.name; });

#endif

// held_open opens the device through the library before the leftover is written and keeps it open
// across the second plug.
struct LeftoverCase {
  std::string name;
  std::vector<std::string> before_plug;  // sim commands after the first plug
  bool held_open;                        // while this process holds the device
  std::vector<std::string> entries;      // the device directory after the plug
  friend void PrintTo(const LeftoverCase& c, std::ostream* os) { *os << c.name; }
};

class SimPlugAfterCrash : public SimTest, public ::testing::WithParamInterface<LeftoverCase> {};

// A writer that crashed left a temporary file beside the store.
TEST_P(SimPlugAfterCrash, RemovesLeftoverTempFilesUnlessTheDeviceIsInUse) {
  const LeftoverCase& leftover = GetParam();
  Ok({"plug"});
  if (!leftover.before_plug.empty()) Ok(leftover.before_plug);
  const int32_t handle = leftover.held_open ? engine_open(2, "\\\\.\\usbbt0", 0, 500, 1000) : 0;
  ASSERT_EQ(handle != 0, leftover.held_open);
  // Written after the first plug so that only the second plug can deal with it.
  WriteFile(home_.devices() / ".usbbt0.psr.tmp.999.1", "half a store");
  Ok({"plug"});
  engine_close(handle);
  EXPECT_EQ(home_.DeviceDirEntries(), leftover.entries);
}

// Plugged or unplugged, the second plug removes the leftover. While this process holds the device,
// the plug still succeeds but the leftover stays.
INSTANTIATE_TEST_SUITE_P(
    Sim, SimPlugAfterCrash,
    ::testing::Values(LeftoverCase{"Plugged", {}, false, {"usbbt0.psr"}},
                      LeftoverCase{"Unplugged", {"unplug"}, false, {".unplugged", "usbbt0.psr"}},
                      LeftoverCase{"InUse", {}, true, {".usbbt0.psr.tmp.999.1", "usbbt0.psr"}}),
    [](const auto& info) { return info.param.name; });

#ifndef _WIN32

// A file system without hard links, in an image of its own mounted for one
// test: by the kernel where it has the file system, else by its FUSE driver.
struct ImageCase {
  std::string name;
  std::string mkfs;
  std::vector<std::string> mounts;  // ways to mount IMAGE on DIR, first to work wins
  friend void PrintTo(const ImageCase& c, std::ostream* os) { *os << c.name; }
};

// The shell's status for `command`, its output thrown away.
int Shell(const std::string& command) {
  // std::system gives a wait status on POSIX; a normal exit yields its code, and anything else
  // yields -1.
  const int status = std::system((command + " >/dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Replaces every occurrence and resumes after each replacement, so inserted text is never scanned
// again: ("IMAGE on IMAGE", "IMAGE", "/tmp/i") gives "/tmp/i on /tmp/i".
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
  return text;
}

class SimOnImage : public SimTest, public ::testing::WithParamInterface<ImageCase> {
 protected:
  void SetUp() override {
    // Each missing prerequisite skips the test rather than failing it: root, the mkfs tool, and at
    // least one way to mount.
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a file system image needs root";
    const ImageCase& image = GetParam();
    const std::filesystem::path file = home_.scratch() / "image";
    WriteFile(file, "");
    // 16 << 20 bytes is a 16 MiB image, made as an empty file grown to that size before mkfs
    // formats it.
    std::filesystem::resize_file(file, 16 << 20);
    if (Shell(image.mkfs + " " + file.string()) != 0) {
      GTEST_SKIP() << image.mkfs << " is missing or failed (scripts/install-deps.sh test installs it)";
    }
    mount_ = home_.scratch() / "mount";
    std::filesystem::create_directory(mount_);
    // The mount ways are tried in order with IMAGE and DIR filled in, and the first to exit 0 is
    // kept.
    for (const std::string& way : image.mounts) {
      if (Shell(Replaced(Replaced(way, "IMAGE", file.string()), "DIR", mount_.string())) == 0) {
        mounted_ = true;
        break;
      }
    }
    if (!mounted_) {
      GTEST_SKIP() << "cannot mount a " << image.name
                   << " image here: the kernel lacks the file system or loop devices, and FUSE "
                      "(/dev/fuse) or its driver is missing";
    }
    // The device folder lies one level down inside the mounted file system, so the sim must create
    // it there.
    SetEnv("TESTENGINE_HOME", mount_ / "devices");
  }

  void TearDown() override {
    // mount_ is empty when SetUp skipped before choosing it, and then there is nothing to undo.
    if (mount_.empty()) return;
    if (mounted_) Shell("umount " + mount_.string());
    // A loop device that mount made goes with the mount; one that losetup
    // made is let go by name, mounted or not.
    Shell("losetup -j " + (home_.scratch() / "image").string() +
          " -O NAME -n | xargs -r -n1 losetup -d");
  }

  std::filesystem::path mount_;
  bool mounted_ = false;
};

TEST_P(SimOnImage, PlugRefusesAFolderWithoutHardLinks) {
  const SimRun plug = Run({"plug"});
  EXPECT_EQ(plug.exit_code, 1) << plug.out;
  EXPECT_TRUE(IsOneLine(plug.err)) << plug.err;
  EXPECT_NE(plug.err.find("hard link"), std::string::npos) << plug.err;
  // Nothing but the device's lock, taken before the folder was tried.
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(mount_ / "devices")) {
    left.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(left, std::vector<std::string>{".usbbt0.lock"});
}

// Each file system is mounted by the kernel through a loop device first and by its FUSE driver
// otherwise. The exfat FUSE way gets its loop device from losetup, and TearDown detaches it.
INSTANTIATE_TEST_SUITE_P(
    Sim, SimOnImage,
    ::testing::Values(
        ImageCase{"vfat",
                  "mkfs.vfat",
                  {"mount -t vfat -o loop,umask=077 IMAGE DIR", "fusefat -o rw+ IMAGE DIR"}},
        ImageCase{"exfat",
                  "mkfs.exfat",
                  {"mount -t exfat -o loop,umask=077 IMAGE DIR",
                   "mount.exfat-fuse $(losetup -f --show IMAGE) DIR"}}),
    [](const auto& info) { return info.param.name; });

#endif

// plant puts something unusable where the store should be, and reason is a piece of text that the
// single stderr line must contain.
struct BrokenStoreCase {
  std::string name;
  void (*plant)(const TempHome& home);  // what stands at the store's path
  std::string reason;                   // in the one line on stderr
  friend void PrintTo(const BrokenStoreCase& c, std::ostream* os) { *os << c.name; }
};

class SimPlugBrokenStore : public SimTest, public ::testing::WithParamInterface<BrokenStoreCase> {};

// A store that no one can open is no plugged-in device.
TEST_P(SimPlugBrokenStore, FailsAndSaysWhy) {
  GetParam().plant(home_);
  const SimRun run = Run({"plug"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(IsOneLine(run.err)) << run.err;
  EXPECT_NE(run.err.find(GetParam().reason), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Sim, SimPlugBrokenStore,
    ::testing::Values(
        BrokenStoreCase{"Malformed", [](const TempHome& home) { home.Plug("&0108 6154\n"); },
                        "is malformed: 1:7: expected '='"},
        BrokenStoreCase{"Directory",
                        [](const TempHome& home) {
                          // A directory at the store's path cannot be opened as a store.
                          std::filesystem::create_directory(home.Store());
                        },
                        "the store of device usbbt0"}),
    [](const auto& info) { return info.param.name; });

#ifndef _WIN32

struct PrivateCase {
  std::string name;
  // Each inner vector is one sim command, run in order with Ok. modes pairs a path below scratch
  // with the exact mode it must have.
  std::vector<std::vector<std::string>> commands;
  std::vector<std::pair<std::string, unsigned>> modes;  // below the device folder's parent
  friend void PrintTo(const PrivateCase& c, std::ostream* os) { *os << c.name; }
};

// The device folder is one the sim has to make, two levels deep, and nothing
// masks the modes the sim asks for.
class SimPrivateStore : public SimTest, public ::testing::WithParamInterface<PrivateCase> {
 protected:
  void SetUp() override {
    // Neither state nor state/devices exists yet, so the sim must create both levels.
    SetEnv("TESTENGINE_HOME", home_.scratch() / "state" / "devices");
    // A zero umask lets the modes the sim asks for show unchanged. The old umask is kept for
    // TearDown to restore.
    umask_ = ::umask(0);
  }
  void TearDown() override { ::umask(umask_); }

  mode_t umask_ = 0;
};

// Whoever can open the store can lock it, and so keep the device from its
// user: the folder and its files are the user's alone, after every write.
TEST_P(SimPrivateStore, FolderAndFilesAreTheUsersOwn) {
  for (const std::vector<std::string>& command : GetParam().commands) Ok(command);
  for (const auto& [path, mode] : GetParam().modes) {
    struct stat info;
    ASSERT_EQ(::stat((home_.scratch() / path).c_str(), &info), 0) << path;
    // 07777 keeps the permission bits together with setuid, setgid and sticky, and drops the file
    // type, so 0700 or 0600 must match exactly.
    EXPECT_EQ(info.st_mode & 07777, mode)
        << path << std::oct << " has mode " << (info.st_mode & 07777);
  }
}

// Each command that writes the store is checked afterwards: the folders must be 0700 and the store
// 0600, also inside .unplugged and after a plug brings it back.
INSTANTIATE_TEST_SUITE_P(
    Sim, SimPrivateStore,
    ::testing::Values(
        PrivateCase{"Plug",
                    {{"plug"}},
                    {{"state", 0700}, {"state/devices", 0700}, {"state/devices/usbbt0.psr", 0600}}},
        PrivateCase{"Set", {{"plug"}, {"set", "0300", "1"}}, {{"state/devices/usbbt0.psr", 0600}}},
        PrivateCase{"Remove", {{"plug"}, {"remove", "0108"}}, {{"state/devices/usbbt0.psr", 0600}}},
        PrivateCase{"PlugWithOptions",
                    {{"plug"}, {"plug", "--name", "Mine"}},
                    {{"state/devices/usbbt0.psr", 0600}}},
        PrivateCase{"Unplug",
                    {{"plug"}, {"unplug"}},
                    {{"state/devices/.unplugged", 0700},
                     {"state/devices/.unplugged/usbbt0.psr", 0600}}},
        PrivateCase{"PlugAfterUnplug",
                    {{"plug"}, {"unplug"}, {"plug"}},
                    {{"state/devices/usbbt0.psr", 0600}}}),
    [](const auto& info) { return info.param.name; });

#endif

TEST_F(SimTest, DeviceOptionPicksAnotherDevice) {
  Ok({"--device", "other1", "plug"});
  EXPECT_EQ(home_.DeviceDirEntries(), std::vector<std::string>{"other1.psr"});
  // show without --device asks for a device that was never plugged, so it fails.
  EXPECT_EQ(Run({"show"}).exit_code, 1);
}

// One key at a time

TEST_F(SimTest, SetGetAndRemoveOneKey) {
  Ok({"plug"});
  // 0x300, 300 and 0300 name the same key. Words take an optional 0x and print as four hex digits,
  // here abcd and 0012.
  Ok({"set", "0x300", "abcd", "0x12"});
  EXPECT_EQ(Ok({"get", "0300"}), "abcd 0012\n");
  // set with no words stores the key empty, and get then prints just a newline.
  Ok({"set", "300"});
  EXPECT_EQ(Ok({"get", "300"}), "\n");
  Ok({"remove", "0300"});

  // Once removed, the key is missing, so get and remove both exit 1 with one line, while the
  // untouched name key stays.
  for (const char* command : {"get", "remove"}) {
    const SimRun run = Run({command, "0300"});
    EXPECT_EQ(run.exit_code, 1) << command;
    EXPECT_TRUE(IsOneLine(run.err)) << run.err;
  }
  EXPECT_EQ(Ok({"get", "0108"}), "6154 7672 6c65 656c 4220 0054\n");
}

class SimWhileOpen : public SimTest,
                     public ::testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(SimWhileOpen, IsRefusedAndChangesNothing) {
  Ok({"plug"});
  // The store's bytes before and after must match, so a refused command writes nothing.
  const std::string before = home_.StoreBytes();
  const int32_t handle = engine_open(2, "\\\\.\\usbbt0", 0, 500, 1000);
  ASSERT_NE(handle, 0);
  const SimRun run = Run(GetParam());
  engine_close(handle);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_TRUE(IsOneLine(run.err)) << run.err;
  EXPECT_NE(run.err.find("in use"), std::string::npos) << run.err;
  EXPECT_EQ(home_.StoreBytes(), before);
}

// Reading one key, changing one, removing one and replugging with options are all refused while
// the library holds the device. The command word names each case.
INSTANTIATE_TEST_SUITE_P(Sim, SimWhileOpen,
                         ::testing::Values(std::vector<std::string>{"get", "0108"},
                                           std::vector<std::string>{"set", "0108", "1"},
                                           std::vector<std::string>{"remove", "0108"},
                                           std::vector<std::string>{"plug", "--gain", "cc"}),
                         [](const auto& info) { return info.param[0]; });

// Unlike get, show still reads while the library holds the device.
TEST_F(SimTest, ShowReadsWhileTheDeviceIsOpen) {
  Ok({"plug"});
  const int32_t handle = engine_open(2, "\\\\.\\usbbt0", 0, 500, 1000);
  ASSERT_NE(handle, 0);
  EXPECT_EQ(ShownLine(0), "name:    Tarvelle BT");
  engine_close(handle);
}

// check

TEST_F(SimTest, CheckReportsTheBrokenExample) {
  const std::string broken = kExamples + "/broken.psr";
  // A malformed file is reported on stdout as path:line:column and a reason, with stderr empty and
  // exit code 1.
  const SimRun run = Run({"check", broken});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, broken + ":3:7: expected '='\n");
  EXPECT_EQ(run.err, "");
}

TEST_F(SimTest, CheckPassesGoodFilesInSilence) {
  const SimRun run = Run({"check", kExamples + "/headset.psr"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, "");
}

TEST_F(SimTest, CheckReportsEachBadFileOnce) {
  const std::string missing = Utf8(home_.scratch() / "missing.psr");
  // A broken, a good and a missing file give two lines, one for each bad file and none for the
  // good one.
  const SimRun run = Run({"check", kExamples + "/broken.psr", kExamples + "/headset.psr", missing});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 2) << run.out;
  EXPECT_NE(run.out.find(missing + ": "), std::string::npos) << run.out;
}

// A file's name is the user's to give, not the terminal's to obey: it is
// escaped as show escapes a device's name.
TEST_F(SimTest, CheckEscapesControlCharactersInFileNames) {
  // A missing file whose name holds ESC and BEL; the good file after it keeps the output to one
  // line.
  const std::string missing = Utf8(home_.scratch()) + "/no\x1b]2;owned\x07.psr";
  const SimRun run = Run({"check", missing, kExamples + "/headset.psr"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_TRUE(IsOneLine(run.out)) << run.out;
  EXPECT_TRUE(run.out.starts_with(Utf8(home_.scratch()) + "/no\\x1b]2;owned\\x07.psr: "))
      << run.out;
  // Neither a raw ESC nor a raw BEL may reach the output anywhere.
  EXPECT_EQ(run.out.find_first_of("\x1b\x07"), std::string::npos) << run.out;
}

#ifndef _WIN32

// Windows allows no control character in a file name.
TEST_F(SimTest, CheckEscapesTheNameOfABadFile) {
  // Here the file exists and its content fails to parse, so the escaped name comes with the 1:7
  // position.
  const std::string bad = home_.WriteScratch("bad\x1b[2J.psr", "&0108 6154\n");
  const SimRun run = Run({"check", bad});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, Utf8(home_.scratch()) + "/bad\\x1b[2J.psr:1:7: expected '='\n");
}

#endif

// Usage errors

struct UsageCase {
  std::string name;
  std::vector<std::string> args;
  friend void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }
};

class SimUsageError : public SimTest, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(SimUsageError, ExitsTwoWithOneLineAndTouchesNoDevice) {
  const SimRun run = Run(GetParam().args);
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_TRUE(IsOneLine(run.err)) << run.err;
  EXPECT_TRUE(run.err.starts_with("testengine-sim: ")) << run.err;
  EXPECT_EQ(run.out, "");
  // The device folder must stay empty: a usage error is caught before any lock or store is made.
  EXPECT_TRUE(home_.DeviceDirEntries().empty());
}

// "set 0108" followed by the given number of 0 words; 4097 of them count as too many.
std::vector<std::string> SetWithWords(std::size_t count) {
  std::vector<std::string> args = {"set", "0108"};
  args.insert(args.end(), count, "0");
  return args;
}

// Bad keys, words, device names and plug options count as usage errors. So do a missing command,
// key, value or file list, too many words and an extra argument.
INSTANTIATE_TEST_SUITE_P(
    Sim, SimUsageError,
    ::testing::Values(UsageCase{"UnknownCommand", {"frobnicate"}},
                      UsageCase{"UnknownGlobalOption", {"--verbose", "show"}},
                      UsageCase{"NoCommand", {"--device", "usbbt1"}},
                      UsageCase{"BadDeviceName", {"--device", "USB0", "plug"}},
                      UsageCase{"WindowsDeviceName", {"--device", "com1", "plug"}},
                      UsageCase{"KeyNotHex", {"get", "xyz"}},
                      UsageCase{"KeyTooLong", {"get", "10000"}},
                      UsageCase{"KeyOnlyPrefix", {"get", "0x"}}, UsageCase{"KeyMissing", {"get"}},
                      UsageCase{"WordTooLong", {"set", "0108", "12345"}},
                      UsageCase{"WordNotHex", {"set", "0108", "12g4"}},
                      UsageCase{"WordNegative", {"set", "0108", "-1"}},
                      UsageCase{"TooManyWords", SetWithWords(4097)},
                      UsageCase{"ExtraArgument", {"unplug", "now"}},
                      UsageCase{"CheckWithoutFiles", {"check"}},
                      UsageCase{"GainTooLarge", {"plug", "--gain", "100"}},
                      UsageCase{"AddressTooShort", {"plug", "--bdaddr", "1234:56:789AB"}},
                      UsageCase{"AddressNotHex", {"plug", "--bdaddr", "1234:5G:789ABC"}},
                      UsageCase{"PreampNeitherOnNorOff", {"plug", "--preamp", "maybe"}},
                      UsageCase{"NameTooLong", {"plug", "--name", std::string(41, 'a')}},
                      // '?' in the store for what the code page lacks
                      UsageCase{"NameOutsideTheCodePage",
                                {"plug", "--name", "Bench \u2603 \u6f22\u5b57"}},
                      UsageCase{"OptionWithoutValue", {"plug", "--name"}},
                      UsageCase{"UnknownPlugOption", {"plug", "--colour", "red"}}),
    [](const auto& info) { return info.param.name; });

// --help exits 0 with the usage on stdout. No arguments at all exits 2 with the usage on stderr,
// not in the one-line testengine-sim: form.
TEST_F(SimTest, HelpGoesToStdoutAndNoArgumentsIsAUsageError) {
  const SimRun help = Run({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_TRUE(help.out.starts_with("usage: testengine-sim")) << help.out;
  const SimRun bare = Run({});
  EXPECT_EQ(bare.exit_code, 2);
  EXPECT_TRUE(bare.err.starts_with("usage: testengine-sim")) << bare.err;
}

// Every way of asking for help, Windows' own /? and -? too, gives what --help
// gives, before any command.
struct HelpCase {
  std::string name;
  std::string option;
  friend void PrintTo(const HelpCase& c, std::ostream* os) { *os << c.option; }
};

class SimHelp : public SimTest, public ::testing::WithParamInterface<HelpCase> {};

TEST_P(SimHelp, PrintsTheUsage) {
  const SimRun help = Run({"--help"});
  // No device is plugged in this fresh home, so show would fail if it ran. Exit 0 and help's own
  // output show that the help option took effect first.
  const SimRun asked = Run({GetParam().option, "show"});
  EXPECT_EQ(asked.exit_code, 0) << asked.err;
  EXPECT_EQ(asked.out, help.out);
  EXPECT_EQ(asked.err, "");
}

INSTANTIATE_TEST_SUITE_P(Sim, SimHelp,
                         ::testing::Values(HelpCase{"DashH", "-h"}, HelpCase{"SlashQuestionMark", "/?"},
                                           HelpCase{"DashQuestionMark", "-?"}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tarvelle::test
