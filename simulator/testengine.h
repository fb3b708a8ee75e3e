// The simulated device library's C interface, as exported by libtestengine.so
// and, by ordinal only, by TESTENGINE.DLL (testengine.def).
// Every function returns 0 on failure; see each for its other results.
#pragma once

#include <stdint.h>

// As device/engine.h has it: stdcall on 32-bit Windows. The binding test
// includes both headers, so the compiler holds the two declarations alike.
#if defined(_WIN32) && !defined(_WIN64)
#define TESTENGINE_CALL __stdcall
#else
#define TESTENGINE_CALL
#endif

// The .def file names the DLL's exports; on ELF, hidden visibility keeps all
// but these four inside.
#ifdef _WIN32
#define TESTENGINE_API
#else
#define TESTENGINE_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Opens "\\.\NAME" over transport 2 (USB). `port` and the two time limits
// are accepted as given. Returns a handle (from 1 up, never reused) or 0.
TESTENGINE_API int32_t TESTENGINE_CALL engine_open(int32_t transport, const char* device_path,
                                                   int32_t port, int32_t open_time_limit_ms,
                                                   int32_t response_time_limit_ms);

// Releases the device. Always 1, also for 0, unknown or closed handles.
TESTENGINE_API int32_t TESTENGINE_CALL engine_close(int32_t handle);

// Merges a .psr file (path in the ANSI code page) into the device: 1 once the
// store is safely rewritten, 0 with the device unchanged otherwise.
TESTENGINE_API int32_t TESTENGINE_CALL engine_merge_file(int32_t handle, char* path);

// Copies a key's value from store 1: 1 with *count set, 2 when the key is
// absent, 3 when it has more than `capacity` words. Nothing is written unless
// it returns 1.
TESTENGINE_API int32_t TESTENGINE_CALL engine_read_key(int32_t handle, int32_t key, int32_t store,
                                                       int32_t capacity, uint16_t* words,
                                                       uint16_t* count);

#ifdef __cplusplus
}
#endif
