/*
 * Runs testengine-sim's renamed main in this process with argv[0] set to its name, sends std::cout
 * and std::cerr into one string while it runs, then restores both and returns the status with that
 * text.
 */
#include "sim_in_process.h"

#include <iostream>
#include <sstream>

// testengine-sim's main, renamed by the build.
int testengine_sim_main(int argc, char** argv);

namespace tarvelle::test {

SimResult RunSimHere(std::vector<std::string> args) {
  args.insert(args.begin(), "testengine-sim");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::ostringstream out;
  std::streambuf* const cout = std::cout.rdbuf(out.rdbuf());
  std::streambuf* const cerr = std::cerr.rdbuf(out.rdbuf());
  const int status = testengine_sim_main(static_cast<int>(args.size()), argv.data());
  std::cout.rdbuf(cout);
  std::cerr.rdbuf(cerr);
  return {status, out.str()};
}

}  // namespace tarvelle::test
