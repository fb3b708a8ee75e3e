// Several processes plug, unplug, set, merge, show and open one device at
// random, each step timed; afterwards every step is held against what must
// hold whatever the order of the others:
// - a value read (by show, or by an open) was written by a step that had
//   started by then, and no other write began and ended between that write's
//   end and the read's start;
// - a merge through a handle that returned 1 had no unplug, nor a write by
//   other hands, begin and end while the handle was open before it;
// - a look under the device's lock finds one store, or one unplugged store,
//   never none and never both;
// - each command ends as it may: plug always succeeds, the others succeed or
//   say the device is in use or not plugged in.
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "child.h"
#include "race_test.h"
#include "store.h"
#include "temp_home.h"
#include "testengine.h"

namespace tarvelle::test {

using namespace testengine;
namespace {

constexpr uint16_t kTokenKey = 0x0300;

std::int64_t Now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// One step as a worker saw it. A token is the value of the key 0x0300:
// worker and number, unique to each write; -1 for a store without it.
struct Event {
  char kind = '?';  // P plug, U unplug, W write (set or merge), R read, F fault
  bool ok = false;
  std::int64_t start = 0;
  std::int64_t end = 0;
  long token = -1;
  long handle = -1;              // a merge's handle, unique to the run
  std::int64_t handle_open = 0;  // when that handle's open had ended
  std::string text;              // a fault's
};

Event OfKind(char kind) {
  Event e;
  e.kind = kind;
  return e;
}

std::string Line(const Event& e) {
  std::ostringstream line;
  line << e.kind << ' ' << e.ok << ' ' << e.start << ' ' << e.end << ' ' << e.token << ' '
       << e.handle << ' ' << e.handle_open << ' ' << e.text;
  return line.str();
}

Event Parse(const std::string& text) {
  std::istringstream line(text);
  Event e;
  line >> e.kind >> e.ok >> e.start >> e.end >> e.token >> e.handle >> e.handle_open;
  std::getline(line >> std::ws, e.text);
  return e;
}

long Token(int worker, int step) { return worker * 100000L + step; }

std::string Words(long token) {
  char words[16];
  std::snprintf(words, sizeof words, "%04lx %04lx", token / 100000, token % 100000);
  return words;
}

long TokenOf(uint16_t worker, uint16_t step) { return worker * 100000L + step; }

bool Says(const SimResult& run, std::initializer_list<const char*> reasons) {
  for (const char* reason : reasons) {
    if (run.exit_code == 1 && run.output.find(reason) != std::string::npos) return true;
  }
  return false;
}

// One worker: `steps` steps at random, each appended to `log`.
class Worker {
 public:
  Worker(int id, unsigned seed, const std::filesystem::path& scratch)
      : id_(id),
        random_(seed),
        out_(scratch / ("worker" + std::to_string(id) + ".out")),
        merge_file_(scratch / ("worker" + std::to_string(id) + ".psr")),
        log_(scratch / ("worker" + std::to_string(id) + ".log")) {}

  int Run(int steps) {
    for (int step = 1; step <= steps; ++step) Step(step);
    if (handle_ != 0) engine_close(handle_);
    return 0;
  }

 private:
  void Step(int step) {
    switch (random_() % 8) {
      case 0: return Plug();
      case 1: return Unplug();
      case 2: return Set(step);
      case 3: return Show();
      case 4: return handle_ != 0 ? Close() : Open();
      case 5:
      case 6: return Merge(step);
      default: return Close();
    }
  }

  SimResult Sim(const std::vector<std::string>& args) { return RunSimProcess(args, out_); }

  void Fault(const std::string& what, const SimResult& run) {
    Event e = OfKind('F');
    e.text = what + " gave " + std::to_string(run.exit_code) + ": " + run.output;
    for (char& c : e.text) c = c == '\n' ? ' ' : c;
    Log(e);
  }

  void Log(const Event& e) { log_ << Line(e) << '\n' << std::flush; }

  void Plug() {
    Event e = OfKind('P');
    e.start = Now();
    const SimResult run = Sim({"plug"});
    e.end = Now();
    if (run.exit_code != 0) return Fault("plug", run);
    e.ok = true;
    Log(e);
  }

  void Unplug() {
    Event e = OfKind('U');
    e.start = Now();
    const SimResult run = Sim({"unplug"});
    e.end = Now();
    if (run.exit_code != 0 && !Says(run, {"not plugged in"})) return Fault("unplug", run);
    e.ok = run.exit_code == 0;
    Log(e);
  }

  void Set(int step) {
    Event e = OfKind('W');
    e.token = Token(id_, step);
    const std::string words = Words(e.token);
    e.start = Now();
    const SimResult run =
        Sim({"set", "0300", words.substr(0, 4), words.substr(5)});
    e.end = Now();
    if (run.exit_code != 0 && !Says(run, {"in use", "not plugged in"})) return Fault("set", run);
    e.ok = run.exit_code == 0;
    Log(e);
  }

