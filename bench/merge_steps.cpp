// One merge of 65,536 keys into a store of 65,536 through the library's own
// Device::Open and Device::MergeFile, as engine_merge_file calls them, with
// each step timed; and the floor of engine_bench, step by step. Shows what
// bounds the merge's ratio to its floor. The file operations of the safe
// replace are timed through the swappable file operations; the time before
// the first of them is the file read, parsed, merged and formatted. Prints a
// table; medians of RUNS runs.
//
//   merge_steps [RUNS]
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "device.h"
#include "file_io.h"
#include "psr.h"
#include "store.h"
#include "timing.h"

namespace {

using bench::Clock;
using testengine::Device;
using testengine::FileOps;
using testengine::NativeFile;
using testengine::PsrKeys;

// Times one merge of a 65,536-key file into a 65,536-key store, step by step, against a floor that
// reads the file and durably replaces a file with it. Each round Run plugs in a fresh store and
// opens the device. It then installs TimedOps through SetFileOpsForTest, so the replace's file
// operations are timed into the Steps that the global `timed` points at. The floor's create,
// write, fsync, close, rename and directory sync are timed by hand. Gaps between operations are
// charged to steps through merge_start and last_op_end, so those globals must be set in the order
// Run sets them; the table shows each step's median and its share of its whole.
constexpr std::size_t kKeys = 65536;
constexpr std::size_t kWordsPerKey = 8;

// Throws instead of exiting, so main prints the message and returns 1.
[[noreturn]] void SystemFail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// Milliseconds as a double, so short steps keep their fraction: 250 microseconds gives 0.25.
double Ms(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// Each step's times, in the order first seen.
class Steps {
 public:
  // A name seen for the first time is appended to order_, so the table lists steps in the order
  // the first recorded run met them; later samples only extend that name's vector.
  void Add(const std::string& step, double ms) {
    if (!times_.contains(step)) order_.push_back(step);
    times_[step].push_back(ms);
  }
  // at() throws for a name never added; Run only asks for names taken from order().
  double Median(const std::string& step) const { return bench::Median(times_.at(step)); }
  const std::vector<std::string>& order() const { return order_; }

 private:
  std::vector<std::string> order_;
  std::map<std::string, std::vector<double>> times_;
};

// Where TimedOps' lambdas record. Run points it at the current round's Steps before the merge and
// clears it after the last round. The lambdas capture nothing, so this global is their only route
// to the record.
Steps* timed = nullptr;

// The real file operations, each timed into `timed`.
template <typename Result, typename... Args>
Result Time(const char* step, Result (*real)(Args...), Args... args) {
  // Args is deduced from both the real function and the passed arguments, so their types must
  // agree exactly; the real result is handed back unchanged, so the library sees the true outcome.
  const Clock::time_point start = Clock::now();
  Result result = real(args...);
  timed->Add(step, Ms(start, Clock::now()));
  return result;
}

// End of the last timed operation, set by close and sync_dir; the untimed work up to the next
// operation gets a step of its own.
Clock::time_point last_op_end;
// Set by Run just before MergeFile; create_temp measures from it.
Clock::time_point merge_start;

// Each wrapper calls RealFileOps() again instead of using `ops`, because a lambda without captures
// cannot reach that local copy.
FileOps TimedOps() {
  FileOps ops = testengine::RealFileOps();
  ops.create_temp = [](const char* path) {
    // Since the merge began: the file read and parsed, the keys merged and formatted.
    timed->Add("merge: read, parse, merge, format", Ms(merge_start, Clock::now()));
    return Time("replace: create the temp file", testengine::RealFileOps().create_temp, path);
  };
  ops.write = [](NativeFile file, const void* data, std::size_t size) {
    return Time("replace: write the temp file", testengine::RealFileOps().write, file, data, size);
  };
  ops.sync = [](NativeFile file) { return Time("replace: fsync the temp file", testengine::RealFileOps().sync, file); };
  ops.close = [](NativeFile file) {
    const bool closed = Time("replace: close the temp file", testengine::RealFileOps().close, file);
    // Starts the gap that link charges to the lock step.
    last_op_end = Clock::now();
    return closed;
  };
  ops.link = [](const char* from, const char* to) {
    // Since the close: the temp file opened again and locked.
    timed->Add("replace: lock the temp file", Ms(last_op_end, Clock::now()));
    return Time("replace: hard link the old store", testengine::RealFileOps().link, from, to);
  };
  ops.rename = [](const char* from, const char* to) {
    return Time("replace: rename over the store", testengine::RealFileOps().rename, from, to);
  };
  ops.sync_dir = [](const char* dir) {
    const bool synced = Time("replace: fsync the directory", testengine::RealFileOps().sync_dir, dir);
    // The next gap, up to MergeFile's return, is charged by Run to its own step.
    last_op_end = Clock::now();
    return synced;
  };
  return ops;
}

// Word j of key k is k*8+j cut to 16 bits, then XORed with salt. For key 2, word 3 is 19 with salt
// 0 and 0xFFEC with salt 0xFFFF. So every key's words in the file differ from the store's.
std::string KeysText(uint16_t salt) {
  PsrKeys keys;
  std::vector<uint16_t> words(kWordsPerKey);
  for (std::size_t key = 0; key < kKeys; ++key) {
    for (std::size_t j = 0; j < kWordsPerKey; ++j) words[j] = static_cast<uint16_t>(key * kWordsPerKey + j) ^ salt;
    keys.Set(static_cast<uint16_t>(key), words);
  }
  return testengine::WritePsr(keys);
}

// With steps non-null, each system call is timed as its own floor step; the fsync step is recorded
// even when sync is false. A single write call must take the whole text or the write fails.
void WriteFile(const std::string& path, const std::string& text, bool sync, Steps* steps) {
  Clock::time_point at = Clock::now();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) SystemFail("create " + path);
  if (steps != nullptr) steps->Add("floor: create", Ms(at, Clock::now()));
  at = Clock::now();
  if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) SystemFail("write " + path);
  if (steps != nullptr) steps->Add("floor: write", Ms(at, Clock::now()));
  at = Clock::now();
  if (sync && ::fsync(fd) != 0) SystemFail("fsync " + path);
  if (steps != nullptr) steps->Add("floor: fsync", Ms(at, Clock::now()));
  at = Clock::now();
  ::close(fd);
  if (steps != nullptr) steps->Add("floor: close", Ms(at, Clock::now()));
}

