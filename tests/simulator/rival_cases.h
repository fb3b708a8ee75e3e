// Two processes that want the same device: the lock on its store must let
// exactly one of them have it, also while the holder keeps rewriting it.
// The checks, the same on every platform; each platform's test supplies how
// its rivals start and speak, each a process of its own.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "temp_home.h"
#include "testengine.h"

namespace tarvelle::test {

// Two rivals started at once, each waiting to open the device.
class TwoOpeners {
 public:
  virtual ~TwoOpeners() = default;
  // Both open as soon as they can.
  virtual void Go() = 0;
  // Blocks for both answers: how many of them got the device.
  virtual int Holders() = 0;
  // They held the device until now, so that neither could open after the
  // other had let go; now both close it and end.
  virtual void Release() = 0;
  // Blocks until both have ended.
  virtual std::vector<int> ExitCodes() = 0;
};

// A rival that opens the device and merges into it again and again: the
// two files in turn, as often as it is told when it starts.
class MergingHolder {
 public:
  virtual ~MergingHolder() = default;
  // Blocks for its answer: whether it got the device.
  virtual bool Opened() = 0;
  // Never blocks: whether it still merges.
  virtual bool Merging() = 0;
  // Blocks for its word that its merges are over.
  virtual bool SaidDone() = 0;
  // It held the device until now; now it closes it and ends.
  virtual void Release() = 0;
  // Blocks until it has ended: 0 when every merge succeeded.
  virtual int ExitCode() = 0;
};

inline int32_t OpenTheDevice() { return engine_open(2, "\\\\.\\usbbt0", 0, 500, 1000); }

// Openers: a TwoOpeners made with no arguments, which starts them.
template <typename Openers>
void ExpectExactlyOneOfTwoOpensGetsTheDevice(int rounds) {
  TempHome home;
  home.Plug("&0001 = 1\n");
  for (int round = 0; round < rounds; ++round) {
    const std::unique_ptr<TwoOpeners> openers = std::make_unique<Openers>();
    openers->Go();
    const int holders = openers->Holders();
    openers->Release();
    EXPECT_EQ(openers->ExitCodes(), (std::vector<int>{0, 0}));
    ASSERT_EQ(holders, 1) << "round " << round;
  }
}

// A merge puts a new store in the old one's place (on Windows moving the old
// one aside first); the new one must be locked before it gets the store's
// name, and the old one while it is aside, or a rival could slip in between.
// Holder: a MergingHolder made with the number of merges and the two files,
// which starts it.
template <typename Holder>
void ExpectNoOpenSucceedsWhileTheHolderMerges() {
  TempHome home;
  home.Plug("&0001 = 1\n");
  const std::string one = home.WriteScratch("one.psr", "&0300 = 1\n");
  const std::string two = home.WriteScratch("two.psr", "&0300 = 2\n");
  const std::unique_ptr<MergingHolder> holder = std::make_unique<Holder>(100, one, two);
  ASSERT_TRUE(holder->Opened());

  int attempts = 0;
  int stolen = 0;
  while (holder->Merging()) {
    const int32_t handle = OpenTheDevice();
    ++attempts;
    if (handle != 0) {
      ++stolen;
      engine_close(handle);
    }
  }
  EXPECT_TRUE(holder->SaidDone());
  holder->Release();
  EXPECT_EQ(holder->ExitCode(), 0) << "some of the holder's merges failed";
  EXPECT_EQ(stolen, 0) << "of " << attempts << " attempts";
  testing::Test::RecordProperty("open_attempts_during_merges", attempts);
}

}  // namespace tarvelle::test
