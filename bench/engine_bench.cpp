// Times the device library as the window drives it, through the C interface
// of libtestengine.so, each figure beside a floor measured in the same run:
// the file work that no implementation can skip. Prints one tab-separated
// row per figure for report.py: id, figure, ours, floor (empty for none), unit.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "psr.h"
#include "testengine.h"
#include "timing.h"

namespace {

using bench::Median;
using bench::SecondsOf;
using testengine::PsrKeys;

constexpr std::size_t kWordsPerKey = 8;
constexpr std::size_t kAllKeys = 65536;
constexpr std::size_t kKeyCounts[] = {10, 1000, kAllKeys};
constexpr int32_t kUsbTransport = 2;
constexpr int32_t kPersistentStore = 1;
constexpr char kDevicePath[] = "\\\\.\\usbbt0";

// Read Info's keys, with the capacities the window asks for.
struct KeyRead {
  int32_t key;
  int32_t capacity;
};
constexpr KeyRead kReadInfo[] = {{0x0108, 20}, {0x0001, 20}, {0x2263, 32}};

// Every case runs at least this often, and longer while under its budget:
// fast cases collect many samples, slow ones stay bearable.
constexpr std::size_t kMinRuns = 11;
constexpr std::size_t kMaxRuns = 401;
constexpr double kBudgetSeconds = 1.5;

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what); }

// For a failed system call: adds what errno says.
[[noreturn]] void SystemFail(const std::string& what) { Fail(what + ": " + std::strerror(errno)); }

// Read Info's keys first, so every store holds them, then the rest in order:
// the first n keys of a smaller set are always among those of a larger one.
const std::vector<uint16_t>& KeyOrder() {
  static const std::vector<uint16_t> order = [] {
    std::vector<uint16_t> keys;
    for (const KeyRead& read : kReadInfo) keys.push_back(static_cast<uint16_t>(read.key));
    const auto first = keys.size();
    for (std::size_t key = 0; key < kAllKeys; ++key) {
      if (std::find(keys.begin(), keys.begin() + first, key) == keys.begin() + first) {
        keys.push_back(static_cast<uint16_t>(key));
      }
    }
    return keys;
  }();
  return order;
}

// `salt` tells a merged file's values from the store's.
PsrKeys Keys(std::size_t count, uint16_t salt) {
  PsrKeys keys;
  for (std::size_t i = 0; i < count; ++i) {
    const uint16_t key = KeyOrder()[i];
    std::vector<uint16_t> words(kWordsPerKey);
    for (std::size_t j = 0; j < kWordsPerKey; ++j) words[j] = static_cast<uint16_t>(key * kWordsPerKey + j) ^ salt;
    keys.Set(key, words);
  }
  return keys;
}

std::string MergeId(std::size_t file_keys, std::size_t store_keys) {
  return "merge." + std::to_string(file_keys) + "." + std::to_string(store_keys);
}

std::string Count(std::size_t n) { return n == 1000 ? "1,000" : n == kAllKeys ? "65,536" : std::to_string(n); }

void WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) SystemFail("write");
    done += static_cast<std::size_t>(n);
  }
}

void WriteFile(const std::string& path, const std::string& text, bool sync) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) SystemFail("create " + path);
  WriteAll(fd, text);
  if (sync && ::fsync(fd) != 0) SystemFail("fsync " + path);
  if (::close(fd) != 0) SystemFail("close " + path);
}

void SyncDirectory(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) SystemFail("open " + path);
  if (::fsync(fd) != 0) SystemFail("fsync " + path);
  ::close(fd);
}

std::string ReadFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) SystemFail("open " + path);
  struct stat info;
  if (::fstat(fd, &info) != 0) SystemFail("fstat " + path);
  std::string text(static_cast<std::size_t>(info.st_size), '\0');
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::read(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) SystemFail("read " + path);
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return text;
}

void Row(const std::string& id, const std::string& figure, double ours, const std::string& floor,
         const char* unit) {
  std::printf("%s\t%s\t%.6g\t%s\t%s\n", id.c_str(), figure.c_str(), ours, floor.c_str(), unit);
  std::fflush(stdout);
}

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

struct Medians {
  double ours;
  double floor;
};

