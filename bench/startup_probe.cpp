// Starts a program and times it from exec to the moment a file says it is
// up, then ends it and reports its peak resident set.
//
//   startup_probe FILE FORM SETTLE -- COMMAND [ARG...]
//
// FORM "-" means: up when FILE is written. Otherwise FILE is the automation
// file and the program is up once it shows the form FORM visible. SETTLE
// seconds later (so that it has drawn its window) the program gets SIGTERM.
// Prints "SECONDS MAX_RSS_KIB".
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Long enough for a first start with a cold font cache on a busy machine.
constexpr auto kTimeout = std::chrono::seconds(20);

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "startup_probe: %s\n", what.c_str());
  std::exit(1);
}

std::string ReadText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

// A form's entry opens with {"name": "FORM", and the first "visible" after
// that is the form's own (its caption comes before it, escaped).
bool ShowsForm(const std::string& json, const std::string& form) {
  const std::size_t entry = json.find("{\"name\": \"" + form + "\"");
  if (entry == std::string::npos) return false;
  constexpr std::string_view kVisible = "\"visible\": ";
  const std::size_t visible = json.find(kVisible, entry);
  return visible != std::string::npos && json.compare(visible + kVisible.size(), 4, "true") == 0;
}

bool IsUp(const std::string& path, const std::string& form) {
  if (form == "-") return ::access(path.c_str(), F_OK) == 0;
  return ShowsForm(ReadText(path), form);
}

// Whether an event names `name`: either kind of write ends with it there.
bool NamesFile(const char* events, ssize_t size, const std::string& name) {
  for (ssize_t at = 0; at < size;) {
    const auto* event = reinterpret_cast<const inotify_event*>(events + at);
    if (event->len > 0 && name == event->name) return true;
    at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6 || std::string_view(argv[4]) != "--") {
    std::fprintf(stderr, "usage: %s FILE FORM SETTLE -- COMMAND [ARG...]\n", argv[0]);
    return 2;
  }
  const std::string path = argv[1];
  const std::string form = argv[2];
  const double settle = std::atof(argv[3]);
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) Fail("FILE needs a folder: " + path);
  const std::string folder = path.substr(0, slash);
  const std::string name = path.substr(slash + 1);

  ::unlink(path.c_str());
  const int watch = ::inotify_init1(IN_CLOEXEC);
  // Written in place, or renamed into place as the automation file is.
  if (watch < 0 || ::inotify_add_watch(watch, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO) < 0) {
    Fail("inotify on " + folder + ": " + std::strerror(errno));
  }

  const Clock::time_point start = Clock::now();
  const pid_t child = ::fork();
  if (child < 0) Fail(std::string("fork: ") + std::strerror(errno));
  if (child == 0) {
    ::execvp(argv[5], argv + 5);
    std::fprintf(stderr, "startup_probe: exec %s: %s\n", argv[5], std::strerror(errno));
    std::_Exit(127);
  }

  double seconds = -1;
  while (seconds < 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(start + kTimeout - Clock::now());
    if (left.count() <= 0) {
      ::kill(child, SIGKILL);
      Fail("no sign of start-up within the time limit");
    }
    pollfd ready{watch, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
    char events[4096];
    const ssize_t size = ::read(watch, events, sizeof events);
    if (size > 0 && NamesFile(events, size, name) && IsUp(path, form)) {
      seconds = std::chrono::duration<double>(Clock::now() - start).count();
    }
    int status = 0;
    if (::waitpid(child, &status, WNOHANG) == child) Fail("the program ended before it was up");
  }

  std::this_thread::sleep_for(std::chrono::duration<double>(settle));
  ::kill(child, SIGTERM);
  int status = 0;
  rusage usage{};
  if (::wait4(child, &status, 0, &usage) != child) Fail(std::string("wait4: ") + std::strerror(errno));
  std::printf("%.6f %ld\n", seconds, usage.ru_maxrss);
  return 0;
}
