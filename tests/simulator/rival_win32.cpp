// A rival for the device in a process of its own, bound to TESTENGINE.DLL as
// the application is, for rival_win32_test.cpp. It tells the test what it got
// on its standard output, one byte at a time.
//
//   testengine-rival open GO RELEASE
//     opens the device once the event GO is set, says '1' if it got it or '0',
//     and holds it until the event RELEASE is set
//   testengine-rival merge RELEASE COUNT FILE...
//     opens the device, says '1' or '0', merges COUNT times, taking the FILEs
//     in turn, says 'd', and holds it until RELEASE; exits 1 if a merge failed
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "testengine.h"

namespace {

constexpr const char* kDevice = "\\\\.\\usbbt0";

void Say(char byte) {
  std::fputc(byte, stdout);
  std::fflush(stdout);
}

void WaitFor(const char* event_name) {
  const HANDLE event = ::OpenEventA(SYNCHRONIZE, FALSE, event_name);
  if (event == nullptr) std::exit(2);
  ::WaitForSingleObject(event, INFINITE);
  ::CloseHandle(event);
}

int32_t OpenDevice() { return engine_open(2, kDevice, 0, 500, 1000); }

int Open(const char* go, const char* release) {
  WaitFor(go);
  Say(OpenDevice() != 0 ? '1' : '0');
  WaitFor(release);
  return 0;
}

int Merge(const char* release, int count, std::vector<std::string> files) {
  const int32_t handle = OpenDevice();
  Say(handle != 0 ? '1' : '0');
  int failed = 0;
  for (int i = 0; i < count; ++i) {
    std::string& file = files[static_cast<std::size_t>(i) % files.size()];
    failed += engine_merge_file(handle, file.data()) == 1 ? 0 : 1;
  }
  Say('d');
  WaitFor(release);
  return failed == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 3 && args[0] == "open") return Open(argv[2], argv[3]);
  if (args.size() >= 4 && args[0] == "merge") {
    return Merge(argv[2], std::atoi(argv[3]),
                 std::vector<std::string>(args.begin() + 3, args.end()));
  }
  std::fputs("usage: testengine-rival open GO RELEASE | merge RELEASE COUNT FILE...\n", stderr);
  return 2;
}
