// Two hands on one device at once: one is held at a chosen step of the
// folder's change (a FileOps hook in this process, which runs testengine-sim's
// commands and the library itself), the other is the real testengine-sim
// started at that moment, and let run until it ends or waits for the device's
// lock.
#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "file_io.h"
#include "race_test.h"
#include "scoped_file_ops.h"
#include "temp_home.h"
#include "testengine.h"

extern char** environ;

namespace tarvelle::test {

using namespace testengine;

const std::string kExamples = TESTENGINE_EXAMPLES;

pid_t StartSim(std::vector<std::string> args, const std::filesystem::path& out) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  args.insert(args.begin(), TESTENGINE_SIM);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (::posix_spawn(&pid, TESTENGINE_SIM, &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

int ExitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

SimResult FinishSim(pid_t pid, const std::filesystem::path& out) {
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return {-1, "could not run"};
  return {ExitCodeOf(status), ReadFile(out)};
}

SimResult RunSimProcess(const std::vector<std::string>& args, const std::filesystem::path& out) {
  return FinishSim(StartSim(args, out), out);
}

namespace {

// Whether the process sleeps in flock(LOCK_EX), as /proc tells: the kernel
// shows the call a sleeping process is in, its number and arguments.
bool WaitsForALock(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  std::string fd, operation;
  if (!(file >> number >> fd >> operation)) return false;
  return number == SYS_flock && std::stol(operation, nullptr, 16) == LOCK_EX;
}

}  // namespace

std::optional<int> RunUntilEndOrLockWait(pid_t pid) {
  while (true) {
    int status = 0;
    const pid_t ended = ::waitpid(pid, &status, WNOHANG);
    if (ended == pid) return ExitCodeOf(status);
    if (ended < 0) return -1;
    if (WaitsForALock(pid)) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

namespace {

using CommandLine = std::vector<std::string>;

int32_t Merge(int32_t handle, std::string path) { return engine_merge_file(handle, path.data()); }

// The step of the folder's change at which the held hand stops.
enum class Step { kLink, kRename, kSyncDir, kRemove };

struct Rival {
  CommandLine args;
  SimResult result;
  pid_t pid = -1;
  bool waiting = false;  // for the device's lock, when last looked at
};

// What the hooks find: where to stop, and the rivals to start there, each
// once the one before it has ended (a rival that waits for the lock holds
// back those after it until the held hand is done).
struct Hold {
  Step step = Step::kRename;
  std::string path_end;  // the path of the step ends so
  std::vector<Rival> rivals;
  std::filesystem::path scratch;
  bool reached = false;
};
Hold* hold = nullptr;

std::filesystem::path OutputOf(std::size_t rival) {
  return hold->scratch / ("rival" + std::to_string(rival) + ".out");
}

// Starts the rivals in turn until one waits for the lock.
void StartRivals() {
  for (std::size_t i = 0; i < hold->rivals.size(); ++i) {
    Rival& rival = hold->rivals[i];
    if (rival.pid >= 0) {
      if (rival.waiting) return;
      continue;
    }
    rival.pid = StartSim(rival.args, OutputOf(i));
    const std::optional<int> ended = RunUntilEndOrLockWait(rival.pid);
    if (!ended) {
      rival.waiting = true;
      return;
    }
    rival.result = {*ended, ReadFile(OutputOf(i))};
  }
}

// Lets the waiting rival and those after it run to their end.
void FinishRivals() {
  for (std::size_t i = 0; i < hold->rivals.size(); ++i) {
    Rival& rival = hold->rivals[i];
    if (rival.pid < 0) rival.pid = StartSim(rival.args, OutputOf(i));
    if (rival.pid >= 0 && (rival.waiting || rival.result.exit_code < 0)) {
      rival.result = FinishSim(rival.pid, OutputOf(i));
      rival.waiting = false;
    }
  }
}

void AtStep(Step step, const char* path) {
  if (hold == nullptr || hold->reached || step != hold->step ||
      !std::string_view(path).ends_with(hold->path_end)) {
    return;
  }
  hold->reached = true;
  StartRivals();
}

const FileOps& HoldingOps() {
  static const FileOps ops = [] {
    FileOps held = RealFileOps();
    held.link = [](const char* from, const char* to) {
      AtStep(Step::kLink, to);
      return RealFileOps().link(from, to);
    };
    held.rename = [](const char* from, const char* to) {
      AtStep(Step::kRename, to);
      return RealFileOps().rename(from, to);
    };
    held.sync_dir = [](const char* dir) {
      AtStep(Step::kSyncDir, dir);
      return RealFileOps().sync_dir(dir);
    };
    held.remove = [](const char* path) {
      AtStep(Step::kRemove, path);
      return RealFileOps().remove(path);
    };
    return held;
  }();
  return ops;
}

class Race : public ::testing::Test {
 protected:
  void Sim(const CommandLine& args) {
    const SimResult run = RunSimHere(args);
    ASSERT_EQ(run.exit_code, 0) << run.output;
  }

  // The first line of `show`, the device plugged in first if it is not.
  std::string NameShown() {
    RunSimHere({"plug"});
    const std::string shown = RunSimHere({"show"}).output;
    return shown.substr(0, shown.find('\n'));
  }

  // Runs `held` with the rivals started at `step`, and gives what it gave.
  template <typename Held>
  auto HeldAt(Step step, std::string path_end, std::vector<CommandLine> rivals, Held held) {
    Hold state{step, std::move(path_end), {}, home_.scratch()};
    for (CommandLine& args : rivals) {
      Rival rival;
      rival.args = std::move(args);
      state.rivals.push_back(std::move(rival));
    }
    hold = &state;
    const auto result = WithFileOps(HoldingOps(), [&] { return held(); });
    FinishRivals();
    hold = nullptr;
    EXPECT_TRUE(state.reached) << "the held hand never came to the step";
    rivals_.clear();
    for (const Rival& rival : state.rivals) rivals_.push_back(rival.result);
    return result;
  }

  std::string WriteName(const std::string& file, const std::string& name_words) {
    return home_.WriteScratch(file, "&0108 = " + name_words + "\n");
  }

  std::string Aside() const { return Utf8(home_.devices() / ".unplugged" / "usbbt0.psr"); }

  TempHome home_;
  std::vector<SimResult> rivals_;
};

constexpr const char* kName = "name:    ";

// The store comes back from .unplugged: its copy there is removed after the
// new store is written, and an unplug in between moved that new store over
// the copy, which the plug then removed.
TEST_F(Race, UnplugWhilePlugRemovesTheUnpluggedCopyLosesNothing) {
  Sim({"plug", "--name", "Kept"});
  Sim({"unplug"});
  const SimResult plug =
      HeldAt(Step::kRemove, "/.unplugged/usbbt0.psr", {{"unplug"}}, [] { return RunSimHere({"plug"}); });
  EXPECT_EQ(plug.exit_code, 0) << plug.output;
  EXPECT_EQ(rivals_[0].exit_code, 0) << rivals_[0].output;
  EXPECT_FALSE(std::filesystem::exists(home_.Store())) << "the unplug came first";
  EXPECT_EQ(NameShown(), std::string(kName) + "Kept");
}

// The rival unplugs while a change of the store is about to rename the new
// store into place: the change must not put a store back at the name.
struct UnplugDuringWriteCase {
  std::string name;
  int (*change)();  // 1 when it reports success
  std::string name_after;            // shown once plugged in again
  friend void PrintTo(const UnplugDuringWriteCase& c, std::ostream* os) { *os << c.name; }
};

class RaceUnplugDuringWrite : public Race,
                              public ::testing::WithParamInterface<UnplugDuringWriteCase> {};

TEST_P(RaceUnplugDuringWrite, LeavesTheDeviceUnpluggedWithWhatTheChangeReported) {
  Sim({"plug", "--name", "Kept"});
  const int changed = HeldAt(Step::kRename, "/usbbt0.psr", {{"unplug"}},
                             [] { return GetParam().change(); });
  EXPECT_EQ(rivals_[0].exit_code, 0) << rivals_[0].output;
  EXPECT_FALSE(std::filesystem::exists(home_.Store())) << "the change put a store back";
  EXPECT_TRUE(std::filesystem::exists(Aside()));
  EXPECT_EQ(NameShown(), std::string(kName) + (changed == 1 ? GetParam().name_after : "Kept"));
}

INSTANTIATE_TEST_SUITE_P(
    Sim, RaceUnplugDuringWrite,
    ::testing::Values(
        UnplugDuringWriteCase{"Merge",
                              [] {
                                const int32_t handle = engine_open(2, "\\\\.\\usbbt0", 0, 0, 0);
                                const int32_t merged = Merge(handle, kExamples + "/headset.psr");
                                engine_close(handle);
                                return merged;
                              },
                              "Tarvelle Demo"},
        UnplugDuringWriteCase{"Set",
                              [] {
                                return RunSimHere({"set", "0108", "6553", "6f63", "646e", "0000"})
                                                   .exit_code == 0
                                           ? 1
                                           : 0;
                              },
                              "Second"}),
    [](const auto& info) { return info.param.name; });

// Between a merge's rename and what follows it, the device is unplugged and
// plugged in again: the handle must not take the new store for its own.
TEST_F(Race, HandleNeverAdoptsAStorePluggedInDuringItsMerge) {
  Sim({"plug", "--name", "Kept"});
  const int32_t handle = engine_open(2, "\\\\.\\usbbt0", 0, 0, 0);
  ASSERT_NE(handle, 0);
  const int32_t first = HeldAt(Step::kSyncDir, home_.devices().filename().string(),
                               {{"unplug"}, {"plug", "--name", "Replugged"}},
                               [&] { return Merge(handle, kExamples + "/headset.psr"); });
  EXPECT_EQ(first, 1);
  EXPECT_EQ(rivals_[0].exit_code, 0) << rivals_[0].output;
  EXPECT_EQ(rivals_[1].exit_code, 0) << rivals_[1].output;

  const int32_t other = engine_open(2, "\\\\.\\usbbt0", 0, 0, 0);
  const int32_t second = Merge(handle, WriteName("second.psr", "6553 6f63 646e 0000"));
  engine_close(other);
  engine_close(handle);
  EXPECT_NE(other, 0) << "the old handle still holds the store plugged in again";
  EXPECT_EQ(second, 0);
  EXPECT_EQ(NameShown(), std::string(kName) + "Replugged");
}

// Two plugs of a new device: each tries out the folder, and clears what a
// crash left there.
TEST_F(Race, TwoPlugsOfANewDeviceBothSucceed) {
  const SimResult plug =
      HeldAt(Step::kLink, "", {{"plug", "--name", "Rival"}}, [] { return RunSimHere({"plug"}); });
  EXPECT_EQ(plug.exit_code, 0) << plug.output;
  EXPECT_EQ(rivals_[0].exit_code, 0) << rivals_[0].output;
  for (const std::string& output : {plug.output, rivals_[0].output}) {
    EXPECT_EQ(output.find("cannot hold devices"), std::string::npos) << output;
  }
  // The rival came second, and changed the name of the device now in.
  EXPECT_EQ(NameShown(), std::string(kName) + "Rival");
}

// Should the folder's probe go all the same (a hand that removes it), the
// file system is not to blame.
TEST_F(Race, PlugSaysSoWhenItsProbeWasRemovedMeanwhile) {
  FileOps ops = RealFileOps();
  ops.link = [](const char* from, const char* to) {
    RealFileOps().remove(from);
    return RealFileOps().link(from, to);
  };
  const SimResult plug = WithFileOps(ops, [&] { return RunSimHere({"plug"}); });
  EXPECT_EQ(plug.exit_code, 1);
  EXPECT_NE(plug.output.find("was removed meanwhile"), std::string::npos) << plug.output;
  EXPECT_EQ(plug.output.find("cannot hold devices"), std::string::npos) << plug.output;
  EXPECT_EQ(home_.DeviceDirEntries(), std::vector<std::string>{});
}

}  // namespace
}  // namespace tarvelle::test
