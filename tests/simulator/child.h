// Forked children for tests that need more than one process at a time.
#pragma once

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "file_io.h"

namespace tarvelle::test {

// Runs `body` in a child process that exits with what it returns. The child
// never returns into the test.
template <typename Body>
pid_t Fork(Body body) {
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) ::_exit(body());
  return pid;
}

// The child's exit code, or -1 when a signal ended it.
inline int WaitForExit(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) throw std::runtime_error("waitpid failed");
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Both ends of a pipe, closed with it. Closing `write` in every process that
// holds it lets every reader go on at once: they all see end of file.
struct Pipe {
  Pipe() {
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
    read = testengine::UniqueFile(fds[0]);
    write = testengine::UniqueFile(fds[1]);
  }
  testengine::UniqueFile read;
  testengine::UniqueFile write;
};

// Blocks until the other side writes a byte or closes; the byte, or -1.
inline int ReadByte(const testengine::UniqueFile& fd) {
  char byte = 0;
  while (true) {
    const ssize_t got = ::read(fd.get(), &byte, 1);
    if (got == 1) return static_cast<unsigned char>(byte);
    if (got == 0 || errno != EINTR) return -1;
  }
}

inline bool WriteByte(const testengine::UniqueFile& fd, char byte) { return ::write(fd.get(), &byte, 1) == 1; }

}  // namespace tarvelle::test
