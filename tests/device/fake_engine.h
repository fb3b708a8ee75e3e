// A device library that records every call and answers as a test scripts it.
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

class FakeEngine {
 public:
  FakeEngine();
  ~FakeEngine();
  FakeEngine(const FakeEngine&) = delete;
  FakeEngine& operator=(const FakeEngine&) = delete;

  const Engine& engine() const { return engine_; }

  // What the next opens return, in order; afterwards each open gives 0.
  std::vector<std::int32_t> open_results;
  std::int32_t merge_result = 1;
  std::map<std::int32_t, FakeKey> keys;  // absent: the read gives 2
  std::vector<EngineCall> calls;

  std::vector<std::string> Functions() const;

 private:
  static std::int32_t TESTENGINE_CALL Open(std::int32_t, const char*, std::int32_t, std::int32_t, std::int32_t);
  static std::int32_t TESTENGINE_CALL Close(std::int32_t);
  static std::int32_t TESTENGINE_CALL Merge(std::int32_t, char*);
  static std::int32_t TESTENGINE_CALL Read(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::uint16_t*,
                                           std::uint16_t*);

  Engine engine_;
};

// The name as the device stores it: bytes low first, NUL-padded to words.
std::vector<std::uint16_t> NameWords(const std::string& name);
