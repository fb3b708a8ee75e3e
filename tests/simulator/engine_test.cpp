#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "ansi.h"
#include "file_io.h"
#include "scoped_file_ops.h"
#include "psr.h"
#include "store.h"
#include "temp_home.h"
#include "testengine.h"

namespace tarvelle::test {

using namespace testengine;
namespace {

constexpr int32_t kUsb = 2;
constexpr const char* kDevice = "\\\\.\\usbbt0";
constexpr uint16_t kSentinel = 0xdead;
const std::string kExamples = TESTENGINE_EXAMPLES;

// Hand-written, so a rewrite by the library would show in the bytes.
constexpr std::string_view kStore =
    "// a device as it was left\n"
    "&0001 = 0078 9abc 0056 1234\n"
    "&0108 = 6154 7672 6c65 656c 0000   // \"Tarvelle\"\n"
    "&0200 =\n";
const std::vector<uint16_t> kStoredName = {0x6154, 0x7672, 0x6c65, 0x656c, 0x0000};
const std::vector<uint16_t> kStoredAddress = {0x0078, 0x9abc, 0x0056, 0x1234};

// A key's words in a parsed store; nothing when it is absent.
std::optional<std::vector<uint16_t>> StoredWords(const PsrKeys& keys, uint16_t key) {
  const auto words = keys.Find(key);
  if (!words) return std::nullopt;
  return std::vector<uint16_t>(words->begin(), words->end());
}

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override { home_.Plug(kStore); }

  void TearDown() override {
    for (int32_t handle : opened_) engine_close(handle);
    SetFileOpsForTest(nullptr);
  }

  int32_t Open(const char* device = kDevice) {
    const int32_t handle = engine_open(kUsb, device, 0, 500, 1000);
    if (handle != 0) opened_.push_back(handle);
    return handle;
  }

  static int32_t Merge(int32_t handle, std::string path) {
#ifdef _WIN32
    return engine_merge_file(handle, path.data());
#else
    // A merge that blocks (on a FIFO, say) or loops ends the run instead of
    // hanging it.
    ::alarm(60);
    const int32_t merged = engine_merge_file(handle, path.data());
    ::alarm(0);
    return merged;
#endif
  }

  // The key's value read through the library; nothing if the read fails.
  static std::optional<std::vector<uint16_t>> ReadKey(int32_t handle, uint16_t key) {
    std::vector<uint16_t> words(kMaxWordsPerKey);
    const auto capacity = static_cast<int32_t>(words.size());
    uint16_t count = 0;
    if (engine_read_key(handle, key, 1, capacity, words.data(), &count) != 1) return std::nullopt;
    words.resize(count);
    return words;
  }

  TempHome home_;
  std::vector<int32_t> opened_;
};

// Open

struct OpenCase {
  std::string name;
  int32_t transport;
  std::optional<std::string> device;  // nothing: a null pointer
  friend void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }
};

class EngineOpenFailure : public EngineTest, public ::testing::WithParamInterface<OpenCase> {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Each is a store that exists, so only the path's form can refuse it.
    home_.Plug(kStore, std::string(33, 'a'));
    home_.Plug(kStore, "USBBT0");
    home_.Plug("&0108 6154\n", "broken");
    std::filesystem::create_directory(home_.Store("folder"));
  }
};

TEST_P(EngineOpenFailure, ReturnsZero) {
  const OpenCase& open = GetParam();
  const std::string device = open.device.value_or("");
  EXPECT_EQ(engine_open(open.transport, open.device ? device.c_str() : nullptr, 0, 500, 1000), 0);
}

INSTANTIATE_TEST_SUITE_P(Engine, EngineOpenFailure,
                         ::testing::Values(OpenCase{"TransportNotUsb", 1, kDevice},
                                           OpenCase{"NullDevice", kUsb, std::nullopt},
                                           OpenCase{"NoPrefix", kUsb, "usbbt0"},
                                           OpenCase{"SlashPrefix", kUsb, "//./usbbt0"},
                                           OpenCase{"EmptyName", kUsb, "\\\\.\\"},
                                           OpenCase{"UpperCaseName", kUsb, "\\\\.\\USBBT0"},
                                           OpenCase{"NameTooLong", kUsb,
                                                    "\\\\.\\" + std::string(33, 'a')},
                                           OpenCase{"PathInName", kUsb, "\\\\.\\../devices/usbbt0"},
                                           OpenCase{"Unplugged", kUsb, "\\\\.\\usbbt9"},
                                           OpenCase{"MalformedStore", kUsb, "\\\\.\\broken"},
                                           OpenCase{"StoreNotAFile", kUsb, "\\\\.\\folder"}),
                         [](const auto& info) { return info.param.name; });

TEST_F(EngineTest, OpensAnyWellFormedName) {
  const std::vector<std::string> names = {"a", "usbbt0", "0123456789", std::string(32, 'z')};
  for (const std::string& name : names) {
    home_.Plug(kStore, name);
    const std::string device = "\\\\.\\" + name;
    EXPECT_NE(Open(device.c_str()), 0) << name;
  }
}

struct ReservedNameCase {
  std::string name;
  bool reserved;  // a name Windows keeps for a device
  friend void PrintTo(const ReservedNameCase& c, std::ostream* os) { *os << c.name; }
};

class EngineReservedName : public EngineTest,
                           public ::testing::WithParamInterface<ReservedNameCase> {};

// On Windows <dir>\com1.psr would name a serial port; the name means the same
// on every platform, so it is refused everywhere.
TEST_P(EngineReservedName, IsRefusedOnEveryPlatformAndItsNearMissesAreNot) {
  const ReservedNameCase& name = GetParam();
  EXPECT_EQ(IsValidDeviceName(name.name), !name.reserved);
  EXPECT_EQ(DevicePaths::For(name.name).has_value(), !name.reserved);
#ifndef _WIN32
  // Elsewhere it could be a plain file: only the name can refuse it.
  home_.Plug(kStore, name.name);
  const std::string device = "\\\\.\\" + name.name;
  EXPECT_EQ(Open(device.c_str()) != 0, !name.reserved);
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Engine, EngineReservedName,
    ::testing::Values(ReservedNameCase{"con", true}, ReservedNameCase{"nul", true},
                      ReservedNameCase{"aux", true}, ReservedNameCase{"prn", true},
                      ReservedNameCase{"com1", true}, ReservedNameCase{"com9", true},
                      ReservedNameCase{"lpt1", true}, ReservedNameCase{"lpt9", true},
                      ReservedNameCase{"com10", false}, ReservedNameCase{"lpt10", false},
                      ReservedNameCase{"con1", false}, ReservedNameCase{"nul0", false},
                      ReservedNameCase{"com", false}, ReservedNameCase{"xcom1", false},
                      ReservedNameCase{"auxx", false}),
    [](const auto& info) { return info.param.name; });

