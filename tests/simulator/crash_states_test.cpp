// A power cut while the store is written loses the writes and renames no
// fsync has covered yet, or keeps some of them. For each operation that
// writes the store, every state that may leave (crash_states.h) must open and
// show as the old device or the new one: never nothing, never a factory
// store, never a mix of the two.
#include "crash_states.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "device.h"
#include "sim_in_process.h"
#include "store.h"
#include "temp_home.h"
#include "testengine.h"

namespace tarvelle::test {

using namespace testengine;
namespace {

using crash::CrashState;
using crash::Describe;
using crash::Exploration;
using crash::Record;
using crash::Tree;

using CommandLine = std::vector<std::string>;


// A key of `count` words, enough to spread the store over several blocks.
CommandLine SetLongKey(const std::string& key, int count) {
  CommandLine line = {"set", key};
  for (int i = 0; i < count; ++i) line.push_back(std::to_string(1000 + i));
  return line;
}

enum class Act {
  kSim,    // the command line in `command`
  kMerge,  // examples/headset.psr through the library
  kOpen,   // the library's open, which clears what a killed merge left
};

struct Scenario {
  std::string name = {};
  std::string operation = {};  // what the counts are summed under
  std::vector<CommandLine> setup = {};
  Act act = Act::kSim;
  CommandLine command = {};
  // TESTENGINE_HOME under the test's folder. "devices" exists from the start.
  std::string home = "devices";
  // A merge killed between its link and its rename left its temporary file
  // and the store's second name beside it.
  bool leftovers = false;
  // Once the operation has returned, its change stays through a crash.
  bool durable = true;
  bool bounded = false;  // in make test's set too
};

const CommandLine kPlugOld = {"plug", "--name", "Old"};

std::vector<Scenario> Scenarios() {
  const CommandLine unplug = {"unplug"};
  const CommandLine plug = {"plug"};
  return {
      {.name = "Merge",
       .operation = "merge",
       .setup = {kPlugOld},
       .act = Act::kMerge,
       .bounded = true},
      {.name = "Set",
       .operation = "set",
       .setup = {kPlugOld},
       .command = {"set", "0108", "654e", "0077"},  // "New"
       .bounded = true},
      {.name = "Remove",
       .operation = "remove",
       .setup = {kPlugOld},
       .command = {"remove", "2263"},
       .bounded = true},
      {.name = "PlugANewDevice",
       .operation = "plug",
       .command = {"plug", "--name", "Mine"},
       .bounded = true},
      {.name = "PlugBackAnUnpluggedDevice",
       .operation = "plug",
       .setup = {kPlugOld, unplug},
       .command = plug,
       .bounded = true},
      {.name = "Unplug",
       .operation = "unplug",
       .setup = {kPlugOld},
       .command = unplug,
       .bounded = true},
      {.name = "OpenAfterAKilledMerge",
       .operation = "open",
       .setup = {kPlugOld},
       .act = Act::kOpen,
       .leftovers = true,
       .bounded = true},

      {.name = "MergeAfterAKilledMerge",
       .operation = "merge",
       .setup = {kPlugOld},
       .act = Act::kMerge,
       .leftovers = true},
      {.name = "MergeIntoALargeStore",
       .operation = "merge",
       .setup = {kPlugOld, SetLongKey("1000", 300), SetLongKey("1001", 300)},
       .act = Act::kMerge},
      {.name = "SetInALargeStore",
       .operation = "set",
       .setup = {kPlugOld, SetLongKey("1000", 300)},
       .command = SetLongKey("1001", 300)},
      {.name = "RemoveFromALargeStore",
       .operation = "remove",
       .setup = {kPlugOld, SetLongKey("1000", 300), SetLongKey("1001", 300)},
       .command = {"remove", "1000"}},
      {.name = "PlugIntoANewFolder",
       .operation = "plug",
       .command = {"plug", "--name", "Mine"},
       .home = "state/testengine"},
      {.name = "PlugBackRenamed",
       .operation = "plug",
       .setup = {kPlugOld, unplug},
       .command = {"plug", "--name", "New"}},
      {.name = "PlugChangesAPluggedDevice",
       .operation = "plug",
       .setup = {kPlugOld},
       .command = {"plug", "--gain", "d6", "--preamp", "off"}},
      {.name = "PlugAfterAKilledMerge",
       .operation = "plug",
       .setup = {kPlugOld},
       .command = plug,
       .leftovers = true},
      {.name = "UnplugAgain",
       .operation = "unplug",
       .setup = {kPlugOld, unplug, plug},
       .command = unplug},
  };
}

// Writes persist whole, or in blocks of this many bytes.
constexpr std::size_t kWholeWrites = SIZE_MAX;
constexpr std::size_t kSector = 512;

struct Case {
  Scenario scenario;
  std::size_t block_bytes = kWholeWrites;
  // Each crash state is also opened with a crash part-way through that open.
  bool crash_while_opening = false;
};

// gtest shows a failing case by this.
void PrintTo(const Case& c, std::ostream* out) { *out << c.scenario.name; }

std::vector<Case> BoundedCases() {
  std::vector<Case> cases;
  for (const Scenario& scenario : Scenarios()) {
    if (scenario.bounded) cases.push_back({scenario, kWholeWrites});
  }
  return cases;
}

// Blocks of a sector give every state whole writes give, and more.
std::vector<Case> EveryCase() {
  std::vector<Case> cases;
  for (const Scenario& scenario : Scenarios()) cases.push_back({scenario, kSector, true});
  return cases;
}

// Summed over a run of the test program, and printed at its end.
struct Counts {
  int scenarios = 0;
  std::size_t steps = 0;
  std::size_t combinations = 0;
  std::size_t states = 0;
  std::size_t old_after_return = 0;
  bool crashed_while_opening = false;
  std::size_t while_opening = 0;
};
std::map<std::string, Counts>& CountsByOperation() {
  static std::map<std::string, Counts> counts;
  return counts;
}

class CrashStates : public ::testing::TestWithParam<Case> {
 protected:
  static void TearDownTestSuite() {
    for (const auto& [operation, counts] : CountsByOperation()) {
      std::cout << "crash states of " << operation << ": " << counts.states << " in "
                << counts.scenarios << " scenario(s), " << counts.steps << " recorded steps, "
                << counts.combinations << " combinations; after it returned, "
                << counts.old_after_return << " show the old device";
      if (counts.crashed_while_opening) {
        std::cout << "; and " << counts.while_opening << " more of a crash while opening one";
      }
      std::cout << "\n";
    }
    CountsByOperation().clear();
  }

