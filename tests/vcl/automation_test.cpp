// The state file that end-to-end tests read.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Sample.h"
#include "headless.h"
#include "headless_reset.h"
#include "temp_dir.h"
#include "vcl.h"
#include "windows_api.h"

namespace headless = vcl::headless;

namespace {

// VCL_STATE_FILE names a file in a fresh directory; the sample form runs.
class AutomationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.emplace("vcl_state_");
    path_ = dir_->Path() / "state.json";
    state_file_.emplace("VCL_STATE_FILE", path_);
    tarvelle::test::ResetHeadless();
    Application->Initialize();
    Application->CreateForm(SampleForm);
    Application->Run();
  }
  void TearDown() override {
    tarvelle::test::ResetHeadless();
    SampleForm = nullptr;
    state_file_.reset();
    dir_.reset();
  }

  std::string State() const {
    std::ifstream file(path_);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }

  std::vector<std::string> Entries() const {
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(dir_->Path())) {
      entries.push_back(entry.path().filename().string());
    }
    return entries;
  }

  std::optional<tarvelle::test::TempDir> dir_;
  std::optional<tarvelle::test::ScopedEnv> state_file_;
  std::filesystem::path path_;
};

TEST_F(AutomationTest, AfterAClickTheFileShowsTheNewState) {
  SampleForm->on_button = [] {
    SampleForm->Button1->Enabled = false;
    SampleForm->StatusBar1->SimpleText = u"Done";
  };
  headless::Click(*SampleForm->Button1);
  headless::Click(*SampleForm->CheckBox1);
  EXPECT_EQ(State(),
            "{\"forms\": [{\"name\": \"SampleForm\", \"class\": \"TSampleForm\", \"caption\": \"Sample\", "
            "\"visible\": true, \"dpi\": 96, \"x\": 12, \"y\": 34, \"width\": 479, \"height\": 215, \"controls\": ["
            "{\"name\": \"Label1\", \"class\": \"TLabel\", \"text\": \"Connected to the headset\", \"enabled\": true, "
            "\"visible\": true, \"checked\": false, \"x\": 20, \"y\": 50, \"width\": 369, \"height\": 19}, "
            "{\"name\": \"Edit1\", \"class\": \"TEdit\", \"text\": \"\", \"enabled\": true, "
            "\"visible\": true, \"checked\": false, \"x\": 20, \"y\": 91, \"width\": 377, \"height\": 35}, "
            "{\"name\": \"Button1\", \"class\": \"TButton\", \"text\": \"Connect\", \"enabled\": false, "
            "\"visible\": true, \"checked\": false, \"x\": 20, \"y\": 148, \"width\": 185, \"height\": 41}, "
            "{\"name\": \"Button2\", \"class\": \"TButton\", \"text\": \"Merge start\", \"enabled\": false, "
            "\"visible\": true, \"checked\": false, \"x\": 211, \"y\": 148, \"width\": 150, \"height\": 41}, "
            "{\"name\": \"Button3\", \"class\": \"TButton\", \"text\": \"OPEN\", \"enabled\": true, "
            "\"visible\": true, \"checked\": false, \"x\": 403, \"y\": 91, \"width\": 76, \"height\": 35}, "
            "{\"name\": \"CheckBox1\", \"class\": \"TCheckBox\", \"text\": \"Pre-AMP \", \"enabled\": true, "
            "\"visible\": true, \"checked\": false, \"x\": 372, \"y\": 160, \"width\": 110, \"height\": 17}, "
            "{\"name\": \"StatusBar1\", \"class\": \"TStatusBar\", \"text\": \"Done\", \"enabled\": true, "
            "\"visible\": true, \"checked\": false, \"x\": 12, \"y\": 210, \"width\": 479, \"height\": 39}], "
            "\"menu\": [{\"name\": \"F1\", \"caption\": \"Help\", \"x\": 12, \"y\": 9, \"width\": 40, "
            "\"height\": 25, \"items\": [{\"name\": \"Howto1\", \"caption\": \"How to enter merge mode\", "
            "\"enabled\": true}, {\"name\": \"Exit1\", \"caption\": \"Exit\", \"enabled\": false}]}]}], "
            "\"messageBox\": null, \"openDialog\": false}\n");
  EXPECT_EQ(Entries(), std::vector<std::string>{"state.json"});  // no temporary file left behind
}

