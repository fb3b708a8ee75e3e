/*
 * Implements the device library's four C functions over a single live FakeEngine. Each function
 * finds the instance through Current, appends an EngineCall describing its arguments, and answers
 * from what the test scripted: queued open handles, a merge result and a map of keys. Constructing
 * a second FakeEngine while one lives, or calling the library with none alive, throws logic_error.
 */
#include "fake_engine.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>

namespace {
// The only route from the C-linkage functions, which take no context, to the test's instance.
FakeEngine* live = nullptr;
}

FakeEngine::FakeEngine() {
  if (live != nullptr) throw std::logic_error("one FakeEngine at a time");
  live = this;
}

// Clears unconditionally; the constructor ensures this instance was the live one.
FakeEngine::~FakeEngine() { live = nullptr; }

FakeEngine& FakeEngine::Current() {
  if (live == nullptr) throw std::logic_error("the device library was called with no FakeEngine alive");
  return *live;
}

std::vector<std::string> FakeEngine::Functions() const {
  std::vector<std::string> names;
  for (const auto& call : calls) names.push_back(call.function);
  return names;
}

// Counts the recorded calls whose function name matches exactly, such as "close".
int FakeEngine::CallsOf(const std::string& function) const {
  return static_cast<int>(std::count_if(calls.begin(), calls.end(),
                                        [&](const EngineCall& call) { return call.function == function; }));
}

extern "C" {

std::int32_t TESTENGINE_CALL engine_open(std::int32_t transport, const char* device_path, std::int32_t port,
                                         std::int32_t open_time_limit_ms, std::int32_t response_time_limit_ms) {
  FakeEngine& fake = FakeEngine::Current();
  // Only the fixed arguments DeviceLink is expected to pass are accepted; any other arguments
  // throw and are not recorded.
  if (transport != 2 || port != 0 || open_time_limit_ms != 500 || response_time_limit_ms != 1000) {
    throw std::logic_error("unexpected open arguments");
  }
  // Recorded before answering, so failed opens appear in calls too.
  fake.calls.push_back({"open", 0, 0, 0, device_path});
  // Handles are handed out front first: with {3, 4}, the opens return 3, then 4, then 0 from then
  // on.
  if (fake.open_results.empty()) return 0;
  const std::int32_t handle = fake.open_results.front();
  fake.open_results.erase(fake.open_results.begin());
  return handle;
}

std::int32_t TESTENGINE_CALL engine_close(std::int32_t handle) {
  // Every close succeeds and is recorded, even a close of handle 0.
  FakeEngine::Current().calls.push_back({"close", handle, 0, 0, ""});
  return 1;
}

std::int32_t TESTENGINE_CALL engine_merge_file(std::int32_t handle, char* path) {
  FakeEngine& fake = FakeEngine::Current();
  fake.calls.push_back({"merge", handle, 0, 0, path});
  return fake.merge_result;
}

std::int32_t TESTENGINE_CALL engine_read_key(std::int32_t handle, std::int32_t key, std::int32_t store,
                                             std::int32_t capacity, std::uint16_t* words, std::uint16_t* count) {
  FakeEngine& fake = FakeEngine::Current();
  if (store != 1) throw std::logic_error("unexpected store");
  fake.calls.push_back({"read", handle, key, capacity, ""});
  const auto found = fake.keys.find(key);
  // A missing key answers 2 and leaves words and count untouched.
  if (found == fake.keys.end()) return 2;
  const FakeKey& value = found->second;
  // Even a misreporting library writes no word past the capacity.
  const std::size_t delivered = std::min(value.words.size(), static_cast<std::size_t>(capacity));
  std::copy_n(value.words.begin(), delivered, words);
  *count = static_cast<std::uint16_t>(value.reported_count >= 0 ? value.reported_count : value.words.size());
  return value.result;
}

}  // extern "C"

// Packs pairs of bytes low byte first. An even-length name gets an extra zero word so a NUL always
// ends it, while an odd length already ends in a zero high byte. The empty name gives one zero
// word.
std::vector<std::uint16_t> NameWords(const std::string& name) {
  std::vector<std::uint16_t> words;
  for (std::size_t i = 0; i < name.size(); i += 2) {
    const auto low = static_cast<unsigned char>(name[i]);
    const unsigned high = i + 1 < name.size() ? static_cast<unsigned char>(name[i + 1]) : 0u;
    words.push_back(static_cast<std::uint16_t>(low | (high << 8)));
  }
  if (name.size() % 2 == 0) words.push_back(0);
  return words;
}
