// Rivals for one device as testengine-rival processes (rival_win32.cpp),
// started on named events and speaking through pipes.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "process_win32.h"
#include "rival_cases.h"
#include "testengine.h"

namespace tarvelle::test {
namespace {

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

class RivalOpeners final : public TwoOpeners {
 public:
  RivalOpeners() {
    if (!first_.started() || !second_.started()) {
      throw std::runtime_error("cannot start the rivals: error " + std::to_string(::GetLastError()));
    }
  }

  void Go() override { go_.Set(); }
  int Holders() override { return (first_.ReadByte() == '1' ? 1 : 0) + (second_.ReadByte() == '1' ? 1 : 0); }
  void Release() override { release_.Set(); }
  std::vector<int> ExitCodes() override { return {first_.Wait(), second_.Wait()}; }

 private:
  // Each rival opens as soon as `go` is set, tells what it got, and holds
  // the device until `release` is set.
  Event go_, release_;
  Rival first_{{"open", go_.name(), release_.name()}};
  Rival second_{{"open", go_.name(), release_.name()}};
};

class RivalHolder final : public MergingHolder {
 public:
  RivalHolder(int merges, const std::string& one, const std::string& two)
      : holder_({"merge", release_.name(), std::to_string(merges), one, two}) {
    if (!holder_.started()) throw std::runtime_error("cannot start the holder");
  }

  bool Opened() override { return holder_.ReadByte() == '1'; }
  bool Merging() override { return !holder_.HasSpoken(); }
  bool SaidDone() override { return holder_.ReadByte() == 'd'; }
  void Release() override { release_.Set(); }
  int ExitCode() override { return holder_.Wait(); }

 private:
  Event release_;
  Rival holder_;
};

TEST(RivalInstances, ExactlyOneOfTwoSimultaneousOpensGetsTheDevice) {
  // Fewer rounds than elsewhere: each starts two processes, slow under Wine.
  ExpectExactlyOneOfTwoOpensGetsTheDevice<RivalOpeners>(25);
}

TEST(RivalInstances, NoOpenSucceedsWhileTheHolderMerges) { ExpectNoOpenSucceedsWhileTheHolderMerges<RivalHolder>(); }

}  // namespace
}  // namespace tarvelle::test
