// The device library's four functions, and the table DeviceLink calls them
// through. The library binds at start; on Windows it is imported by ordinal.
#pragma once

#include <cstdint>

#if defined(_WIN32) && !defined(_WIN64)
#define TESTENGINE_CALL __stdcall
#else
#define TESTENGINE_CALL
#endif

extern "C" {
// Ordinal 137. Returns the new connection's handle, or 0.
std::int32_t TESTENGINE_CALL engine_open(std::int32_t transport, const char* device, std::int32_t port,
                                         std::int32_t a, std::int32_t b);
// Ordinal 77. The result means nothing.
std::int32_t TESTENGINE_CALL engine_close(std::int32_t handle);
// Ordinal 147. Not 0 when the file was merged; the library reads the file itself.
std::int32_t TESTENGINE_CALL engine_merge_file(std::int32_t handle, char* path);
// Ordinal 148. Exactly 1 on success, with *count words delivered into words.
std::int32_t TESTENGINE_CALL engine_read_key(std::int32_t handle, std::int32_t key, std::int32_t store,
                                             std::int32_t capacity, std::uint16_t* words, std::uint16_t* count);
}

struct Engine {
  decltype(&engine_open) open;
  decltype(&engine_close) close;
  decltype(&engine_merge_file) merge_file;
  decltype(&engine_read_key) read_key;
};

// The functions of the library linked into the program.
const Engine& LinkedEngine();