TEST_F(AutomationTest, HidingAFormIsWrittenAtOnce) {
  SampleForm->Hide();
  EXPECT_NE(State().find("\"caption\": \"Sample\", \"visible\": false"), std::string::npos);
}

TEST_F(AutomationTest, ScaledFormTellsItsDpiWithItsPlacesInPhysicalPixels) {
  SampleForm->ScaleForPPI(144);
  SampleForm->Hide();
  const std::string state = State();
  EXPECT_NE(state.find("\"visible\": false, \"dpi\": 144, \"x\": 12, \"y\": 34, \"width\": 719, \"height\": 323"),
            std::string::npos)
      << state;
  EXPECT_NE(state.find("\"text\": \"Connect\", \"enabled\": true, \"visible\": true, \"checked\": false, "
                       "\"x\": 24, \"y\": 205, \"width\": 278, \"height\": 62}"),
            std::string::npos)
      << state;
}

TEST_F(AutomationTest, MessageBoxIsInTheFileOnlyWhileItIsOpen) {
  std::string while_open;
  headless::OnMessageBox([&](const UnicodeString&) { while_open = State(); });
  SampleForm->on_button = [] { ShowMessage(u"Please select a file"); };
  headless::Click(*SampleForm->Button1);
  EXPECT_NE(while_open.find("\"messageBox\": {\"title\": \"vcl_tests\", \"text\": \"Please select a file\"}"),
            std::string::npos);
  EXPECT_NE(State().find("\"messageBox\": null"), std::string::npos);
}

TEST_F(AutomationTest, TextsAreEscapedForJson) {
  SampleForm->Caption = u"say \"hi\"\\\n\t\x01 \uFF01 \U0001F600";
  SampleForm->Hide();
  EXPECT_NE(State().find("\"caption\": \"say \\\"hi\\\"\\\\\\n\\t\\u0001 \xEF\xBC\x81 \xF0\x9F\x98\x80\""),
            std::string::npos);
}

// What planted where the old writer put its temporary file, fixed beside
// the state file: another program's file being written, or a link that
// points elsewhere.
struct PlantedCase {
  const char* name;
  void (*plant)(const std::filesystem::path& at, const std::filesystem::path& victim);
};

void PrintTo(const PlantedCase& planted, std::ostream* out) { *out << planted.name; }

void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class AutomationPlantedTemp : public AutomationTest, public ::testing::WithParamInterface<PlantedCase> {};

TEST_P(AutomationPlantedTemp, IsLeftAsItWas) {
  const std::filesystem::path planted = dir_->Path() / "state.json.tmp";
  const std::filesystem::path victim = dir_->Path() / "victim";
  WriteText(victim, "not the window's");
  GetParam().plant(planted, victim);
  SampleForm->Caption = u"Written";
  SampleForm->Hide();
  EXPECT_EQ(ReadText(victim), "not the window's");
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(planted)));
  EXPECT_FALSE(std::filesystem::is_symlink(path_));
  EXPECT_NE(State().find("\"caption\": \"Written\""), std::string::npos) << State();
}

INSTANTIATE_TEST_SUITE_P(
    Automation, AutomationPlantedTemp,
    ::testing::Values(
        PlantedCase{"AnotherWritersFile",
                    [](const std::filesystem::path& at, const std::filesystem::path&) {
                      WriteText(at, "half of another program's state");
                    }}
#ifndef _WIN32
        ,
        PlantedCase{"SymbolicLink",
                    [](const std::filesystem::path& at, const std::filesystem::path& victim) {
                      std::filesystem::create_symlink(victim, at);
                    }}
#endif
        ),
    [](const ::testing::TestParamInfo<PlantedCase>& info) { return std::string(info.param.name); });