  void Show() {
    Event e = OfKind('R');
    e.start = Now();
    const SimResult run = Sim({"show"});
    e.end = Now();
    if (run.exit_code != 0) {
      if (!Says(run, {"not plugged in"})) Fault("show", run);
      return;
    }
    const std::size_t at = run.output.find("\n&0300 = ");
    if (at != std::string::npos) {
      unsigned worker = 0, number = 0;
      std::sscanf(run.output.c_str() + at, "\n&0300 = %x %x", &worker, &number);
      e.token = TokenOf(static_cast<uint16_t>(worker), static_cast<uint16_t>(number));
    }
    e.ok = true;
    Log(e);
  }

  // The value read at the open, as the handle holds it.
  void Open() {
    Event e = OfKind('R');
    e.start = Now();
    handle_ = engine_open(2, "\\\\.\\usbbt0", 0, 0, 0);
    e.end = Now();
    if (handle_ == 0) return;
    ++handles_;
    handle_open_ = e.end;
    uint16_t words[2];
    uint16_t count = 0;
    const int32_t read = engine_read_key(handle_, kTokenKey, 1, 2, words, &count);
    if (read == 1 && count == 2) e.token = TokenOf(words[0], words[1]);
    // 0: unplugged since; nothing then to say of what it held.
    if (read != 0) {
      e.ok = true;
      Log(e);
    }
  }

  void Merge(int step) {
    if (handle_ == 0) Open();
    if (handle_ == 0) return;
    Event e = OfKind('W');
    e.token = Token(id_, step);
    e.handle = id_ * 100000L + handles_;
    e.handle_open = handle_open_;
    WriteFile(merge_file_, "&0300 = " + Words(e.token) + "\n");
    std::string path = merge_file_.string();
    e.start = Now();
    e.ok = engine_merge_file(handle_, path.data()) == 1;
    e.end = Now();
    Log(e);
  }

  void Close() {
    if (handle_ != 0) engine_close(handle_);
    handle_ = 0;
  }

  int id_;
  std::mt19937 random_;
  std::filesystem::path out_;
  std::filesystem::path merge_file_;
  std::ofstream log_;
  int32_t handle_ = 0;
  long handles_ = 0;
  std::int64_t handle_open_ = 0;
};

// Looks under the device's lock until `stop` closes; one line per fault.
int Watch(const DevicePaths& paths, const std::filesystem::path& log, const UniqueFile& stop) {
  std::ofstream out(log);
  const std::string aside = paths.dir + "/.unplugged/" + paths.name + ".psr";
  long looks = 0;
  while (true) {
    pollfd stopped = {stop.get(), POLLIN, 0};
    if (::poll(&stopped, 1, 1) != 0) break;
    const DeviceLock lock(paths);
    if (!lock.held()) {
      out << "F 0 0 0 -1 -1 0 cannot take the lock: " << lock.error() << '\n';
      continue;
    }
    ++looks;
    const bool plugged = PathExists(paths.store);
    const bool unplugged = PathExists(aside);
    if (plugged == unplugged) {
      out << "F 0 0 0 -1 -1 0 " << (plugged ? "a store and an unplugged one" : "no store anywhere")
          << " at look " << looks << '\n';
    }
  }
  out << "L 1 0 0 " << looks << " -1 0 looks\n";
  return 0;
}

std::vector<Event> ReadLog(const std::filesystem::path& path) {
  std::vector<Event> events;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) events.push_back(Parse(line));
  return events;
}

// Each fault, in words.
std::vector<std::string> Check(const std::vector<Event>& events) {
  std::vector<std::string> faults;
  std::vector<const Event*> writes, unplugs;
  std::map<long, const Event*> write_of;  // by token
  for (const Event& e : events) {
    if (e.kind == 'F') faults.push_back(e.text);
    if (e.kind == 'W' && e.ok) {
      writes.push_back(&e);
      write_of[e.token] = &e;
    }
    if (e.kind == 'U' && e.ok) unplugs.push_back(&e);
  }
  // For each write, the earliest end of a write begun after it ended.
  std::map<const Event*, std::int64_t> superseded;
  for (const Event* w : writes) {
    std::int64_t earliest = INT64_MAX;
    for (const Event* later : writes) {
      if (later->start > w->end) earliest = std::min(earliest, later->end);
    }
    superseded[w] = earliest;
  }
  std::int64_t first_write_end = INT64_MAX;
  for (const Event* w : writes) first_write_end = std::min(first_write_end, w->end);

  for (const Event& r : events) {
    if (r.kind != 'R') continue;
    const std::string when = " (read at " + std::to_string(r.start) + ")";
    if (r.token < 0) {
      if (first_write_end < r.start) faults.push_back("a store without the key" + when);
      continue;
    }
    const auto it = write_of.find(r.token);
    if (it == write_of.end()) {
      faults.push_back("value " + Words(r.token) + " that no write reported" + when);
    } else if (it->second->start > r.end) {
      faults.push_back("value " + Words(r.token) + " before it was written" + when);
    } else if (superseded[it->second] < r.start) {
      faults.push_back("value " + Words(r.token) + " after a later write had ended" + when);
    }
  }
  for (const Event* m : writes) {
    if (m->handle < 0) continue;
    for (const Event* u : unplugs) {
      if (u->start > m->handle_open && u->end < m->start) {
        faults.push_back("merge " + Words(m->token) + " through a handle unplugged before it");
      }
    }
    for (const Event* w : writes) {
      if (w->handle != m->handle && w->start > m->handle_open && w->end < m->start) {
        faults.push_back("merge " + Words(m->token) + " through a handle whose store " +
                         Words(w->token) + " replaced");
      }
    }
  }
  return faults;
}

struct RunCase {
  std::string name;
  int workers;
  int steps;  // each
  unsigned seed;
  friend void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }
};