TEST_F(EngineTest, SecondOpenFailsWhileFirstIsHeld) {
  ASSERT_NE(Open(), 0);
  EXPECT_EQ(Open(), 0);
}

TEST_F(EngineTest, HandlesCountUpAndAreNeverReused) {
  const int32_t first = Open();
  ASSERT_GT(first, 0);
  EXPECT_EQ(engine_close(first), 1);
  const int32_t second = Open();
  EXPECT_GT(second, first);
}

TEST_F(EngineTest, CloseIsAlwaysHarmless) {
  const int32_t handle = Open();
  ASSERT_NE(handle, 0);
  for (int32_t other : {0, -1, handle + 1000}) EXPECT_EQ(engine_close(other), 1) << other;
  EXPECT_EQ(Open(), 0) << "closing other handles released the device";
  EXPECT_EQ(engine_close(handle), 1);
  EXPECT_EQ(engine_close(handle), 1);
  EXPECT_NE(Open(), 0);
}

TEST_F(EngineTest, OpenRemovesThisDevicesLeftoverTempFiles) {
  WriteFile(home_.devices() / ".usbbt0.psr.tmp.999.1", "half a store");
  WriteFile(home_.devices() / ".usbbt01.psr.tmp.999.1", "another device's");
  ASSERT_NE(Open(), 0);
  EXPECT_EQ(home_.DeviceDirEntries(),
            (std::vector<std::string>{".usbbt01.psr.tmp.999.1", "usbbt0.psr"}));
}

// The lock keeps other holders out, not readers.
TEST_F(EngineTest, StoreOfAnOpenDeviceStaysReadable) {
  ASSERT_NE(Open(), 0);
  EXPECT_EQ(home_.StoreBytes(), kStore);
  EXPECT_EQ(ReadRegularFile(Utf8(home_.Store()), kMaxFileBytes).text, kStore);
  EXPECT_EQ(Open(), 0);
}

TEST_F(EngineTest, RefusedOpenLeavesTheHoldersTempFilesAlone) {
  ASSERT_NE(Open(), 0);
  WriteFile(home_.devices() / ".usbbt0.psr.tmp.999.1", "being written");
  ASSERT_EQ(Open(), 0);
  EXPECT_TRUE(std::filesystem::exists(home_.devices() / ".usbbt0.psr.tmp.999.1"));
}

// Where devices live

// Unset for a null value.
std::optional<std::filesystem::path> Value(const char* text) {
  if (text == nullptr) return std::nullopt;
  return std::filesystem::path(text);
}

struct DirectoryCase {
  std::string name;
  const char* home;      // TESTENGINE_HOME
  const char* fallback;  // XDG_STATE_HOME, or LOCALAPPDATA on Windows
  std::string expected;  // HOME is /home/u
  friend void PrintTo(const DirectoryCase& c, std::ostream* os) { *os << c.name; }
};

#ifdef _WIN32
constexpr const char* kFallbackVariable = "LOCALAPPDATA";
#else
constexpr const char* kFallbackVariable = "XDG_STATE_HOME";
#endif

// The variables as each case sets them, and as they were again afterwards.
class DeviceDirectoryTest : public ::testing::TestWithParam<DirectoryCase> {
 private:
  ScopedEnv home_{"TESTENGINE_HOME", Value(GetParam().home)};
  ScopedEnv fallback_{kFallbackVariable, Value(GetParam().fallback)};
  ScopedEnv user_home_{"HOME", std::filesystem::path("/home/u")};
};

// A relative folder would be another one in each working directory.
TEST_P(DeviceDirectoryTest, RelativeFoldersAreIgnored) {
  EXPECT_EQ(DeviceDirectory(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Engine, DeviceDirectoryTest,
#ifdef _WIN32
    ::testing::Values(
        DirectoryCase{"AbsoluteHome", "C:\\devices", "C:\\local", "C:\\devices"},
        DirectoryCase{"RelativeHome", "devices", "C:\\local", "C:\\local\\testengine"},
        DirectoryCase{"DriveRelativeHome", "C:devices", "C:\\local", "C:\\local\\testengine"},
        DirectoryCase{"RootRelativeHome", "\\devices", "C:\\local", "C:\\local\\testengine"}),
#else
    ::testing::Values(
        DirectoryCase{"AbsoluteHome", "/srv/devices", "/x/state", "/srv/devices"},
        DirectoryCase{"RelativeHome", "devices", "/x/state", "/x/state/testengine"},
        DirectoryCase{"DotRelativeHome", "./devices", nullptr, "/home/u/.local/state/testengine"},
        DirectoryCase{"AbsoluteState", nullptr, "/x/state", "/x/state/testengine"},
        DirectoryCase{"RelativeState", nullptr, "state", "/home/u/.local/state/testengine"},
        DirectoryCase{"BothRelative", "devices", "state", "/home/u/.local/state/testengine"}),
#endif
    [](const auto& info) { return info.param.name; });

// Read

class EngineReadTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    handle_ = Open();
    ASSERT_NE(handle_, 0);
    words_.fill(kSentinel);
  }

  int32_t Read(int32_t key, int32_t capacity) {
    return engine_read_key(handle_, key, 1, capacity, words_.data(), &count_);
  }

  bool Untouched() const {
    return count_ == kSentinel &&
           std::all_of(words_.begin(), words_.end(), [](uint16_t w) { return w == kSentinel; });
  }

  int32_t handle_ = 0;
  std::array<uint16_t, 32> words_;
  uint16_t count_ = kSentinel;
};

