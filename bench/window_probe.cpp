// Starts a program and times it as a user sees it, from outside, on the X
// display: from exec until its top-level window is viewable, then, after a
// settle time, from the window manager's close request (what a click on the
// close box sends) until the process has exited. The listener is on the root
// window before the program starts, so nothing in the program is asked to
// help and every program is timed the same way.
//
//   window_probe [--title TITLE] [--settle SECONDS] [--timeout SECONDS] -- COMMAND [ARG...]
//
// The window is the first top-level one titled TITLE, or without --title the
// first whose _NET_WM_PID is the started process. --settle (0.3 s) lets the
// program draw its window before it is closed; --timeout (20 s) bounds each
// of the two waits. Prints "SECONDS_TO_VIEWABLE SECONDS_CLOSE_TO_EXIT
// PEAK_RSS_KIB"; the peak resident set is the started process's, from wait4.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
  std::optional<std::string> title;
  double settle = 0.3;
  double timeout = 20;
  char** command = nullptr;
};

pid_t child = -1;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "window_probe: %s\n", what.c_str());
  if (child > 0) {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
  }
  std::exit(1);
}

[[noreturn]] void Usage(const char* program) {
  std::fprintf(stderr, "usage: %s [--title TITLE] [--settle SECONDS] [--timeout SECONDS] -- COMMAND [ARG...]\n",
               program);
  std::exit(2);
}

double Seconds(const char* text, const char* program) {
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  if (end == text || *end != '\0' || value < 0) Usage(program);
  return value;
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  int at = 1;
  for (; at + 1 < argc && std::string_view(argv[at]) != "--"; at += 2) {
    const std::string_view name = argv[at];
    if (name == "--title") {
      options.title = argv[at + 1];
    } else if (name == "--settle") {
      options.settle = Seconds(argv[at + 1], argv[0]);
    } else if (name == "--timeout") {
      options.timeout = Seconds(argv[at + 1], argv[0]);
    } else {
      Usage(argv[0]);
    }
  }
  if (at + 1 >= argc || std::string_view(argv[at]) != "--") Usage(argv[0]);
  options.command = argv + at + 1;
  return options;
}

// Windows come and go while they are looked at: a request on one already
// destroyed is no fault of the probe's.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

class Listener {
 public:
  explicit Listener(const Options& options) : options_(options) {
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr) Fail("cannot open the X display " + std::string(XDisplayName(nullptr)));
    ::fcntl(ConnectionNumber(display_), F_SETFD, FD_CLOEXEC);
    XSetErrorHandler(IgnoreError);
    utf8_string_ = XInternAtom(display_, "UTF8_STRING", False);
    net_wm_name_ = XInternAtom(display_, "_NET_WM_NAME", False);
    net_wm_pid_ = XInternAtom(display_, "_NET_WM_PID", False);
    wm_protocols_ = XInternAtom(display_, "WM_PROTOCOLS", False);
    wm_delete_window_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
    // Top-level windows, and the frames a reparenting window manager puts
    // them in, are created on the root.
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
    XSync(display_, False);
  }

  ~Listener() { XCloseDisplay(display_); }

  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  int Fd() const { return ConnectionNumber(display_); }

  // Handles every event at hand; true once the window is viewable.
  bool HandleEvents(pid_t program) {
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type == CreateNotify) Watch(event.xcreatewindow.window, program);
      if (event.type == PropertyNotify && window_ == None && Matches(event.xproperty.window, program)) {
        window_ = event.xproperty.window;
      }
      if (event.type == DestroyNotify && event.xdestroywindow.window == window_) {
        Fail("the window was destroyed before it was viewable");
      }
    }
    // A map of the window or of its frame, whichever comes last, makes it
    // viewable; asked after every batch rather than worked out from events.
    return window_ != None && Viewable(window_);
  }

  // As a click on the close box: the window manager sends this message.
  void RequestClose() {
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = window_;
    message.xclient.message_type = wm_protocols_;
    message.xclient.format = 32;
    message.xclient.data.l[0] = static_cast<long>(wm_delete_window_);
    message.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, window_, False, NoEventMask, &message);
    XFlush(display_);
  }

 private:
  // A new window, seen on the root: its own changes (title, pid, map) and,
  // if it is a frame, its child's are watched from now on, and what it
  // already has is looked at once, since it may have been set before.
  void Watch(Window window, pid_t program) {
    XSelectInput(display_, window, StructureNotifyMask | SubstructureNotifyMask | PropertyChangeMask);
    if (window_ == None && Matches(window, program)) window_ = window;
  }

  bool Matches(Window window, pid_t program) {
    if (options_.title) return Title(window, net_wm_name_, utf8_string_) == *options_.title ||
                               Title(window, XA_WM_NAME, XA_STRING) == *options_.title;
    return Pid(window) == program;
  }

  std::optional<std::string> Title(Window window, Atom property, Atom type) {
    Atom actual_type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, window, property, 0, 1024, False, type, &actual_type, &format, &items, &after,
                           &data) != Success || data == nullptr) {
      return std::nullopt;
    }
    std::string title(reinterpret_cast<const char*>(data), items);
    XFree(data);
    if (actual_type != type || format != 8) return std::nullopt;
    return title;
  }

  std::optional<pid_t> Pid(Window window) {
    Atom actual_type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, window, net_wm_pid_, 0, 1, False, XA_CARDINAL, &actual_type, &format, &items,
                           &after, &data) != Success || data == nullptr) {
      return std::nullopt;
    }
    const long pid = items == 1 && format == 32 ? *reinterpret_cast<const long*>(data) : -1;
    XFree(data);
    if (pid < 0) return std::nullopt;
    return static_cast<pid_t>(pid);
  }

  bool Viewable(Window window) {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display_, window, &attributes) != 0 && attributes.map_state == IsViewable;
  }

  const Options& options_;
  Display* display_ = nullptr;
  Atom utf8_string_ = None;
  Atom net_wm_name_ = None;
  Atom net_wm_pid_ = None;
  Atom wm_protocols_ = None;
  Atom wm_delete_window_ = None;
  Window window_ = None;
};