  void SetUp() override {
    std::filesystem::create_directories(home_.scratch() / "root" / "devices");
    root_ = std::filesystem::canonical(home_.scratch() / "root");
    const std::string home = (root_ / GetParam().scenario.home).string();
    SetEnv("TESTENGINE_HOME", home);
    paths_ = *DevicePaths::For("usbbt0");
  }

  // What a crash state shows: the library opens the device (clearing what a
  // crash left), then testengine-sim shows it; an unplugged device is plugged
  // in and shown, so a store kept aside counts, and a lost one shows as the
  // factory store it comes back as.
  std::string Show(const Tree& tree) const {
    crash::Materialize(tree, root_);
    std::string shown;
    if (const Device::OpenResult opened = Device::Open(paths_); !opened.device) {
      shown += "open: " + opened.error + "\n";
    }
    const SimResult show = RunSimHere({"show"});
    shown += show.output;
    if (show.exit_code == 0) return shown;
    shown += RunSimHere({"plug"}).output;
    return shown + RunSimHere({"show"}).output;
  }

  // The open after a crash clears what the crash left: a crash during that
  // open must show as the state it began in. Gives how many new states such
  // crashes leave.
  std::size_t CrashWhileOpening(const CrashState& state, const std::string& shown,
                                int& reported) const {
    crash::Materialize(state.tree, root_);
    const Record opening = crash::RecordOperation(root_, [&] { Device::Open(paths_); });
    for (const std::string& fault : opening.faults) ADD_FAILURE() << "not recorded: " << fault;
    const Exploration again = crash::ExploreCrashStates(opening, GetParam().block_bytes);
    for (const CrashState& next : again.states) {
      const std::string now = Show(next.tree);
      if (now == shown || ++reported > 3) continue;
      ADD_FAILURE() << state.how << "\nthen, opening that, " << next.how << "\nleft:\n"
                    << Describe(next.tree) << "\nshows:\n"
                    << now << "\nand not, as before that open:\n"
                    << shown;
    }
    return again.states.size() - 1;  // the first is the state it began in
  }