TEST_F(EngineReadTest, CopiesValueAndWritesNothingPastIt) {
  ASSERT_EQ(Read(0x0108, static_cast<int32_t>(words_.size())), 1);
  ASSERT_EQ(count_, kStoredName.size());
  EXPECT_TRUE(std::equal(kStoredName.begin(), kStoredName.end(), words_.begin()));
  EXPECT_TRUE(std::all_of(words_.begin() + kStoredName.size(), words_.end(),
                          [](uint16_t w) { return w == kSentinel; }));
}

TEST_F(EngineReadTest, ValueFillingCapacityExactlyIsRead) {
  ASSERT_EQ(Read(0x0108, static_cast<int32_t>(kStoredName.size())), 1);
  EXPECT_EQ(count_, kStoredName.size());
  EXPECT_EQ(words_[kStoredName.size()], kSentinel);
}

TEST_F(EngineReadTest, CapacityOnlyBounds) {
  ASSERT_EQ(Read(0x0108, INT32_MAX), 1);
  EXPECT_EQ(count_, kStoredName.size());
  EXPECT_EQ(words_[kStoredName.size()], kSentinel);
}

TEST_F(EngineReadTest, EmptyValueIsReadWithCapacityZero) {
  ASSERT_EQ(Read(0x0200, 0), 1);
  EXPECT_EQ(count_, 0);
}

TEST_F(EngineReadTest, AbsentKeyIsTwo) {
  for (int32_t key : {0x0300, 0x10108, -1}) {
    EXPECT_EQ(Read(key, 32), 2) << key;
    EXPECT_TRUE(Untouched()) << key;
  }
}

TEST_F(EngineReadTest, ValueLongerThanCapacityIsThreeAndWritesNothing) {
  EXPECT_EQ(Read(0x0108, static_cast<int32_t>(kStoredName.size()) - 1), 3);
  EXPECT_TRUE(Untouched());
}

struct BadReadCase {
  std::string name;
  bool closed_handle;
  int32_t store;
  int32_t capacity;
  bool null_words;
  bool null_count;
  friend void PrintTo(const BadReadCase& c, std::ostream* os) { *os << c.name; }
};

class EngineBadRead : public EngineReadTest, public ::testing::WithParamInterface<BadReadCase> {};

TEST_P(EngineBadRead, IsZeroAndWritesNothing) {
  const BadReadCase& bad = GetParam();
  if (bad.closed_handle) engine_close(handle_);
  EXPECT_EQ(
      engine_read_key(handle_, 0x0108, bad.store, bad.capacity,
                      bad.null_words ? nullptr : words_.data(), bad.null_count ? nullptr : &count_),
      0);
  EXPECT_TRUE(Untouched());
}

INSTANTIATE_TEST_SUITE_P(Engine, EngineBadRead,
                         ::testing::Values(BadReadCase{"ClosedHandle", true, 1, 32, false, false},
                                           BadReadCase{"StoreZero", false, 0, 32, false, false},
                                           BadReadCase{"StoreTwo", false, 2, 32, false, false},
                                           BadReadCase{"NegativeCapacity", false, 1, -1, false,
                                                       false},
                                           BadReadCase{"NullWords", false, 1, 32, true, false},
                                           BadReadCase{"NullCount", false, 1, 32, false, true}),
                         [](const auto& info) { return info.param.name; });

TEST_F(EngineReadTest, UnknownHandlesReadNothing) {
  for (int32_t handle : {0, handle_ + 1000}) {
    EXPECT_EQ(engine_read_key(handle, 0x0108, 1, 32, words_.data(), &count_), 0) << handle;
  }
  EXPECT_TRUE(Untouched());
}

TEST_F(EngineReadTest, UnpluggedDeviceReadsAndMergesNothing) {
  std::filesystem::rename(home_.Store(), home_.scratch() / "aside.psr");
  EXPECT_EQ(Read(0x0108, 32), 0);
  EXPECT_TRUE(Untouched());
  EXPECT_EQ(Merge(handle_, kExamples + "/headset.psr"), 0);
  EXPECT_FALSE(std::filesystem::exists(home_.Store())) << "the merge plugged the device back in";
}

TEST_F(EngineReadTest, StoreReplacedBehindTheHandleCountsAsUnplugged) {
  std::filesystem::rename(home_.Store(), home_.scratch() / "old.psr");
  home_.Plug(kStore);
  EXPECT_EQ(Read(0x0108, 32), 0);
}

// Merge

TEST_F(EngineTest, MergeOfBrokenExampleChangesNothing) {
  const int32_t handle = Open();
  ASSERT_NE(handle, 0);
  EXPECT_EQ(Merge(handle, kExamples + "/broken.psr"), 0);
  EXPECT_EQ(home_.StoreBytes(), kStore);
  EXPECT_EQ(ReadKey(handle, 0x0108), kStoredName);
}

// The example as the repository has it, and with the CRLF line ends the
// Windows kit gives it.
class EngineHeadsetExampleTest : public EngineTest, public ::testing::WithParamInterface<std::string> {
 protected:
  std::string Example() const {
    std::string text = ReadFile(kExamples + "/headset.psr");
    if (GetParam() == "Crlf") {
      for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2)) {
        text.insert(at, 1, '\r');
      }
    }
    return home_.WriteScratch("headset.psr", text);
  }
};

TEST_P(EngineHeadsetExampleTest, MergeReachesTheStore) {
  const int32_t handle = Open();
  ASSERT_NE(handle, 0);
  ASSERT_EQ(Merge(handle, Example()), 1);
  engine_close(handle);

  const int32_t reopened = Open();
  ASSERT_NE(reopened, 0);
  // "Tarvelle Demo", NUL-ended
  EXPECT_EQ(ReadKey(reopened, 0x0108),
            (std::vector<uint16_t>{0x6154, 0x7672, 0x6c65, 0x656c, 0x4420, 0x6d65, 0x006f}));
  const auto microphone = ReadKey(reopened, 0x2263);
  ASSERT_TRUE(microphone);
  ASSERT_EQ(microphone->size(), 31u);
  EXPECT_EQ((*microphone)[6], 0x00cc);
  EXPECT_EQ(ReadKey(reopened, 0x0001), kStoredAddress);
}