int OpenPidFd(pid_t pid) {
  const long fd = ::syscall(SYS_pidfd_open, pid, 0);
  if (fd < 0) Fail(std::string("pidfd_open: ") + std::strerror(errno));
  return static_cast<int>(fd);
}

pid_t Start(char** command) {
  const pid_t pid = ::fork();
  if (pid < 0) Fail(std::string("fork: ") + std::strerror(errno));
  if (pid == 0) {
    ::execvp(command[0], command);
    std::fprintf(stderr, "window_probe: exec %s: %s\n", command[0], std::strerror(errno));
    std::_Exit(127);
  }
  return pid;
}

Clock::duration Span(double seconds) {
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

int MillisecondsLeft(Clock::time_point deadline) {
  return static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count() + 1);
}

// Waits until the window is viewable; fails if the program ends first.
Clock::time_point WaitViewable(Listener& listener, int exited, Clock::time_point deadline) {
  while (!listener.HandleEvents(child)) {
    const int left = MillisecondsLeft(deadline);
    if (left <= 0) Fail("the window was not viewable within the time limit");
    pollfd ready[2] = {{listener.Fd(), POLLIN, 0}, {exited, POLLIN, 0}};
    if (::poll(ready, 2, left) < 0 && errno != EINTR) Fail(std::string("poll: ") + std::strerror(errno));
    if (ready[1].revents != 0) Fail("the program ended before its window was viewable");
  }
  return Clock::now();
}

bool WaitExit(int exited, Clock::time_point deadline) {
  for (int left = MillisecondsLeft(deadline); left > 0; left = MillisecondsLeft(deadline)) {
    pollfd ready{exited, POLLIN, 0};
    if (::poll(&ready, 1, left) > 0) return true;
  }
  return false;
}


}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  Listener listener(options);

  const Clock::time_point start = Clock::now();
  child = Start(options.command);
  const int exited = OpenPidFd(child);
  const Clock::time_point up = WaitViewable(listener, exited, start + Span(options.timeout));

  std::this_thread::sleep_for(Span(options.settle));
  const Clock::time_point close = Clock::now();
  listener.RequestClose();
  if (!WaitExit(exited, close + Span(options.timeout))) Fail("the program did not exit within the time limit");
  const Clock::time_point gone = Clock::now();

  int status = 0;
  rusage usage{};
  if (::wait4(child, &status, 0, &usage) != child) Fail(std::string("wait4: ") + std::strerror(errno));
  child = -1;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    Fail(WIFSIGNALED(status) ? "the program was ended by signal " + std::to_string(WTERMSIG(status))
                             : "the program exited with status " + std::to_string(WEXITSTATUS(status)));
  }
  std::printf("%.6f %.6f %ld\n", std::chrono::duration<double>(up - start).count(),
              std::chrono::duration<double>(gone - close).count(), usage.ru_maxrss);
  return 0;
}