#ifdef _WIN32

// Whether a temporary file of the writer stands beside the state file.
bool TempFileWaiting(const std::filesystem::path& dir) {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ignored)) {
    if (entry.path().filename().wstring().starts_with(L"state.json.tmp.")) return true;
  }
  return false;
}

// A reader that opened the file without delete sharing blocks its
// replacement until it closes the file; the write must wait it out, not give
// up and leave the file stale.
TEST_F(AutomationTest, WriteWaitsForAReaderWithoutDeleteSharing) {
  const HANDLE reader = ::CreateFileW(path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  // Lets go once the new state waits to be moved in; a writer that gave up
  // at once leaves it waiting until the time runs out.
  std::thread release([&] {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!TempFileWaiting(dir_->Path()) && std::chrono::steady_clock::now() < give_up) ::Sleep(1);
    ::CloseHandle(reader);
  });
  SampleForm->Caption = u"Written";
  SampleForm->Hide();
  release.join();
  EXPECT_NE(State().find("\"caption\": \"Written\""), std::string::npos) << State();
  EXPECT_EQ(Entries(), std::vector<std::string>{"state.json"});
}

// Stands in for the system's MoveFileExW in this program's import table
// while it lives, and so counts the writer's tries to move its file into
// place. A reader given to it lets go at the third try. Windows, and Wine,
// refuse a move over a file held without delete sharing with access denied,
// as over a folder; asked to, the stand-in gives another answer of a passing
// hold instead, a sharing violation (a scanner holding the new file, say).
class MoveTries {
 public:
  static constexpr int kReleaseAt = 3;

  MoveTries(HANDLE reader, bool sharing_violation_while_held) {
    reader_ = reader;
    sharing_violation_while_held_ = sharing_violation_while_held;
    count_ = 0;
    slot_ = ImportSlot(&::MoveFileExW);
    if (slot_ != nullptr) original_ = Swap(&Counted);
  }
  ~MoveTries() {
    if (slot_ != nullptr) Swap(original_);
    if (reader_ != INVALID_HANDLE_VALUE) ::CloseHandle(reader_);
  }
  MoveTries(const MoveTries&) = delete;
  MoveTries& operator=(const MoveTries&) = delete;

  bool Hooked() const { return slot_ != nullptr; }
  int Count() const { return count_; }

 private:
  using Function = BOOL(WINAPI*)(LPCWSTR, LPCWSTR, DWORD);

  // The entry of the import table the program calls the function through.
  static Function* ImportSlot(Function function) {
    auto* base = reinterpret_cast<BYTE*>(::GetModuleHandleW(nullptr));
    const auto* headers =
        reinterpret_cast<const IMAGE_NT_HEADERS*>(base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto* module = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); module->Name != 0;
         ++module) {
      for (auto* entry = reinterpret_cast<IMAGE_THUNK_DATA*>(base + module->FirstThunk); entry->u1.Function != 0;
           ++entry) {
        if (entry->u1.Function == reinterpret_cast<ULONG_PTR>(function)) {
          return reinterpret_cast<Function*>(&entry->u1.Function);
        }
      }
    }
    return nullptr;
  }

  static Function Swap(Function replacement) {
    DWORD protection = 0;
    ::VirtualProtect(slot_, sizeof *slot_, PAGE_READWRITE, &protection);
    const Function previous = std::exchange(*slot_, replacement);
    ::VirtualProtect(slot_, sizeof *slot_, protection, &protection);
    return previous;
  }

  static BOOL WINAPI Counted(LPCWSTR from, LPCWSTR to, DWORD flags) {
    if (++count_ == kReleaseAt && reader_ != INVALID_HANDLE_VALUE) {
      ::CloseHandle(std::exchange(reader_, INVALID_HANDLE_VALUE));
    }
    const BOOL moved = original_(from, to, flags);
    if (!moved && sharing_violation_while_held_ && reader_ != INVALID_HANDLE_VALUE) {
      ::SetLastError(ERROR_SHARING_VIOLATION);
    }
    return moved;
  }

  static inline Function* slot_ = nullptr;
  static inline Function original_ = nullptr;
  static inline HANDLE reader_ = INVALID_HANDLE_VALUE;
  static inline bool sharing_violation_while_held_ = false;
  static inline int count_ = 0;
};