INSTANTIATE_TEST_SUITE_P(LineEnds, EngineHeadsetExampleTest, ::testing::Values("Lf", "Crlf"),
                         [](const auto& info) { return info.param; });

TEST_F(EngineTest, MergeReplacesWholeValuesAndKeepsOtherKeys) {
  const int32_t handle = Open();
  ASSERT_NE(handle, 0);
  ASSERT_EQ(Merge(handle, home_.WriteScratch("short.psr", "&0108 = 1\n&0300 = 2 3\n")), 1);
  EXPECT_EQ(ReadKey(handle, 0x0108), std::vector<uint16_t>{1});
  EXPECT_EQ(ReadKey(handle, 0x0300), (std::vector<uint16_t>{2, 3}));
  EXPECT_EQ(ReadKey(handle, 0x0001), kStoredAddress);
  EXPECT_EQ(ReadKey(handle, 0x0200), std::vector<uint16_t>{});
  const ParseResult stored = ParsePsr(home_.StoreBytes());
  ASSERT_FALSE(stored.error);
  EXPECT_EQ(StoredWords(stored.keys, 0x0108), std::vector<uint16_t>{1});
}

TEST_F(EngineTest, MergeOfEmptyOrLargestFileSucceedsAndChangesNoKey) {
  const int32_t handle = Open();
  ASSERT_NE(handle, 0);
  // Blanks only: a valid file of exactly the size limit.
  for (std::size_t size : {std::size_t{0}, kMaxFileBytes}) {
    EXPECT_EQ(Merge(handle, home_.WriteScratch("blank.psr", std::string(size, ' '))), 1) << size;
    EXPECT_EQ(ReadKey(handle, 0x0108), kStoredName) << size;
  }
}

TEST_F(EngineTest, MergeConvertsThePathFromTheCodePage) {
  const std::string utf8 = home_.WriteScratch("caf\xC3\xA9.psr", "&0300 = 1\n");
  std::string narrow = ansi::ToAnsi(ansi::FromUtf8(utf8));
  if (narrow == utf8 || narrow.find('?') != std::string::npos) {
    GTEST_SKIP() << "the code page leaves nothing to convert";
  }
  const int32_t handle = Open();
  ASSERT_NE(handle, 0);
  EXPECT_EQ(engine_merge_file(handle, narrow.data()), 1);
  EXPECT_EQ(ReadKey(handle, 0x0300), std::vector<uint16_t>{1});
}

TEST_F(EngineTest, MergeNeedsAnOpenHandleAndAPath) {
  const std::string headset = kExamples + "/headset.psr";
  EXPECT_EQ(Merge(0, headset), 0);
  const int32_t handle = Open();
  ASSERT_NE(handle, 0);
  EXPECT_EQ(engine_merge_file(handle, nullptr), 0);
  engine_close(handle);
  EXPECT_EQ(Merge(handle, headset), 0);
  EXPECT_EQ(home_.StoreBytes(), kStore);
}

TEST_F(EngineTest, LockSurvivesMerge) {
  const int32_t holder = Open();
  ASSERT_NE(holder, 0);
  ASSERT_EQ(Merge(holder, kExamples + "/headset.psr"), 1);
  EXPECT_EQ(Open(), 0);
  engine_close(holder);
  EXPECT_NE(Open(), 0);
}

#ifndef _WIN32

// Whoever can open the store can lock it, so a merge must not give others
// the read access the user took away.
TEST_F(EngineTest, MergedStoreStaysTheUsersOwn) {
  ASSERT_EQ(::chmod(home_.Store().c_str(), 0600), 0);
  const mode_t umask = ::umask(0);
  const int32_t handle = Open();
  const int32_t merged = handle != 0 ? Merge(handle, kExamples + "/headset.psr") : 0;
  ::umask(umask);
  ASSERT_EQ(merged, 1);
  struct stat info;
  ASSERT_EQ(::stat(home_.Store().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u) << std::oct << (info.st_mode & 07777);
}

#endif

struct RefusedPathCase {
  std::string name;
  std::string (*make)(const TempHome& home);
  friend void PrintTo(const RefusedPathCase& c, std::ostream* os) { *os << c.name; }
};

class EngineRefusedMerge : public EngineTest,
                           public ::testing::WithParamInterface<RefusedPathCase> {};

// A valid file whose name holds `c`, so only the character can refuse it.
// Windows allows none of them in a name, so there the file is named
// otherwise and only the refusal is seen.
std::string ValidFileNamed(const TempHome& home, char c) {
#ifdef _WIN32
  home.WriteScratch("head_set.psr", "&0300 = 1\n");
  return Utf8(home.scratch()) + "\\head" + c + "set.psr";
#else
  return home.WriteScratch(std::string("head") + c + "set.psr", "&0300 = 1\n");
#endif
}

// A valid file of two entries that `change` alters as soon as its reading
// has begun: what the reader holds then is a prefix, more, or a lost file.
std::string ChangedWhileRead(const TempHome& home, void (*change)(const char* path)) {
  static std::string path;
  static void (*pending)(const char* path);
  static FileOps ops;
  path = home.WriteScratch("changing.psr", "&0300 = 1\n&0301 = 2\n");
  pending = change;
  ops = RealFileOps();
  ops.read = [](NativeFile file, void* data, std::size_t size) {
    if (pending != nullptr) std::exchange(pending, nullptr)(path.c_str());
    return RealFileOps().read(file, data, size);
  };
  SetFileOpsForTest(&ops);
  return path;
}

// Within the library a throw would only make the merge fail, which would
// pass the case: a change that cannot be made ends the run.
void Require(bool done) {
  if (!done) std::abort();
}

// A byte the code page leaves undefined reads as U+FFFD, so the narrow path
// must not reach a file whose name holds that very character.
std::string UndefinedByteLookalike(const TempHome& home) {
  home.WriteScratch("head\xEF\xBF\xBDset.psr", "&0300 = 1\n");
  char undefined = '\x81';  // the default code page leaves it undefined
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    if (ansi::ToUnicode(std::string(1, static_cast<char>(byte))) == u"\uFFFD") {
      undefined = static_cast<char>(byte);
      break;
    }
  }
  return Utf8(home.scratch() / "head") + undefined + "set.psr";
}