class ConcurrentHands : public ::testing::TestWithParam<RunCase> {
 protected:
  TempHome home_;
};

TEST_P(ConcurrentHands, NeverLoseAStoreOrAReportedChange) {
  const RunCase& run = GetParam();
  const std::filesystem::path scratch = home_.scratch();
  ASSERT_EQ(RunSimProcess({"plug"}, scratch / "first.out").exit_code, 0);
  const DevicePaths paths = *DevicePaths::For("usbbt0");
  std::cout << "seed " << run.seed << ", " << run.workers << " processes of " << run.steps
            << " steps, and one looking\n";

  Pipe stop;
  const pid_t watcher = Fork([&] {
    stop.write = UniqueFile();
    return Watch(paths, scratch / "watch.log", stop.read);
  });
  std::vector<pid_t> workers;
  for (int id = 1; id <= run.workers; ++id) {
    workers.push_back(Fork([&] { return Worker(id, run.seed + id, scratch).Run(run.steps); }));
  }
  for (const pid_t worker : workers) EXPECT_EQ(WaitForExit(worker), 0);
  stop.write = UniqueFile();
  EXPECT_EQ(WaitForExit(watcher), 0);

  // The last word: plugged in, the device must hold the last write.
  Event last = OfKind('R');
  last.start = Now();
  ASSERT_EQ(RunSimProcess({"plug"}, scratch / "last.out").exit_code, 0);
  const SimResult shown = RunSimProcess({"show"}, scratch / "last.out");
  last.end = Now();
  last.ok = true;
  const std::size_t at = shown.output.find("\n&0300 = ");
  if (at != std::string::npos) {
    unsigned worker = 0, number = 0;
    std::sscanf(shown.output.c_str() + at, "\n&0300 = %x %x", &worker, &number);
    last.token = TokenOf(static_cast<uint16_t>(worker), static_cast<uint16_t>(number));
  }

  std::vector<Event> events = ReadLog(scratch / "watch.log");
  for (int id = 1; id <= run.workers; ++id) {
    const std::vector<Event> logged = ReadLog(scratch / ("worker" + std::to_string(id) + ".log"));
    events.insert(events.end(), logged.begin(), logged.end());
  }
  events.push_back(last);

  std::map<std::string, int> counts;
  long looks = 0;
  for (const Event& e : events) {
    if (e.kind == 'L') looks = e.token;
    const char* kind = e.kind == 'P'   ? "plug"
                       : e.kind == 'U' ? "unplug"
                       : e.kind == 'W' ? (e.handle < 0 ? "set" : "merge")
                       : e.kind == 'R' ? "read"
                                       : nullptr;
    if (kind != nullptr) ++counts[std::string(kind) + (e.ok ? " done" : " refused")];
  }
  for (const auto& [what, count] : counts) std::cout << "  " << what << ": " << count << "\n";
  std::cout << "  looks under the lock: " << looks << "\n";

  const std::vector<std::string> faults = Check(events);
  for (std::size_t i = 0; i < faults.size() && i < 20; ++i) ADD_FAILURE() << faults[i];
  std::cout << "faults: " << faults.size() << "\n";
}

INSTANTIATE_TEST_SUITE_P(Bounded, ConcurrentHands,
                         ::testing::Values(RunCase{"FourProcesses", 4, 60, 20261217}),
                         [](const auto& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(Soak, ConcurrentHands,
                         ::testing::Values(RunCase{"EightProcesses", 8, 1500, 1217}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tarvelle::test