// Page faults so far. A fault costs far more than the instructions around it,
// so a run that touches fresh memory is slow however few its instructions.
long MinorFaults() {
  struct rusage usage;
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// ENGINE_BENCH_FAULTS=1 reports each figure's median page faults on stderr.
bool ReportFaults() {
  static const bool report = [] {
    const char* value = std::getenv("ENGINE_BENCH_FAULTS");
    return value != nullptr && std::string_view(value) == "1";
  }();
  return report;
}

// Ours and the floor take turns, so a burst of load elsewhere hits both.
// `setup` runs untimed before each of ours; `tidy` untimed after each floor.
Medians Alternate(const std::function<void()>& setup, const std::function<void()>& ours,
                  const std::function<void()>& floor, const std::function<void()>& tidy) {
  // One untimed round warms the page cache and the allocator.
  setup();
  ours();
  floor();
  tidy();
  std::vector<double> ours_runs, floor_runs, ours_faults, floor_faults;
  double spent = 0;
  while (ours_runs.size() < kMaxRuns && (ours_runs.size() < kMinRuns || spent < kBudgetSeconds)) {
    setup();
    const long before_ours = MinorFaults();
    ours_runs.push_back(SecondsOf(ours));
    const long before_floor = MinorFaults();
    floor_runs.push_back(SecondsOf(floor));
    ours_faults.push_back(static_cast<double>(before_floor - before_ours));
    floor_faults.push_back(static_cast<double>(MinorFaults() - before_floor));
    tidy();
    spent += ours_runs.back() + floor_runs.back();
  }
  if (ReportFaults()) {
    std::fprintf(stderr, "page faults per run: ours %g, floor %g\n", Median(ours_faults), Median(floor_faults));
  }
  return {Median(ours_runs), Median(floor_runs)};
}

int32_t Open() {
  const int32_t handle = engine_open(kUsbTransport, kDevicePath, 0, 500, 1000);
  if (handle == 0) Fail("engine_open");
  return handle;
}

class EngineBench {
 public:
  explicit EngineBench(std::string work)
      : work_(std::move(work)), home_(work_ + "/home"), store_(home_ + "/usbbt0.psr") {
    std::filesystem::create_directories(home_);
    std::filesystem::create_directories(work_ + "/files");
    ::setenv("TESTENGINE_HOME", home_.c_str(), 1);
  }

  // Open, merge and close: the library's whole part of Merge start.
  void Merge(std::size_t file_keys, std::size_t store_keys) {
    const PsrKeys store = Keys(store_keys, 0);
    const PsrKeys file = Keys(file_keys, 0xFFFF);
    PsrKeys merged = store;
    for (const auto& [key, words] : file) merged.Set(key, words);
    const std::string store_text = testengine::WritePsr(store);
    const std::string merged_text = testengine::WritePsr(merged);
    std::string path = work_ + "/files/merge" + std::to_string(file_keys) + ".psr";
    WriteFile(path, testengine::WritePsr(file), false);
    const std::string floor_temp = home_ + "/floor.tmp";
    const std::string floor_store = home_ + "/floor.psr";

    const Medians medians = Alternate(
        [&] {
          Plug(store_text);
          WriteFile(floor_store, store_text, true);
        },
        [&] {
          const int32_t handle = Open();
          if (engine_merge_file(handle, path.data()) != 1) Fail("engine_merge_file");
          engine_close(handle);
        },
        // The durable replace: the merged file read; a file of the new store's
        // size written, synced and renamed over an old one, which goes with
        // it; the folder synced.
        [&] {
          if (ReadFile(path).size() != std::filesystem::file_size(path)) Fail("short read");
          WriteFile(floor_temp, merged_text, true);
          if (::rename(floor_temp.c_str(), floor_store.c_str()) != 0) SystemFail("rename");
          SyncDirectory(home_);
        },
        [&] { ::unlink(floor_store.c_str()); });
    if (ReadFile(store_) != merged_text) Fail("the merged store is not what was merged");
    Row(MergeId(file_keys, store_keys),
        "merge " + Count(file_keys) + " keys into a store of " + Count(store_keys), medians.ours * 1e3,
        Number(medians.floor * 1e3), "ms");
  }

  // The reader alone, on text already in memory.
  static void Parse(std::size_t keys) {
    const std::string text = testengine::WritePsr(Keys(keys, 0xFFFF));
    // The result outlives the timing: freeing it is not the reader's work.
    testengine::ParseResult parsed;
    const double seconds = Alternate(
        [&] { parsed = {}; },
        [&] {
          parsed = testengine::ParsePsr(text);
          if (parsed.keys.size() != keys) Fail("ParsePsr");
        },
        [] {}, [] {}).ours;
    Row("parse." + std::to_string(keys), "ParsePsr throughput, " + Count(keys) + " keys",
        static_cast<double>(text.size()) / seconds / 1e6, "", "MB/s");
  }

  // Open alone (lock, read, parse): what Connect costs as the store grows.
  // Floor: reading the store. The close is untimed.
  void OpenAlone(std::size_t store_keys) {
    Plug(testengine::WritePsr(Keys(store_keys, 0)));
    int32_t handle = 0;
    const Medians medians = Alternate(
        [] {}, [&] { handle = Open(); }, [&] { ReadFile(store_); }, [&] { engine_close(handle); });
    Row("open." + std::to_string(store_keys), "open, store of " + Count(store_keys), medians.ours * 1e3,
        Number(medians.floor * 1e3), "ms");
  }

  // Read Info's library work: open, its three reads, close. Floor: reading the store.
  void ReadInfo(std::size_t store_keys) {
    Plug(testengine::WritePsr(Keys(store_keys, 0)));
    const Medians medians = Alternate(
        [] {},
        [] {
          const int32_t handle = Open();
          for (const KeyRead& read : kReadInfo) {
            uint16_t words[32];
            uint16_t count = 0;
            if (engine_read_key(handle, read.key, kPersistentStore, read.capacity, words, &count) != 1) {
              Fail("engine_read_key");
            }
          }
          engine_close(handle);
        },
        [&] { ReadFile(store_); }, [] {});
    Row("readinfo." + std::to_string(store_keys), "Read Info (open, 3 reads, close), store of " + Count(store_keys),
        medians.ours * 1e3, Number(medians.floor * 1e3), "ms");
  }

 private:
  // Plugs in a device with exactly these contents, replacing the store in one
  // step. Synced, so that writing it back is not left to the timed merge.
  void Plug(const std::string& text) {
    const std::string temp = home_ + "/plug.tmp";
    WriteFile(temp, text, true);
    if (::rename(temp.c_str(), store_.c_str()) != 0) SystemFail("rename " + temp);
    SyncDirectory(home_);
  }

  std::string work_;
  std::string home_;
  std::string store_;
};

std::string MakeWorkDirectory() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/tarvelle-bench.XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) SystemFail("mkdtemp " + pattern);
  return pattern;
}

}  // namespace