TEST_P(EngineRefusedMerge, ReturnsZeroAtOnceAndChangesNothing) {
  const int32_t handle = Open();
  ASSERT_NE(handle, 0);
  EXPECT_EQ(Merge(handle, GetParam().make(home_)), 0);
  SetFileOpsForTest(nullptr);
  EXPECT_EQ(home_.StoreBytes(), kStore);
  EXPECT_EQ(ReadKey(handle, 0x0300), std::nullopt);
}

std::vector<RefusedPathCase> RefusedPathCases() {
  std::vector<RefusedPathCase> cases = {
      {"Directory", [](const TempHome& home) { return Utf8(home.scratch()); }},
      {"MissingFile", [](const TempHome& home) { return Utf8(home.scratch() / "none.psr"); }},
      {"EmptyPath", [](const TempHome&) { return std::string(); }},
      {"PathTooLong", [](const TempHome&) { return std::string(kMaxPathBytes + 1, 'a'); }},
      {"LongPathToAValidFile",
       [](const TempHome& home) {
         home.WriteScratch("valid.psr", "&0300 = 1\n");
         std::string path = Utf8(home.scratch());
         while (path.size() <= kMaxPathBytes) path += "/.";
         return path + "/valid.psr";
       }},
      {"UndefinedCodePageByte", UndefinedByteLookalike},
      {"TruncatedWhileRead",
       [](const TempHome& home) {
         return ChangedWhileRead(home, [](const char* path) {
           std::error_code error;
           std::filesystem::resize_file(PathFromUtf8(path), sizeof "&0300 = 1\n" - 1, error);
           Require(!error);
         });
       }},
      {"AppendedWhileRead",
       [](const TempHome& home) {
         return ChangedWhileRead(home, [](const char* path) {
           std::ofstream out(PathFromUtf8(path), std::ios::binary | std::ios::app);
           out << "&0302 = 3\n";
           Require(out.flush().good());
         });
       }},
      {"TooLarge",
       [](const TempHome& home) {
         return home.WriteScratch("huge.psr", std::string(kMaxFileBytes + 1, ' '));
       }},
      {"QuestionMark", [](const TempHome& home) { return ValidFileNamed(home, '?'); }},
      {"Star", [](const TempHome& home) { return ValidFileNamed(home, '*'); }},
      {"Quote", [](const TempHome& home) { return ValidFileNamed(home, '"'); }},
      {"Less", [](const TempHome& home) { return ValidFileNamed(home, '<'); }},
      {"Greater", [](const TempHome& home) { return ValidFileNamed(home, '>'); }},
      {"Bar", [](const TempHome& home) { return ValidFileNamed(home, '|'); }},
  };
#ifdef _WIN32
  // The prefix that lifts the length limit: only the '?' in it can refuse.
  cases.push_back({"LongPathPrefix", [](const TempHome& home) {
                     return "\\\\?\\" + home.WriteScratch("valid.psr", "&0300 = 1\n");
                   }});
  cases.push_back({"NulDevice", [](const TempHome&) { return std::string("NUL"); }});
#else
  cases.push_back({"Fifo", [](const TempHome& home) {
                     const std::string path = Utf8(home.scratch() / "pipe.psr");
                     if (::mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo");
                     return path;
                   }});
  cases.push_back({"DevZero", [](const TempHome&) { return std::string("/dev/zero"); }});
  cases.push_back({"SymlinkLoop", [](const TempHome& home) {
                     const std::string a = Utf8(home.scratch() / "a.psr");
                     const std::string b = Utf8(home.scratch() / "b.psr");
                     if (::symlink(b.c_str(), a.c_str()) != 0 ||
                         ::symlink(a.c_str(), b.c_str()) != 0) {
                       throw std::runtime_error("symlink");
                     }
                     return a;
                   }});
  // Only here: Windows keeps a file that is being removed whole, and under
  // its name, until the last handle to it closes.
  cases.push_back({"RemovedWhileRead", [](const TempHome& home) {
                     return ChangedWhileRead(
                         home, [](const char* path) { Require(::unlink(path) == 0); });
                   }});
#endif
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Engine, EngineRefusedMerge, ::testing::ValuesIn(RefusedPathCases()),
                         [](const auto& info) { return info.param.name; });

// A file name's bytes in the system code page, and the files that stand by:
// the one they name, and one a reading that joined a letter and its mark
// would name instead. A merge reaches the file the bytes name, or refuses
// bytes that do not come back the same from the wide text (what they name
// is then not sure), and never reaches another file.
struct CodePagePathCase {
  std::string name;
  unsigned codepage;
  std::string narrow;  // the name's bytes
  std::string named;   // the file they name, in UTF-8; empty when refused
  std::string other;   // another file, in UTF-8
  friend void PrintTo(const CodePagePathCase& c, std::ostream* os) { *os << c.name; }
};

class EngineCodePagePath : public EngineTest, public ::testing::WithParamInterface<CodePagePathCase> {};

TEST_P(EngineCodePagePath, MergesTheFileTheBytesNameOrNothing) {
  const CodePagePathCase& c = GetParam();
  ASSERT_EQ(ansi::SystemCodePage(), c.codepage);
  if (!c.named.empty()) home_.WriteScratch(c.named, "&0300 = 1\n");
  home_.WriteScratch(c.other, "&0300 = 2\n&0301 = 2\n");
  const int32_t handle = Open();
  ASSERT_NE(handle, 0);
#ifdef _WIN32
  const std::string separator = "\\";
#else
  const std::string separator = "/";
#endif
  const int32_t merged = Merge(handle, Utf8(home_.scratch()) + separator + c.narrow);
  EXPECT_EQ(ReadKey(handle, 0x0301), std::nullopt) << "the other file was merged";
  if (c.named.empty()) {
    EXPECT_EQ(merged, 0);
    EXPECT_EQ(home_.StoreBytes(), kStore);
  } else {
    EXPECT_EQ(merged, 1);
    EXPECT_EQ(ReadKey(handle, 0x0300), std::vector<uint16_t>{1});
  }
}

// Each code page's rows run in a run of its own, under that code page.
INSTANTIATE_TEST_SUITE_P(
    Engine, EngineCodePagePath,
    ::testing::Values(
        // a and a combining grave accent, not U+00E0
        CodePagePathCase{"LetterAndGrave", 1258, "a\xCC.psr", "a\xCC\x80.psr", "\xC3\xA0.psr"},
        // A and a combining dot below, not U+1EA0
        CodePagePathCase{"LetterAndDotBelow", 1258, "A\xF2.psr", "A\xCC\xA3.psr", "\xE1\xBA\xA0.psr"},
        // alef and qamats, not U+FB2F
        CodePagePathCase{"AlefAndQamats", 1255, "\xE0\xC8.psr", "\xD7\x90\xD6\xB8.psr", "\xEF\xAC\xAF.psr"},
        // yod and hiriq, not U+FB1D
        CodePagePathCase{"YodAndHiriq", 1255, "\xE9\xC4.psr", "\xD7\x99\xD6\xB4.psr", "\xEF\xAC\x9D.psr"},
        // One character, two byte sequences: these read as U+2252 and
        // U+7E8A, whose own bytes are 81 E0 and FA 5C.
        CodePagePathCase{"SecondSequenceOfNearlyEqual", 932, "\x87\x90.psr", "", "\xE2\x89\x92.psr"},
        CodePagePathCase{"SecondSequenceOfAKanji", 932, "\xED\x40.psr", "", "\xE7\xBA\x8A.psr"}),
    [](const auto& info) { return "cp" + std::to_string(info.param.codepage) + "_" + info.param.name; });

// Store writes that fail part-way

int write_calls = 0;
int rename_calls = 0;

NativeFile FailCreate(const char*) { return NoFile(); }
std::ptrdiff_t FailWrite(NativeFile, const void*, std::size_t) { return -1; }
std::ptrdiff_t WriteHalfThenFail(NativeFile file, const void* data, std::size_t size) {
  if (write_calls++ == 0) return RealFileOps().write(file, data, size / 2);
  return -1;
}
bool FailSync(NativeFile) { return false; }
// Closes all the same, as close does even when it reports an error.
bool FailClose(NativeFile file) {
  RealFileOps().close(file);
  return false;
}
bool FailRename(const char*, const char*) { return false; }

struct WriteFailureCase {
  std::string name;
  void (*break_ops)(FileOps& ops);
  bool replace_only = false;  // the step is there only when a store is replaced
  friend void PrintTo(const WriteFailureCase& c, std::ostream* os) { *os << c.name; }
};

std::vector<WriteFailureCase> WriteFailureCases() {
  return {
      {"CreateTemp", [](FileOps& ops) { ops.create_temp = FailCreate; }},
      {"Write", [](FileOps& ops) { ops.write = FailWrite; }},
      {"WriteHalfThenFail", [](FileOps& ops) { ops.write = WriteHalfThenFail; }},
      // A write that makes no progress must not be retried for ever.
      {"WriteNothing",
       [](FileOps& ops) {
         ops.write = [](NativeFile, const void*, std::size_t) { return std::ptrdiff_t{0}; };
       }},
      {"Sync", [](FileOps& ops) { ops.sync = FailSync; }},
      {"Close", [](FileOps& ops) { ops.close = FailClose; }},
      {"Rename", [](FileOps& ops) { ops.rename = FailRename; }},
#ifdef _WIN32
      // The old store is set aside, and the new one cannot take its place.
      {"RenameIntoPlace",
       [](FileOps& ops) {
         ops.rename = [](const char* from, const char* to) {
           return rename_calls++ == 1 ? false : RealFileOps().rename(from, to);
         };
       },
       true},
#else
      {"Link", [](FileOps& ops) { ops.link = [](const char*, const char*) { return false; }; },
       true},
#endif
      {"SyncDir", [](FileOps& ops) { ops.sync_dir = [](const char*) { return false; }; }},
  };
}

std::vector<WriteFailureCase> CreateFailureCases() {
  std::vector<WriteFailureCase> cases = WriteFailureCases();
  std::erase_if(cases, [](const WriteFailureCase& c) { return c.replace_only; });
  return cases;
}

class EngineWriteFailure : public EngineTest,
                           public ::testing::WithParamInterface<WriteFailureCase> {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    write_calls = 0;
    rename_calls = 0;
    ops_ = RealFileOps();
    GetParam().break_ops(ops_);
  }

  FileOps ops_;
};

