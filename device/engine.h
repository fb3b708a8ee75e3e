// The device library's four functions, which DeviceLink calls. The program
// links the library and binds at start; on Windows it imports them by
// ordinal. Tests link a recording fake in its place.
#pragma once

#include <cstdint>

#if defined(_WIN32) && !defined(_WIN64)
#define TESTENGINE_CALL __stdcall
#else
#define TESTENGINE_CALL
#endif

extern "C" {
// Ordinal 137. Returns the new connection's handle, or 0.
std::int32_t TESTENGINE_CALL engine_open(std::int32_t transport, const char* device_path, std::int32_t port,
                                         std::int32_t open_time_limit_ms, std::int32_t response_time_limit_ms);
// Ordinal 77. The result means nothing.
std::int32_t TESTENGINE_CALL engine_close(std::int32_t handle);
// Ordinal 147. Not 0 when the file was merged; the library reads the file itself.
std::int32_t TESTENGINE_CALL engine_merge_file(std::int32_t handle, char* path);
// Ordinal 148. Exactly 1 on success, with *count words delivered into words.
std::int32_t TESTENGINE_CALL engine_read_key(std::int32_t handle, std::int32_t key, std::int32_t store,
                                             std::int32_t capacity, std::uint16_t* words, std::uint16_t* count);
}