int main(int argc, char** argv) {
  // An id prefix picks some of the figures, e.g. to profile one.
  const std::string_view only = argc > 1 ? argv[1] : "";
  const std::string work = MakeWorkDirectory();
  int status = 0;
  try {
    EngineBench bench(work);
    std::vector<std::pair<std::string, std::function<void()>>> figures;
    // How a merge grows with the merged file, and with the store.
    for (std::size_t keys : kKeyCounts) {
      figures.emplace_back(MergeId(keys, 10), [&bench, keys] { bench.Merge(keys, 10); });
    }
    for (std::size_t keys : kKeyCounts) {
      if (keys != 10) figures.emplace_back(MergeId(10, keys), [&bench, keys] { bench.Merge(10, keys); });
    }
    figures.emplace_back(MergeId(kAllKeys, kAllKeys), [&bench] { bench.Merge(kAllKeys, kAllKeys); });
    for (std::size_t keys : kKeyCounts) {
      if (keys != 10) figures.emplace_back("parse." + std::to_string(keys), [keys] { EngineBench::Parse(keys); });
    }
    for (std::size_t keys : kKeyCounts) {
      figures.emplace_back("open." + std::to_string(keys), [&bench, keys] { bench.OpenAlone(keys); });
    }
    figures.emplace_back("readinfo." + std::to_string(kAllKeys), [&bench] { bench.ReadInfo(kAllKeys); });
    for (const auto& [id, run] : figures) {
      if (id.starts_with(only)) run();
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "engine_bench: %s\n", error.what());
    status = 1;
  }
  std::filesystem::remove_all(work);
  return status;
}
