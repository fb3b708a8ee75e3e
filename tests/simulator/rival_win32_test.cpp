// Two processes that want the same device: the lock on its store must let
// exactly one of them have it, also while the holder keeps rewriting it. The
// rivals are testengine-rival processes (rival_win32.cpp).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "process_win32.h"
#include "temp_home.h"
#include "testengine.h"

namespace testengine {
namespace {

constexpr const char* kDevice = "\\\\.\\usbbt0";

int32_t OpenDevice() { return engine_open(2, kDevice, 0, 500, 1000); }

// A manual-reset event with a name of its own, for the rivals to wait on.
class Event {
 public:
  Event() {
    static int count = 0;
    name_ = "Local\\testengine-rival-" + std::to_string(::GetCurrentProcessId()) + "-" +
            std::to_string(++count);
    event_ = ::CreateEventA(nullptr, TRUE, FALSE, name_.c_str());
  }
  ~Event() { ::CloseHandle(event_); }
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  const std::string& name() const { return name_; }
  void Set() const { ::SetEvent(event_); }

 private:
  std::string name_;
  HANDLE event_;
};

// A rival, and the pipe it speaks on.
class Rival {
 public:
  explicit Rival(const std::vector<std::string>& args) {
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    HANDLE write = nullptr;
    if (!::CreatePipe(&output_, &write, &inherited, 0)) return;
    ::SetHandleInformation(output_, HANDLE_FLAG_INHERIT, 0);
    process_ = StartProcess(TESTENGINE_RIVAL, args, write, ::GetStdHandle(STD_ERROR_HANDLE));
    // Only the rival writes to it, so its end shows when the rival is gone.
    ::CloseHandle(write);
  }
  ~Rival() {
    if (process_ != nullptr) {
      ::TerminateProcess(process_, 1);
      WaitForExit(process_);
    }
    if (output_ != nullptr) ::CloseHandle(output_);
  }
  Rival(const Rival&) = delete;
  Rival& operator=(const Rival&) = delete;

  bool started() const { return process_ != nullptr; }

  // Blocks for its next byte; -1 once it is gone.
  int ReadByte() const {
    char byte = 0;
    DWORD got = 0;
    return ::ReadFile(output_, &byte, 1, &got, nullptr) && got == 1 ? byte : -1;
  }

  // Whether it has said something more, or is gone.
  bool HasSpoken() const {
    DWORD available = 0;
    return !::PeekNamedPipe(output_, nullptr, 0, nullptr, &available, nullptr) || available > 0;
  }

  int Wait() { return WaitForExit(std::exchange(process_, nullptr)); }

 private:
  HANDLE output_ = nullptr;
  HANDLE process_ = nullptr;
};

TEST(RivalInstances, ExactlyOneOfTwoSimultaneousOpensGetsTheDevice) {
  TempHome home;
  home.Plug("&0001 = 1\n");
  // Fewer rounds than elsewhere: each starts two processes, slow under Wine.
  constexpr int kRounds = 25;
  for (int round = 0; round < kRounds; ++round) {
    // Each rival opens as soon as `go` is set, tells what it got, and holds
    // the device until `release` is set, so that neither can open after the
    // other has already let go.
    Event go, release;
    Rival first({"open", go.name(), release.name()});
    Rival second({"open", go.name(), release.name()});
    ASSERT_TRUE(first.started() && second.started()) << "error " << ::GetLastError();
    go.Set();

    const int holders = (first.ReadByte() == '1' ? 1 : 0) + (second.ReadByte() == '1' ? 1 : 0);
    release.Set();
    EXPECT_EQ(first.Wait(), 0);
    EXPECT_EQ(second.Wait(), 0);
    ASSERT_EQ(holders, 1) << "round " << round;
  }
}

// A merge moves the old store aside and a new one in; the new one must be
// locked before it gets the store's name, and the old one while it is aside,
// or a rival could slip in between.
TEST(RivalInstances, NoOpenSucceedsWhileTheHolderMerges) {
  TempHome home;
  home.Plug("&0001 = 1\n");
  const std::string one = home.WriteScratch("one.psr", "&0300 = 1\n");
  const std::string two = home.WriteScratch("two.psr", "&0300 = 2\n");

  Event release;
  Rival holder({"merge", release.name(), "100", one, two});
  ASSERT_TRUE(holder.started());
  ASSERT_EQ(holder.ReadByte(), '1');

  int attempts = 0;
  int stolen = 0;
  while (!holder.HasSpoken()) {
    const int32_t handle = OpenDevice();
    ++attempts;
    if (handle != 0) {
      ++stolen;
      engine_close(handle);
    }
  }
  EXPECT_EQ(holder.ReadByte(), 'd');
  release.Set();
  EXPECT_EQ(holder.Wait(), 0) << "some of the holder's merges failed";
  EXPECT_EQ(stolen, 0) << "of " << attempts << " attempts";
  RecordProperty("open_attempts_during_merges", attempts);
}

}  // namespace
}  // namespace testengine
