/*
 * Stands in for the engine library's four exported functions. Each extern "C" definition calls the
 * real function found in a separately loaded copy of the library, then appends the call to one
 * record shared by the whole process. The record replaces each handle with the order number of the
 * open that gave it, so expected call lists need not know handle values. Reset clears the record;
 * TakeCalls hands over the calls and empties them; CloseAll closes, through the real library and
 * without recording, every handle this record has numbered.
 */
#include "engine_recorder.h"

#include <dlfcn.h>

#include <map>
#include <stdexcept>
#include <string>
#include <utility>

#include "engine.h"

namespace tarvelle::test::recorder {
namespace {

// The library's own four functions, which these definitions hide.
struct Library {
  decltype(&engine_open) open;
  decltype(&engine_close) close;
  decltype(&engine_merge_file) merge;
  decltype(&engine_read_key) read;
};

template <typename Function>
Function Find(void* library, const char* name) {
  // The lookup goes through the loaded library's handle, so it finds that library's functions and
  // not these definitions of the same names.
  void* found = ::dlsym(library, name);
  if (found == nullptr) throw std::runtime_error(std::string("libtestengine.so lacks ") + name);
  return reinterpret_cast<Function>(found);
}

const Library& Real() {
  // The library is loaded and its functions looked up once, on first use; if that throws, the
  // static stays uninitialised and the next call tries again, and the loaded handle is never
  // closed.
  static const Library library = [] {
    // RTLD_LOCAL: its functions stay out of the way of ours.
    void* loaded = ::dlopen(TESTENGINE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (loaded == nullptr) throw std::runtime_error(::dlerror());
    return Library{Find<decltype(&engine_open)>(loaded, "engine_open"),
                   Find<decltype(&engine_close)>(loaded, "engine_close"),
                   Find<decltype(&engine_merge_file)>(loaded, "engine_merge_file"),
                   Find<decltype(&engine_read_key)>(loaded, "engine_read_key")};
  }();
  return library;
}

struct Record {
  std::vector<model::Call> calls;
  std::map<std::int32_t, std::int32_t> numbers;  // handle -> the open that gave it

  std::int32_t Number(std::int32_t handle) const {
    // Handle 0, which a failed open returns, maps to 0; a handle this record never numbered maps
    // to -1.
    if (handle == 0) return 0;
    const auto found = numbers.find(handle);
    return found == numbers.end() ? -1 : found->second;
  }
};

Record& Current() {
  static Record record;
  return record;
}

}  // namespace

void Reset() { Current() = Record(); }

void CloseAll() {
  // Calls the real close directly, so these closes add no entries; numbers still holds every
  // numbered handle, those already closed included.
  for (const auto& [handle, number] : Current().numbers) Real().close(handle);
}

std::vector<model::Call> TakeCalls() { return std::exchange(Current().calls, {}); }

}  // namespace tarvelle::test::recorder

using tarvelle::test::recorder::Current;
using tarvelle::test::recorder::Real;

extern "C" {

std::int32_t TESTENGINE_CALL engine_open(std::int32_t transport, const char* device_path, std::int32_t port,
                                         std::int32_t open_time_limit_ms, std::int32_t response_time_limit_ms) {
  const std::int32_t handle = Real().open(transport, device_path, port, open_time_limit_ms, response_time_limit_ms);
  auto& record = Current();
  std::int32_t number = 0;
  if (handle != 0) {
    // Successful opens are numbered from 1 in turn, the first 1 and the next 2, while a failed
    // open records 0.
    number = static_cast<std::int32_t>(record.numbers.size()) + 1;
    record.numbers[handle] = number;
  }
  record.calls.push_back({"open", {transport, port, open_time_limit_ms, response_time_limit_ms}, device_path, number});
  return handle;
}

std::int32_t TESTENGINE_CALL engine_close(std::int32_t handle) {
  const std::int32_t result = Real().close(handle);
  // The real close runs first, so the entry holds its result.
  Current().calls.push_back({"close", {Current().Number(handle)}, "", result});
  return result;
}

std::int32_t TESTENGINE_CALL engine_merge_file(std::int32_t handle, char* path) {
  // The path is copied before the call, since the real function receives a non-const pointer and
  // the record should keep the text as it was passed.
  const std::string given = path;
  const std::int32_t result = Real().merge(handle, path);
  // Any result but 0 means merged.
  Current().calls.push_back({"merge", {Current().Number(handle)}, given, result != 0 ? 1 : 0});
  return result;
}

std::int32_t TESTENGINE_CALL engine_read_key(std::int32_t handle, std::int32_t key, std::int32_t store,
                                             std::int32_t capacity, std::uint16_t* words, std::uint16_t* count) {
  const std::int32_t result = Real().read(handle, key, store, capacity, words, count);
  Current().calls.push_back({"read", {Current().Number(handle), key, store, capacity}, "", result});
  return result;
}

}  // extern "C"
