// The test's side of the hands process (device_hands_main.cpp).
#pragma once

#include <sys/types.h>

#include <string>

class DeviceHands {
 public:
  DeviceHands();
  ~DeviceHands();
  DeviceHands(const DeviceHands&) = delete;
  DeviceHands& operator=(const DeviceHands&) = delete;

  // The command's exit status: 0 when it took effect.
  int Run(const std::string& command);

 private:
  pid_t pid_ = -1;
  int to_ = -1;           // the hands' stdin
  FILE* from_ = nullptr;  // their answers
};
