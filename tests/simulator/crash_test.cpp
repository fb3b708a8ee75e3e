// A merge killed at any moment must leave the store as it was or as the
// merge would have made it, and nothing else behind once the device is
// opened again.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "child.h"
#include "psr.h"
#include "temp_home.h"
#include "testengine.h"

namespace tarvelle::test {

using namespace testengine;
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kDevice = "\\\\.\\usbbt0";
constexpr int kKeys = 65536;
constexpr int kWordsPerKey = 8;
constexpr int kTrials = 100;

// Every key, each word told apart from the same word of the other variant.
PsrKeys Filled(bool inverted) {
  PsrKeys keys;
  for (int key = 0; key < kKeys; ++key) {
    std::vector<uint16_t> words;
    for (int i = 0; i < kWordsPerKey; ++i) {
      const auto word = static_cast<uint16_t>(key * kWordsPerKey + i);
      words.push_back(inverted ? static_cast<uint16_t>(~word) : word);
    }
    keys.Set(static_cast<uint16_t>(key), words);
  }
  return keys;
}

// Opens the device and merges `file` in a child: exit 0 once merged.
pid_t StartMerge(const std::string& file) {
  return Fork([&] {
    std::string path = file;
    const int32_t handle = engine_open(2, kDevice, 0, 500, 1000);
    return handle != 0 && engine_merge_file(handle, path.data()) == 1 ? 0 : 1;
  });
}

TEST(CrashMidMerge, LeavesTheOldOrTheNewStoreAndNoTempFile) {
  // Whatever goes wrong, the run ends rather than hangs.
  ::alarm(600);
  TempHome home;
  const std::string old_store = WritePsr(Filled(false));
  const std::string new_store = WritePsr(Filled(true));
  const std::string file = home.WriteScratch("all.psr", new_store);

  // The kills are spread from before the child has opened the device to half
  // again a typical merge's time, well past its rename: a merge in the trials
  // often takes longer than the ones timed here.
  std::vector<Clock::duration> runs;
  for (int i = 0; i < 3; ++i) {
    home.Plug(old_store);
    const Clock::time_point start = Clock::now();
    ASSERT_EQ(WaitForExit(StartMerge(file)), 0);
    runs.push_back(Clock::now() - start);
    ASSERT_EQ(home.StoreBytes(), new_store);
  }
  std::sort(runs.begin(), runs.end());
  const Clock::duration typical = runs[1];

  std::mt19937 random(20240611);
  std::uniform_real_distribution<double> within(0.0, 1.0);
  int killed_old = 0;
  int killed_new = 0;
  int finished_first = 0;
  for (int trial = 0; trial < kTrials; ++trial) {
    home.Plug(old_store);
    const double share = (trial + within(random)) / kTrials * 1.5;
    const auto delay = std::chrono::duration_cast<Clock::duration>(typical * share);
    const pid_t child = StartMerge(file);
    std::this_thread::sleep_for(delay);
    ::kill(child, SIGKILL);
    const bool finished = WaitForExit(child) == 0;

    const std::string stored = home.StoreBytes();
    const bool is_new = stored == new_store;
    ASSERT_TRUE(is_new || stored == old_store)
        << "trial " << trial << ": the store is neither old nor new (" << stored.size()
        << " bytes)";
    if (finished) {
      ASSERT_TRUE(is_new) << "trial " << trial << ": merged, yet the store is old";
      ++finished_first;
    } else {
      ++(is_new ? killed_new : killed_old);
    }
    const int32_t handle = engine_open(2, kDevice, 0, 500, 1000);
    ASSERT_NE(handle, 0) << "trial " << trial;
    EXPECT_EQ(home.DeviceDirEntries(), std::vector<std::string>{"usbbt0.psr"}) << "trial " << trial;
    engine_close(handle);
  }
  ::alarm(0);

  std::cout << "crash trials: " << kTrials << "; killed mid-merge: " << killed_old + killed_new
            << " (old store " << killed_old << ", new store " << killed_new
            << "); finished before the kill: " << finished_first << " (new store); a merge takes "
            << std::chrono::duration_cast<std::chrono::milliseconds>(typical).count() << " ms\n";
  RecordProperty("killed_old_store", killed_old);
  RecordProperty("killed_new_store", killed_new);
  RecordProperty("finished_before_kill", finished_first);
}

}  // namespace
}  // namespace tarvelle::test
