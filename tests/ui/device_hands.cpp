/*
 * Starts the hands program as a child whose stdin and stdout are pipes held by this object. Run
 * sends it one command line at a time and reads back the integer that answers each line.
 * Destruction closes the pipe to the child's stdin and waits for the child to exit.
 */
#include "device_hands.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

extern char** environ;

DeviceHands::DeviceHands() {
  int in[2];
  int out[2];
  if (::pipe(in) != 0 || ::pipe(out) != 0) throw std::runtime_error("no pipes for the hands");
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  ::posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  // The child keeps only its duplicated stdin and stdout; closing the original descriptors there
  // lets end-of-file reach it once this side closes its end.
  for (int fd : {in[0], in[1], out[0], out[1]}) ::posix_spawn_file_actions_addclose(&actions, fd);
  char* argv[] = {const_cast<char*>(DEVICE_HANDS), nullptr};
  const int spawned = ::posix_spawn(&pid_, DEVICE_HANDS, &actions, nullptr, argv, environ);
  ::posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  // After the child's ends are closed here, to_ is the only write end left on the child's stdin.
  to_ = in[1];
  from_ = ::fdopen(out[0], "r");
  if (spawned != 0 || from_ == nullptr) throw std::runtime_error("cannot start " DEVICE_HANDS);
}

// Closing their stdin ends the hands, and with them whatever they held.
DeviceHands::~DeviceHands() {
  ::close(to_);
  std::fclose(from_);
  // The wait comes after closing to_, because the child exits only once its stdin ends; waiting
  // first would block forever.
  int status = 0;
  ::waitpid(pid_, &status, 0);
}

int DeviceHands::Run(const std::string& command) {
  const std::string line = command + "\n";
  if (::write(to_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
    throw std::runtime_error("the hands are gone");
  }
  int status = -1;
  // fscanf skips the newline left after the previous answer, and it fails if the child exited
  // without replying.
  if (std::fscanf(from_, "%d", &status) != 1) throw std::runtime_error("the hands did not answer: " + command);
  return status;
}
