// The device library of the test programs: it records every call and answers
// as the test scripts it. Test programs link it in place of the real library,
// so the product code under test is unchanged.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine.h"

struct EngineCall {
  std::string function;  // "open", "close", "merge", "read"
  std::int32_t handle = 0;
  std::int32_t key = 0;
  std::int32_t capacity = 0;
  std::string text;  // the device path of open, the path of merge

  bool operator==(const EngineCall&) const = default;
};

struct FakeKey {
  std::int32_t result = 1;
  std::vector<std::uint16_t> words;
  // The count reported; when unset, the number of words.
  int reported_count = -1;
};

// One at a time: the library's functions answer from the live instance.
class FakeEngine {
 public:
  FakeEngine();
  ~FakeEngine();
  FakeEngine(const FakeEngine&) = delete;
  FakeEngine& operator=(const FakeEngine&) = delete;

  static FakeEngine& Current();

  // What the next opens return, in order; afterwards each open gives 0.
  std::vector<std::int32_t> open_results;
  std::int32_t merge_result = 1;
  std::map<std::int32_t, FakeKey> keys;  // absent: the read gives 2
  std::vector<EngineCall> calls;

  std::vector<std::string> Functions() const;
  int CallsOf(const std::string& function) const;
};

// The name as the device stores it: bytes low first, NUL-padded to words.
std::vector<std::uint16_t> NameWords(const std::string& name);