  // As a writer with process id 0, which no writer has, so no name of ours
  // can meet them.
  void AddLeftovers() const {
    const std::filesystem::path store = paths_.store;
    const std::filesystem::path dir = paths_.dir;
    WriteFile(dir / ".usbbt0.psr.tmp.0.1", "&0108 = 654e 0077\n");
    std::filesystem::create_hard_link(store, dir / ".usbbt0.psr.tmp.0.2");
  }

  bool Run(const Scenario& scenario) const {
    switch (scenario.act) {
      case Act::kSim:
        return RunSimHere(scenario.command).exit_code == 0;
      case Act::kMerge: {
        std::string file = TESTENGINE_EXAMPLES "/headset.psr";
        const int32_t handle = engine_open(2, "\\\\.\\usbbt0", 0, 500, 1000);
        const bool merged = handle != 0 && engine_merge_file(handle, file.data()) == 1;
        engine_close(handle);
        return merged;
      }
      case Act::kOpen:
        return Device::Open(paths_).device != nullptr;
    }
    return false;
  }

  TempHome home_;
  std::filesystem::path root_;
  DevicePaths paths_;
};

TEST_P(CrashStates, ShowTheOldOrTheNewDevice) {
  const Scenario& scenario = GetParam().scenario;
  for (const CommandLine& line : scenario.setup) {
    const SimResult run = RunSimHere(line);
    ASSERT_EQ(run.exit_code, 0) << line[0] << ": " << run.output;
  }
  if (scenario.leftovers) AddLeftovers();

  bool done = false;
  const Record record = crash::RecordOperation(root_, [&] { done = Run(scenario); });
  ASSERT_TRUE(done) << scenario.name << " failed";
  for (const std::string& fault : record.faults) ADD_FAILURE() << "not recorded: " << fault;
  ASSERT_TRUE(record.faults.empty());
  const Tree end = crash::Snapshot(root_);
  ASSERT_EQ(Describe(crash::Replay(record)), Describe(end))
      << "the operation changed the folder other than through FileOps";

  ASSERT_FALSE(record.steps.empty()) << "the operation changed nothing";
  // The same, for an open that only clears a crash's leftovers.
  const std::string old_device = Show(record.start);
  const std::string new_device = Show(end);

  const Exploration exploration = crash::ExploreCrashStates(record, GetParam().block_bytes);
  std::size_t old_after_return = 0;
  std::size_t while_opening = 0;
  int reported = 0;
  for (const CrashState& state : exploration.states) {
    const std::string shown = Show(state.tree);
    const bool old_or_new = shown == old_device || shown == new_device;
    if (old_or_new && GetParam().crash_while_opening) {
      while_opening += CrashWhileOpening(state, shown, reported);
    }
    if (shown == new_device) continue;
    if (shown == old_device) {
      if (state.after_last_step) ++old_after_return;
      continue;
    }
    // The first few tell enough.
    if (++reported > 3) continue;
    ADD_FAILURE() << state.how << "\nleft:\n"
                  << Describe(state.tree) << "\nshows:\n"
                  << shown << "\nthe old device shows:\n"
                  << old_device << "\nthe new one:\n"
                  << new_device;
  }
  EXPECT_EQ(reported, 0) << "crash states that show neither the old nor the new device, or "
                            "change what they show when an open is cut short";
  if (scenario.durable) {
    EXPECT_EQ(old_after_return, 0u) << "crash states after it returned that show the old device";
  }

  std::cout << scenario.operation << " (" << scenario.name << "): " << record.steps.size()
            << " steps, " << exploration.combinations << " combinations, "
            << exploration.states.size() << " crash states; after it returned, " << old_after_return
            << " show the old device";
  if (GetParam().crash_while_opening) {
    std::cout << "; and " << while_opening << " more of a crash while opening one";
  }
  std::cout << "\n";
  Counts& counts = CountsByOperation()[scenario.operation];
  ++counts.scenarios;
  counts.steps += record.steps.size();
  counts.combinations += exploration.combinations;
  counts.states += exploration.states.size();
  counts.old_after_return += old_after_return;
  counts.crashed_while_opening |= GetParam().crash_while_opening;
  counts.while_opening += while_opening;
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  return info.param.scenario.name;
}

// make test runs these; make crash-states runs every case.
INSTANTIATE_TEST_SUITE_P(Bounded, CrashStates, ::testing::ValuesIn(BoundedCases()), CaseName);
INSTANTIATE_TEST_SUITE_P(Every, CrashStates, ::testing::ValuesIn(EveryCase()), CaseName);

}  // namespace
}  // namespace tarvelle::test
