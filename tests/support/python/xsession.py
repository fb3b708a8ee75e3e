#!/usr/bin/env python3
"""A private X display with a window manager, for tests that show real windows.

As a module: `with XSession() as x:` starts Xvfb on a free display and
openbox on it, and stops both on leaving, whatever happened. As a program:
`xsession.py -- COMMAND...` runs COMMAND in such a session and exits with
its status.
"""
import ctypes
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

SCREEN = "1280x800x24"
PR_SET_PDEATHSIG = 1
START_TIMEOUT = 60  # seconds for Xvfb and the window manager to come up, cold
ACTIVATE_TIMEOUT = 5  # seconds for a window to take the focus it was offered
# A program's first start on a fresh machine loads every library cold and
# builds the font cache before its first window can show.
FIRST_WINDOW_TIMEOUT = 120


def wait_for(condition, timeout, what):
    """Polls condition() until it returns something true; fails after timeout seconds."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        result = condition()
        if result:
            return result
        time.sleep(0.05)
    raise TimeoutError(f"timed out after {timeout}s waiting for {what}")


def active_window_name(env):
    """The title of the window that has the input focus, or None."""
    result = subprocess.run(["xdotool", "getactivewindow", "getwindowname"], env=env, capture_output=True,
                            text=True, timeout=5)
    return result.stdout.strip() if result.returncode == 0 else None


def set_clipboard(env, text):
    """Puts text on the display's clipboard, for a paste. xclip stays behind to serve it and ends with the
    display; its farewell then is noise."""
    subprocess.run(["xclip", "-selection", "clipboard"], input=text.encode(), env=env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True, timeout=10)


def wait_focused(env, title, timeout=START_TIMEOUT):
    """Waits until this window has the focus: keys and clicks sent before then can miss it on a loaded
    machine. When the window manager leaves a new window unfocused, asks it to focus the newest window
    with that title, as a click on it would, and gives it a moment to take the focus before asking again."""
    pattern = f"^{re.escape(title)}$"

    def focused():
        if active_window_name(env) == title:
            return True
        # The id from the search: not every xdotool knows "%-1" for the last window found.
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", pattern], env=env,
                               capture_output=True, text=True, timeout=5).stdout.split()
        if found:
            try:
                subprocess.run(["xdotool", "windowactivate", "--sync", found[-1]], env=env, capture_output=True,
                               timeout=ACTIVATE_TIMEOUT)
            except subprocess.TimeoutExpired:
                pass
        else:
            time.sleep(0.2)
        return False
    wait_for(focused, timeout, f"{title!r} to take the focus")


def _end_with_parent():
    """In the child: the kernel ends it when the test process dies, even by SIGKILL."""
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


class XSession:
    def __init__(self):
        self.display = None
        self.env = None
        self._processes = []
        self._wm = None
        self._wm_log = None

    def __enter__(self):
        # A SIGTERM (from ctest's timeout, say) unwinds like an error, so the
        # session still stops.
        signal.signal(signal.SIGTERM, lambda *_: sys.exit(f"terminated while {self.display} was up"))
        try:
            self._start()
        except BaseException:
            self._stop()
            raise
        return self

    def __exit__(self, *exc):
        self._stop()
        return False

    def _start(self):
        # On a new machine the font cache is cold. Left to the window manager
        # and the program, both build it at once, and the program's first
        # window then never comes under the window manager. Built here first.
        subprocess.run(["fc-cache"], check=True, timeout=START_TIMEOUT)
        read_end, write_end = os.pipe()
        # -displayfd: Xvfb picks a free display and writes its number when ready.
        # -noreset: by default the server resets when its last running client leaves, cutting connections still
        # being set up. The readiness check's xprop can leave while openbox connects, which then cannot open the
        # display.
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", SCREEN, "-nolisten", "tcp", "-noreset"],
            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            preexec_fn=_end_with_parent)
        self._processes.append(xvfb)
        os.close(write_end)
        number = self._read_display_number(read_end)
        self.display = f":{number}"
        self.env = dict(os.environ, DISPLAY=self.display)
        self._wm_log = tempfile.TemporaryFile()
        self._wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env, stdout=self._wm_log,
                                    stderr=subprocess.STDOUT, preexec_fn=_end_with_parent)
        self._processes.append(self._wm)
        wait_for(self._window_manager_ready, START_TIMEOUT, "openbox")
        self._probe_window_manager()

    @staticmethod
    def _read_display_number(fd):
        deadline = time.monotonic() + START_TIMEOUT
        text = b""
        with os.fdopen(fd, "rb", buffering=0) as pipe:
            os.set_blocking(fd, False)
            while not text.endswith(b"\n"):
                if time.monotonic() > deadline:
                    raise TimeoutError("Xvfb did not report its display")
                try:
                    chunk = pipe.read()
                except BlockingIOError:
                    chunk = None
                if chunk == b"":
                    raise RuntimeError("Xvfb exited before reporting its display")
                if chunk:
                    text += chunk
                else:
                    time.sleep(0.05)
        return int(text)

    def _window_manager_ready(self):
        if self._wm.poll() is not None:
            self._wm_log.seek(0)
            raise RuntimeError(f"openbox exited with {self._wm.returncode}: {self._wm_log.read().decode()}")
        # A running EWMH window manager announces itself on the root window.
        result = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env,
                                capture_output=True, text=True, timeout=5)
        return "window id" in result.stdout

    def _managed_windows(self):
        result = subprocess.run(["xprop", "-root", "_NET_CLIENT_LIST"], env=self.env, capture_output=True,
                                text=True, timeout=5)
        return re.findall(r"0x[0-9a-f]+", result.stdout)

    def _probe_window_manager(self):
        """openbox announces itself before its event loop runs, and the events it reads while starting then wait
        for another one to arrive: a window mapped then, a program's first or this probe, never comes under it.
        So the probe is mapped, and openbox sent a request that changes nothing (to stay on desktop 0) until it
        has taken the probe on; the probe goes again before anything else starts."""
        probe = subprocess.Popen(["xmessage", "-title", "xsession-probe", "probe"], env=self.env,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, preexec_fn=_end_with_parent)

        def taken_on():
            if self._managed_windows():
                return True
            subprocess.run(["xdotool", "set_desktop", "0"], env=self.env, capture_output=True, timeout=5)
            time.sleep(0.2)
            return False
        try:
            wait_for(taken_on, START_TIMEOUT, "openbox to take a window on")
        finally:
            probe.terminate()
            probe.wait(timeout=5)
        wait_for(lambda: not self._managed_windows(), START_TIMEOUT, "openbox to let its probe window go")

    def _stop(self):
        for process in reversed(self._processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        self._processes.clear()
        if self._wm_log:
            self._wm_log.close()


def main(argv):
    if len(argv) < 3 or argv[1] != "--":
        print(f"usage: {argv[0]} -- COMMAND...", file=sys.stderr)
        return 2
    with XSession() as session:
        return subprocess.run(argv[2:], env=session.env).returncode


if __name__ == "__main__":
    sys.exit(main(sys.argv))
