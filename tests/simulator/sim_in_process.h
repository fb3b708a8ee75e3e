// testengine-sim's commands run in the test's own process (its main renamed
// by the build), so that their steps meet the FileOps the test has set.
#pragma once

#include <string>
#include <vector>

namespace tarvelle::test {

struct SimResult {
  int exit_code = -1;
  std::string output;  // stdout and stderr
};

SimResult RunSimHere(std::vector<std::string> args);

}  // namespace tarvelle::test
