// Two processes that want the same device: the lock on its store must let
// exactly one of them have it, also while the holder keeps rewriting it.
#include <gtest/gtest.h>
#include <poll.h>

#include <string>

#include "child.h"
#include "temp_home.h"
#include "testengine.h"

namespace testengine {
namespace {

constexpr const char* kDevice = "\\\\.\\usbbt0";

int32_t OpenDevice() { return engine_open(2, kDevice, 0, 500, 1000); }

TEST(RivalInstances, ExactlyOneOfTwoSimultaneousOpensGetsTheDevice) {
  TempHome home;
  home.Plug("&0001 = 1\n");
  constexpr int kRounds = 50;
  for (int round = 0; round < kRounds; ++round) {
    Pipe go, results, release;
    // Each child opens as soon as `go` closes, tells what it got, and holds
    // the device until `release` closes, so that neither can open after the
    // other has already let go.
    const auto rival = [&] {
      go.write = UniqueFile();
      release.write = UniqueFile();
      ReadByte(go.read);
      const int32_t handle = OpenDevice();
      WriteByte(results.write, handle != 0 ? '1' : '0');
      ReadByte(release.read);
      return 0;
    };
    const pid_t first = Fork(rival);
    const pid_t second = Fork(rival);
    results.write = UniqueFile();
    go.write = UniqueFile();

    int holders = 0;
    for (int i = 0; i < 2; ++i) holders += ReadByte(results.read) == '1' ? 1 : 0;
    release.write = UniqueFile();
    EXPECT_EQ(WaitForExit(first), 0);
    EXPECT_EQ(WaitForExit(second), 0);
    ASSERT_EQ(holders, 1) << "round " << round;
  }
}

// A merge renames a new store over the old one; the new one must be locked
// before it gets the store's name, or a rival could slip in between.
TEST(RivalInstances, NoOpenSucceedsWhileTheHolderMerges) {
  TempHome home;
  home.Plug("&0001 = 1\n");
  const std::string one = home.WriteScratch("one.psr", "&0300 = 1\n");
  const std::string two = home.WriteScratch("two.psr", "&0300 = 2\n");
  constexpr int kMerges = 100;

  Pipe opened, done, release;
  const pid_t holder = Fork([&] {
    release.write = UniqueFile();
    const int32_t handle = OpenDevice();
    WriteByte(opened.write, handle != 0 ? '1' : '0');
    int failed = 0;
    for (int i = 0; i < kMerges; ++i) {
      std::string path = i % 2 == 0 ? one : two;
      failed += engine_merge_file(handle, path.data()) == 1 ? 0 : 1;
    }
    WriteByte(done.write, '1');
    ReadByte(release.read);
    return failed == 0 ? 0 : 1;
  });
  opened.write = UniqueFile();
  done.write = UniqueFile();
  ASSERT_EQ(ReadByte(opened.read), '1');

  int attempts = 0;
  int stolen = 0;
  pollfd finished = {done.read.get(), POLLIN, 0};
  while (::poll(&finished, 1, 0) == 0) {
    const int32_t handle = OpenDevice();
    ++attempts;
    if (handle != 0) {
      ++stolen;
      engine_close(handle);
    }
  }
  release.write = UniqueFile();
  EXPECT_EQ(WaitForExit(holder), 0) << "some of the holder's merges failed";
  EXPECT_EQ(stolen, 0) << "of " << attempts << " attempts";
  RecordProperty("open_attempts_during_merges", attempts);
}

}  // namespace
}  // namespace testengine
