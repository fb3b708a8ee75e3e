// Rivals for one device as forked children of the test, speaking through
// pipes.
#include <gtest/gtest.h>
#include <poll.h>

#include <string>
#include <vector>

#include "child.h"
#include "rival_cases.h"
#include "testengine.h"

namespace tarvelle::test {

using namespace testengine;
namespace {

// The parent forks both children before it replaces its write end of results_ with an empty
// UniqueFile, so only the children keep that end to answer on. Each child replaces its own write
// ends of go_ and release_ the same way, so only the parent's Go or Release ends its wait.
class ForkedOpeners final : public TwoOpeners {
 public:
  ForkedOpeners() {
    // Each child opens as soon as `go` closes, tells what it got, and holds
    // the device until `release` closes.
    const auto rival = [this] {
      go_.write = UniqueFile();
      release_.write = UniqueFile();
      ReadByte(go_.read);
      const int32_t handle = OpenTheDevice();
      WriteByte(results_.write, handle != 0 ? '1' : '0');
      ReadByte(release_.read);
      return 0;
    };
    first_ = Fork(rival);
    second_ = Fork(rival);
    results_.write = UniqueFile();
  }

  void Go() override { go_.write = UniqueFile(); }
  int Holders() override {
    int holders = 0;
    // Each child writes exactly one byte, so two reads take both answers, in whatever order they
    // came.
    for (int i = 0; i < 2; ++i) holders += ReadByte(results_.read) == '1' ? 1 : 0;
    return holders;
  }
  void Release() override { release_.write = UniqueFile(); }
  std::vector<int> ExitCodes() override { return {WaitForExit(first_), WaitForExit(second_)}; }

 private:
  Pipe go_, results_, release_;
  pid_t first_ = -1;
  pid_t second_ = -1;
};

class ForkedHolder final : public MergingHolder {
 public:
  ForkedHolder(int merges, const std::string& one, const std::string& two) {
    pid_ = Fork([&] {
      // The child gives up its write end of release_ so that only the parent's Release ends the
      // wait below.
      release_.write = UniqueFile();
      const int32_t handle = OpenTheDevice();
      WriteByte(opened_.write, handle != 0 ? '1' : '0');
      int failed = 0;
      for (int i = 0; i < merges; ++i) {
        std::string path = i % 2 == 0 ? one : two;
        // Even rounds merge one and odd rounds merge two, so 100 merges give 50 of each.
        failed += engine_merge_file(handle, path.data()) == 1 ? 0 : 1;
      }
      WriteByte(done_.write, '1');
      ReadByte(release_.read);
      return failed == 0 ? 0 : 1;
    });
    opened_.write = UniqueFile();
    done_.write = UniqueFile();
  }

  bool Opened() override { return ReadByte(opened_.read) == '1'; }
  // A zero timeout makes poll return at once. It reports the pipe ready when the done byte
  // arrives, or as a hangup when the child ends early, and a poll error also ends the test's loop.
  bool Merging() override {
    pollfd done = {done_.read.get(), POLLIN, 0};
    return ::poll(&done, 1, 0) == 0;
  }
  bool SaidDone() override { return ReadByte(done_.read) == '1'; }
  void Release() override { release_.write = UniqueFile(); }
  int ExitCode() override { return WaitForExit(pid_); }

 private:
  Pipe opened_, done_, release_;
  pid_t pid_ = -1;
};

TEST(RivalInstances, ExactlyOneOfTwoSimultaneousOpensGetsTheDevice) {
  ExpectExactlyOneOfTwoOpensGetsTheDevice<ForkedOpeners>(50);
}

TEST(RivalInstances, NoOpenSucceedsWhileTheHolderMerges) { ExpectNoOpenSucceedsWhileTheHolderMerges<ForkedHolder>(); }

}  // namespace
}  // namespace tarvelle::test
