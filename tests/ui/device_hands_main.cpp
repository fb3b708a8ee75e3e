// The hands of the model test, a process of their own: they plug and unplug
// the simulated headset and change its keys with testengine-sim's own
// commands, and they are the other process that takes the headset. One
// command a line on stdin; each is answered with its exit status, 0 when it
// took effect.
//   home DIR | take | release | any testengine-sim command line
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "sim_in_process.h"
#include "temp_dir.h"
#include "testengine.h"

namespace {

std::vector<std::string> Split(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

}  // namespace

int main() {
  std::vector<std::int32_t> held;
  for (std::string line; std::getline(std::cin, line);) {
    const std::vector<std::string> words = Split(line);
    int status = 0;
    if (words.size() == 2 && words[0] == "home") {
      tarvelle::test::SetEnv("TESTENGINE_HOME", words[1]);
    } else if (words == std::vector<std::string>{"take"}) {
      const std::int32_t handle = engine_open(2, "\\\\.\\usbbt0", 0, 500, 1000);
      if (handle != 0) held.push_back(handle);
      status = handle != 0 ? 0 : 1;
    } else if (words == std::vector<std::string>{"release"}) {
      for (std::int32_t handle : held) engine_close(handle);
      held.clear();
    } else {
      // What the tool prints would get in the way of the answers.
      status = tarvelle::test::RunSimHere(words).exit_code;
    }
    std::cout << status << std::endl;
  }
  return 0;
}