// What keeps the state file from being replaced, and how often the writer
// tries: again only while a reader holds the file, which lets go in
// moments; a folder at the path lasts, so one try, and the window goes on
// at once with no temporary file left behind.
struct BlockedMoveCase {
  const char* name;
  // Puts what blocks at the state file's path: a reader's handle, or none.
  HANDLE (*block)(const std::filesystem::path& state);
  bool sharing_violation_while_held;
  int tries;
  bool written;
};

void PrintTo(const BlockedMoveCase& blocked, std::ostream* out) { *out << blocked.name; }

HANDLE FolderInstead(const std::filesystem::path& state) {
  std::filesystem::remove(state);
  std::filesystem::create_directory(state);
  return INVALID_HANDLE_VALUE;
}

HANDLE ReaderWithoutDeleteSharing(const std::filesystem::path& state) {
  return ::CreateFileW(state.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

class AutomationBlockedMove : public AutomationTest, public ::testing::WithParamInterface<BlockedMoveCase> {};

TEST_P(AutomationBlockedMove, IsTriedAgainOnlyWhileAReaderHoldsTheFile) {
  const BlockedMoveCase& blocked = GetParam();
  const MoveTries tries(blocked.block(path_), blocked.sharing_violation_while_held);
  ASSERT_TRUE(tries.Hooked()) << "the writer calls MoveFileExW through the import table";
  ::testing::internal::CaptureStderr();
  SampleForm->Caption = u"Written";
  SampleForm->Hide();
  const std::string warning = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(tries.Count(), blocked.tries);
  EXPECT_EQ(State().find("\"caption\": \"Written\"") != std::string::npos, blocked.written) << State();
  EXPECT_EQ(warning.empty(), blocked.written) << warning;
  EXPECT_EQ(Entries(), std::vector<std::string>{"state.json"});  // no temporary file left
}

INSTANTIATE_TEST_SUITE_P(
    Automation, AutomationBlockedMove,
    ::testing::Values(BlockedMoveCase{"FolderAtThePath", FolderInstead, false, 1, false},
                      BlockedMoveCase{"ReaderAccessDenied", ReaderWithoutDeleteSharing, false, MoveTries::kReleaseAt,
                                      true},
                      BlockedMoveCase{"ReaderSharingViolation", ReaderWithoutDeleteSharing, true,
                                      MoveTries::kReleaseAt, true}),
    [](const ::testing::TestParamInfo<BlockedMoveCase>& info) { return std::string(info.param.name); });

#endif

// The file's writer is one observer of the model among any others.
class Recorder : public vcl::ModelObserver {
 public:
  explicit Recorder(std::vector<std::string>& seen) : seen_(seen) {}
  void ModelChanged() override { seen_.push_back(SampleForm->Visible ? "visible" : "hidden"); }

 private:
  std::vector<std::string>& seen_;
};

TEST_F(AutomationTest, EveryObserverIsToldOfEachChange) {
  ASSERT_EQ(Application->Observers().size(), 1u) << "the state file's writer";
  std::vector<std::string> seen;
  Application->AddObserver(std::make_unique<Recorder>(seen));
  SampleForm->Hide();
  SampleForm->Show();
  EXPECT_EQ(seen, (std::vector<std::string>{"hidden", "visible"}));
  EXPECT_NE(State().find("\"caption\": \"Sample\", \"visible\": true"), std::string::npos);
}

TEST(AutomationSetUp, WithoutTheVariableThereIsNoWriter) {
  const tarvelle::test::ScopedEnv no_state_file("VCL_STATE_FILE", std::nullopt);
  tarvelle::test::ResetHeadless();
  Application->Initialize();
  EXPECT_TRUE(Application->Observers().empty());
  tarvelle::test::ResetHeadless();
}

}  // namespace