TEST_P(EngineWriteFailure, LeavesOldStoreAndNoTempFile) {
  const int32_t handle = Open();
  ASSERT_NE(handle, 0);
  {
    const ScopedFileOps in_place(ops_);
    EXPECT_EQ(Merge(handle, kExamples + "/headset.psr"), 0);
  }

  EXPECT_EQ(home_.StoreBytes(), kStore);
  EXPECT_EQ(home_.DeviceDirEntries(), std::vector<std::string>{"usbbt0.psr"});
  EXPECT_EQ(ReadKey(handle, 0x0108), kStoredName);
  EXPECT_EQ(Open(), 0) << "the handle lost its lock";
  engine_close(handle);
  const int32_t reopened = Open();
  ASSERT_NE(reopened, 0);
  EXPECT_EQ(ReadKey(reopened, 0x0108), kStoredName);
}

INSTANTIATE_TEST_SUITE_P(Engine, EngineWriteFailure, ::testing::ValuesIn(WriteFailureCases()),
                         [](const auto& info) { return info.param.name; });

// The first store of a device, as `testengine-sim plug` writes it.
class StoreCreateFailure : public EngineWriteFailure {};

TEST_P(StoreCreateFailure, LeavesNoStoreAndNoTempFile) {
  const auto paths = DevicePaths::For("fresh");
  ASSERT_TRUE(paths);
  {
    const ScopedFileOps in_place(ops_);
    EXPECT_FALSE(WriteStore(*paths, "&0001 = 1\n", StoreWrite::kCreate));
  }
  EXPECT_EQ(home_.DeviceDirEntries(), std::vector<std::string>{"usbbt0.psr"});
}