void SyncDirectory(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // If open fails, fsync is skipped, and the message names fsync either way.
  if (fd < 0 || ::fsync(fd) != 0) SystemFail("fsync " + path);
  ::close(fd);
}

// Replaces the store through a synced temp file and a rename, then syncs the folder. Each round's
// merge then starts from the same 65,536-key store, already on disk.
void Plug(const std::string& home, const std::string& store, const std::string& text) {
  const std::string temp = home + "/plug.tmp";
  WriteFile(temp, text, true, nullptr);
  if (::rename(temp.c_str(), store.c_str()) != 0) SystemFail("rename");
  SyncDirectory(home);
}

void Run(int runs) {
  char pattern[] = "/tmp/tarvelle-steps.XXXXXX";
  if (::mkdtemp(pattern) == nullptr) SystemFail("mkdtemp");
  const std::string work = pattern;
  const std::string home = work + "/home";
  std::filesystem::create_directories(home);
  ::setenv("TESTENGINE_HOME", home.c_str(), 1);
  const auto paths = testengine::DevicePaths::For("usbbt0");
  const std::string store_text = KeysText(0);
  const std::string file_text = KeysText(0xFFFF);
  const std::string file = work + "/merge.psr";
  WriteFile(file, file_text, false, nullptr);
  const std::string floor_temp = home + "/floor.tmp";
  const std::string floor_store = home + "/floor.psr";

  Steps steps;
  Steps warm_up;  // the first run's, dropped
  const FileOps ops = TimedOps();
  std::vector<double> ours_total, floor_total;
  // Runs runs+1 rounds: round 0 records into warm_up and its totals are dropped, so 31 gives 32
  // rounds and 31 samples.
  for (int run = 0; run <= runs; ++run) {
    Plug(home, paths->store, store_text);
    Steps& into = run == 0 ? warm_up : steps;
    timed = &into;

    const Clock::time_point start = Clock::now();
    Clock::time_point at = start;
    // Records the time since `at` under the name and moves `at` on, so consecutive calls split the
    // span without gaps.
    const auto step = [&](const char* name) {
      const Clock::time_point now = Clock::now();
      into.Add(name, Ms(at, now));
      at = now;
    };
    Device::OpenResult opened = Device::Open(*paths);
    if (!opened.device) throw std::runtime_error(opened.error);
    step("open: lock, read and parse the store");
    // Installed only around MergeFile, so Open and the floor below use the real operations,
    // untimed.
    testengine::SetFileOpsForTest(&ops);
    merge_start = Clock::now();
    const bool merged = opened.device->MergeFile(file);
    testengine::SetFileOpsForTest(nullptr);
    if (!merged) throw std::runtime_error("MergeFile");
    const Clock::time_point replaced_at = Clock::now();
    // Whatever MergeFile does after its directory sync is charged here.
    into.Add("replace: unlink the backup, close the old store", Ms(last_op_end, replaced_at));
    at = replaced_at;
    opened.device.reset();
    step("close");
    // Spans from before Open to after the device is released; the separate read and parse below
    // fall outside it.
    const double ours = Ms(start, at);

    // The same store parsed on its own, for the share of open that is parsing.
    {
      const Clock::time_point read_at = Clock::now();
      const testengine::FileText again = testengine::ReadRegularFile(paths->store, testengine::kMaxFileBytes);
      into.Add("(open's read of the store)", Ms(read_at, Clock::now()));
      const Clock::time_point parse_at = Clock::now();
      const testengine::ParseResult keys = testengine::ParsePsr(again.text);
      into.Add("(open's parse of the store)", Ms(parse_at, Clock::now()));
    }

    // Rewritten untimed each round, because the round ends by unlinking it.
    WriteFile(floor_store, store_text, true, nullptr);  // the old file, which the floor replaces
    const Clock::time_point floor_start = Clock::now();
    at = floor_start;
    {
      const testengine::FileText read = testengine::ReadRegularFile(file, testengine::kMaxFileBytes);
      step("floor: read the file");
      WriteFile(floor_temp, read.text, true, &into);
    }
    // Restarted after WriteFile, so its four timed steps are not counted again by the next step
    // call.
    at = Clock::now();
    if (::rename(floor_temp.c_str(), floor_store.c_str()) != 0) SystemFail("rename");
    step("floor: rename over the old file");
    SyncDirectory(home);
    step("floor: fsync the directory");
    const double floor = Ms(floor_start, at);
    ::unlink(floor_store.c_str());
    if (run > 0) {
      ours_total.push_back(ours);
      floor_total.push_back(floor);
    }
  }
  timed = nullptr;

  const double ours = bench::Median(ours_total);
  const double floor = bench::Median(floor_total);
  std::printf("%-52s %9s %7s\n", ("step, median of " + std::to_string(runs) + " runs").c_str(), "ms", "share");
  for (const std::string& name : steps.order()) {
    // Floor steps are shares of the floor total, all others of ours. Names in parentheses are
    // printed without a share, since they lie outside both totals.
    const bool floor_step = name.starts_with("floor") || name.starts_with("(floor");
    const double median = steps.Median(name);
    const double whole = floor_step ? floor : ours;
    if (name.starts_with("(")) {
      std::printf("  %-50s %9.3f\n", name.c_str(), median);
    } else {
      std::printf("  %-50s %9.3f %6.1f%%\n", name.c_str(), median, 100 * median / whole);
    }
  }
  std::printf("%-52s %9.3f\n%-52s %9.3f\n%-52s %9.2f\n", "ours, whole (median)", ours, "floor, whole (median)",
              floor, "ratio", ours / floor);
  std::filesystem::remove_all(work);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    // Defaults to 31 recorded runs, plus the warm-up.
    Run(argc > 1 ? std::atoi(argv[1]) : 31);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "merge_steps: %s\n", error.what());
    return 1;
  }
  return 0;
}