INSTANTIATE_TEST_SUITE_P(Engine, StoreCreateFailure, ::testing::ValuesIn(CreateFailureCases()),
                         [](const auto& info) { return info.param.name; });

PsrKeys HeadsetMergedIntoStore() {
  PsrKeys merged = ParsePsr(kStore).keys;
  for (const auto& [key, words] : ParsePsr(ReadFile(PathFromUtf8(kExamples + "/headset.psr"))).keys) {
    merged.Set(key, words);
  }
  return merged;
}

#ifdef _WIN32

// A merge that could put back neither store leaves the old one set aside: it
// stays the device's, locked, and comes back once its holder lets go.
TEST_F(EngineTest, StoreLeftAsideComesBackWhenItsHolderLetsGo) {
  FileOps ops = RealFileOps();
  ops.rename = [](const char* from, const char* to) {
    return rename_calls++ == 0 ? RealFileOps().rename(from, to) : false;
  };
  rename_calls = 0;
  const int32_t handle = Open();
  ASSERT_NE(handle, 0);
  {
    const ScopedFileOps in_place(ops);
    EXPECT_EQ(Merge(handle, kExamples + "/headset.psr"), 0);
  }

  EXPECT_EQ(rename_calls, 3);
  EXPECT_FALSE(std::filesystem::exists(home_.Store()));
  EXPECT_EQ(Open(), 0) << "a rival took the store set aside";
  engine_close(handle);
  const int32_t reopened = Open();
  ASSERT_NE(reopened, 0);
  EXPECT_EQ(ReadKey(reopened, 0x0108), kStoredName);
  EXPECT_EQ(home_.StoreBytes(), kStore);
  EXPECT_EQ(home_.DeviceDirEntries(), std::vector<std::string>{"usbbt0.psr"});
}

#else

// Once the new store is in place and only going back fails, the device holds
// the new contents, so the merge must say so and keep its lock.
TEST_F(EngineTest, NewStoreStandsWhenAFailedDirectorySyncCannotBeUndone) {
  FileOps ops = RealFileOps();
  ops.sync_dir = [](const char*) { return false; };
  ops.rename = [](const char* from, const char* to) {
    return rename_calls++ == 0 ? RealFileOps().rename(from, to) : false;
  };
  rename_calls = 0;
  const int32_t handle = Open();
  ASSERT_NE(handle, 0);
  {
    const ScopedFileOps in_place(ops);
    EXPECT_EQ(Merge(handle, kExamples + "/headset.psr"), 1);
  }

  EXPECT_EQ(rename_calls, 2);
  EXPECT_EQ(home_.DeviceDirEntries(), std::vector<std::string>{"usbbt0.psr"});
  const ParseResult stored = ParsePsr(home_.StoreBytes());
  ASSERT_FALSE(stored.error) << FormatError(*stored.error);
  EXPECT_EQ(stored.keys, HeadsetMergedIntoStore());
  EXPECT_EQ(ReadKey(handle, 0x0108), StoredWords(stored.keys, 0x0108));
  EXPECT_EQ(Open(), 0) << "the handle lost its lock";
}

#endif

// Readers of the store, as `show` is, while its holder merges

// What a reader found: the store's text, or why it found none.
std::string LookAtStore() {
  const FileText read = ReadStore(*DevicePaths::For("usbbt0"));
  return read.ok() ? read.text : "(" + read.error + ")";
}

std::vector<std::string> looks;

// Runs `step` between two looks at the store.
template <typename Step>
auto Looked(Step step) {
  looks.push_back(LookAtStore());
  auto done = step();
  looks.push_back(LookAtStore());
  return done;
}

class StoreReadDuringMerge : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    looks.clear();
    handle_ = Open();
    ASSERT_NE(handle_, 0);
  }

  // The merge, and the store as it leaves it.
  std::string MergeHeadset(const FileOps& ops) {
    {
      const ScopedFileOps in_place(ops);
      EXPECT_EQ(Merge(handle_, kExamples + "/headset.psr"), 1);
    }
    return home_.StoreBytes();
  }

  int32_t handle_ = 0;
};

// A look between any two steps of a merge finds a whole store.
TEST_F(StoreReadDuringMerge, EachLookBetweenItsStepsFindsTheOldOrTheNewStore) {
  FileOps ops = RealFileOps();
  ops.rename = [](const char* from, const char* to) {
    return Looked([&] { return RealFileOps().rename(from, to); });
  };
  ops.sync_dir = [](const char* dir) { return Looked([&] { return RealFileOps().sync_dir(dir); }); };
#ifndef _WIN32
  ops.link = [](const char* from, const char* to) {
    return Looked([&] { return RealFileOps().link(from, to); });
  };
#endif
  const std::string merged = MergeHeadset(ops);
  ASSERT_NE(merged, kStore);
  ASSERT_FALSE(looks.empty());
  for (std::size_t i = 0; i < looks.size(); ++i) {
    EXPECT_TRUE(looks[i] == kStore || looks[i] == merged) << "look " << i << ": " << looks[i];
  }
}

// The reader opened the old store before the merge, and reads it to the end
// after: meanwhile the merge gave it a second name and took both away.
TEST_F(StoreReadDuringMerge, AReadAcrossTheWholeMergeFindsTheOldStore) {
  static int32_t merging_handle;
  static bool merge_pending;
  merging_handle = handle_;
  merge_pending = true;
  FileOps ops = RealFileOps();
  ops.read = [](NativeFile file, void* data, std::size_t size) {
    if (std::exchange(merge_pending, false)) {
      Require(Merge(merging_handle, kExamples + "/headset.psr") == 1);
    }
    return RealFileOps().read(file, data, size);
  };
  const std::string seen = WithFileOps(ops, [&] { return LookAtStore(); });
  EXPECT_FALSE(merge_pending);
  EXPECT_EQ(seen, kStore);
  EXPECT_NE(home_.StoreBytes(), kStore);
}

// Steps that must last once they are done: each directory whose entries they
// change is synced once it holds its new entries.

std::map<std::filesystem::path, std::vector<std::string>> synced_entries;

std::vector<std::string> SortedEntries(const std::filesystem::path& dir) {
  std::vector<std::string> names = DirectoryEntries(Utf8(dir));
  std::sort(names.begin(), names.end());
  return names;
}

bool RecordSync(const char* dir) {
  const bool synced = RealFileOps().sync_dir(dir);
  if (synced) synced_entries[PathFromUtf8(dir).lexically_normal()] = SortedEntries(PathFromUtf8(dir));
  return synced;
}

struct DurableStepCase {
  std::string name;
  // The directories the step may change, below the test's root.
  std::vector<std::string> dirs;
  void (*prepare)(const TempHome& home);  // makes the step's starting point
  bool (*step)(const TempHome& home);     // whether it was done
  friend void PrintTo(const DurableStepCase& c, std::ostream* os) { *os << c.name; }
};

class DurableStep : public EngineTest, public ::testing::WithParamInterface<DurableStepCase> {};

TEST_P(DurableStep, SyncsEachDirectoryItChangesOnceItHoldsItsNewEntries) {
  const DurableStepCase& step = GetParam();
  const std::filesystem::path root = home_.devices().parent_path();
  step.prepare(home_);
  std::map<std::filesystem::path, std::vector<std::string>> before;
  for (const std::string& dir : step.dirs) {
    const std::filesystem::path path = (root / dir).lexically_normal();
    if (std::filesystem::exists(path)) before[path] = SortedEntries(path);
  }
  synced_entries.clear();
  FileOps ops = RealFileOps();
  ops.sync_dir = RecordSync;
  const bool done = WithFileOps(ops, [&] { return step.step(home_); });
  ASSERT_TRUE(done);

  for (const std::string& dir : step.dirs) {
    const std::filesystem::path path = (root / dir).lexically_normal();
    const std::vector<std::string> after = SortedEntries(path);
    // A new directory is an entry of its parent; empty, it has none to sync.
    if (before.contains(path) ? before[path] == after : after.empty()) continue;
    ASSERT_TRUE(synced_entries.contains(path)) << dir << " changed and was never synced";
    EXPECT_EQ(synced_entries[path], after) << dir << " was last synced before the step ended";
  }
}

std::string UnpluggedDir(const TempHome& home) { return Utf8(home.devices() / ".unplugged"); }
std::string UnpluggedStore(const TempHome& home) {
  return Utf8(home.devices() / ".unplugged" / "usbbt0.psr");
}

INSTANTIATE_TEST_SUITE_P(
    Engine, DurableStep,
    ::testing::Values(
        DurableStepCase{"Unplug",
                        {"devices", "devices/.unplugged"},
                        [](const TempHome&) {},
                        [](const TempHome& home) {
                          return !MakeDirectories(UnpluggedDir(home)) &&
                                 RenameDurably(Utf8(home.Store()), UnpluggedStore(home));
                        }},
        DurableStepCase{"PlugRemovesTheUnpluggedStore",
                        {"devices/.unplugged"},
                        [](const TempHome& home) {
                          std::filesystem::create_directory(home.devices() / ".unplugged");
                          WriteFile(PathFromUtf8(UnpluggedStore(home)), kStore);
                        },
                        [](const TempHome& home) { return RemoveDurably(UnpluggedStore(home)); }},
        DurableStepCase{"NewFolders",
                        {"scratch", "scratch/a", "scratch/a/b", "scratch/a/b/c"},
                        [](const TempHome&) {},
                        [](const TempHome& home) {
                          return !MakeDirectories(Utf8(home.scratch() / "a" / "b" / "c"));
                        }},
        DurableStepCase{"FirstStore",
                        {"devices"},
                        [](const TempHome&) {},
                        [](const TempHome&) {
                          return static_cast<bool>(WriteStore(*DevicePaths::For("fresh"),
                                                              "&0001 = 1\n", StoreWrite::kCreate));
                        }}),
    [](const auto& info) { return info.param.name; });

#ifndef _WIN32

// How this process has `path` open: the access mode of each descriptor that
// holds a whole-file lock on it.
std::vector<int> LockingAccessModes(const std::filesystem::path& path) {
  std::vector<int> modes;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    if (std::filesystem::read_symlink(entry.path(), error) != path) continue;
    std::ifstream info("/proc/self/fdinfo/" + entry.path().filename().string());
    std::string line;
    int flags = -1;
    bool locked = false;
    while (std::getline(info, line)) {
      if (line.starts_with("flags:")) flags = std::stoi(line.substr(6), nullptr, 8);
      if (line.starts_with("lock:") && line.find("FLOCK") != std::string::npos) locked = true;
    }
    if (locked) modes.push_back(flags & O_ACCMODE);
  }
  return modes;
}

// flock(2) on NFS locks only files open for writing.
TEST_F(EngineTest, TheDeviceLockIsTakenOnTheStoreOpenForWriting) {
  const int32_t handle = Open();
  ASSERT_NE(handle, 0);
  EXPECT_EQ(LockingAccessModes(home_.Store()), std::vector<int>{O_RDWR}) << "when opened";
  ASSERT_EQ(Merge(handle, kExamples + "/headset.psr"), 1);
  EXPECT_EQ(LockingAccessModes(home_.Store()), std::vector<int>{O_RDWR}) << "after a merge";
}

#endif

TEST_F(EngineTest, ShortWritesAreCarriedOnToTheEnd) {
  FileOps trickle = RealFileOps();
  trickle.write = [](NativeFile file, const void* data, std::size_t size) {
    return RealFileOps().write(file, data, std::min<std::size_t>(size, 7));
  };
  const int32_t handle = Open();
  ASSERT_NE(handle, 0);
  {
    const ScopedFileOps in_place(trickle);
    ASSERT_EQ(Merge(handle, kExamples + "/headset.psr"), 1);
  }

  const ParseResult stored = ParsePsr(home_.StoreBytes());
  ASSERT_FALSE(stored.error) << FormatError(*stored.error);
  EXPECT_EQ(stored.keys, HeadsetMergedIntoStore());
}

}  // namespace
}  // namespace tarvelle::test
