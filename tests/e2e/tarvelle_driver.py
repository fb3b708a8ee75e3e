"""Drives the real tarvelle window with real X input, as a person would.

What the windows show is read from the automation file (VCL_STATE_FILE);
everything the driver does goes through xdotool and xclip, never through
the program's own code.
"""
import json
import os
import re
import subprocess
import time

from automation import AutomationFile, control, form, menu
from xsession import FIRST_WINDOW_TIMEOUT, set_clipboard, wait_focused, wait_for

STEP_TIMEOUT = 15  # seconds for a window to show the effect of one input
CHOOSER_TITLE = "Open"


class Native:
    """How programs are started and name files here."""
    launcher = []
    codepage_variables = {950: {"ANSI_CODEPAGE": "950"}, 932: {"ANSI_CODEPAGE": "932"}}
    pace = 1  # how many times longer than natively each step may take

    @staticmethod
    def path(unix_path):
        return str(unix_path)


class Tarvelle:
    """One running tarvelle on an X session, with its own device folder."""

    def __init__(self, binary, session, home, state_file, codepage=None, platform=Native, environment=None):
        self.session = session
        self.automation = AutomationFile(state_file)
        self.platform = platform
        self.step_timeout = STEP_TIMEOUT * platform.pace
        env = dict(session.env, TESTENGINE_HOME=platform.path(home), VCL_STATE_FILE=platform.path(state_file))
        if codepage:
            env.update(platform.codepage_variables[codepage])
        env.update(environment or {})
        if os.path.exists(state_file):
            os.remove(state_file)
        self.process = subprocess.Popen([*platform.launcher, binary], env=env)
        first_window = FIRST_WINDOW_TIMEOUT * platform.pace
        self.wait(lambda s: form(s, "Form1")["visible"], "the main window to show", first_window)
        wait_focused(session.env, self.form("Form1")["caption"], first_window)

    # What the windows show.

    def state(self):
        return self.automation.read()

    def form(self, name):
        return form(self.state(), name)

    def control(self, form_name, name):
        return control(self.form(form_name), name)

    def text(self, form, name):
        return self.control(form, name)["text"]

    def status(self):
        return self.text("Form1", "StatusBar1")

    def message(self):
        return self.state()["messageBox"]

    def wait(self, condition, what, timeout=None):
        """Waits until condition(state) holds; fails with what was shown instead."""
        timeout = timeout or self.step_timeout
        def holds():
            if self.process.poll() is not None:
                raise RuntimeError(f"tarvelle exited with {self.process.returncode} waiting for {what}")
            state = self.state()
            try:
                return state is not None and condition(state)
            except (KeyError, StopIteration):
                return False
        try:
            wait_for(holds, timeout, what)
        except TimeoutError:
            raise AssertionError(f"timed out waiting for {what}; the windows show:\n"
                                 f"{json.dumps(self.state(), ensure_ascii=False, indent=1)}") from None

    # Real input.

    def xdotool(self, *arguments):
        subprocess.run(["xdotool", *arguments], env=self.session.env, check=True, timeout=10)

    def click_at(self, x, y):
        # No --sync: it waits forever when the pointer is already there.
        self.xdotool("mousemove", str(x), str(y), "sleep", "0.1", "click", "1")

    def click(self, form, name):
        control = self.control(form, name)
        self.click_at(control["x"] + control["width"] // 2, control["y"] + control["height"] // 2)

    def pick(self, menu_name, item_name, form="Form1"):
        """Opens the menu with a click and walks down to the item with the keyboard."""
        shown = menu(self.form(form), menu_name)
        index = [item["name"] for item in shown["items"]].index(item_name)
        self.click_at(shown["x"] + shown["width"] // 2, shown["y"] + shown["height"] // 2)
        time.sleep(0.3)  # the pop-up maps after the click
        self.xdotool("key", *(["Down"] * (index + 1)), "Return")

    def keys(self, *names, window=None):
        """Presses keys, one after the other, into the window with this title once it has the focus (the main
        window unless told)."""
        wait_focused(self.session.env, window or self.form("Form1")["caption"], self.step_timeout)
        self.xdotool("key", "--delay", str(100 * self.platform.pace), *names)

    def type_text(self, text):
        self.xdotool("type", "--delay", "20", text)

    def choose_file(self, path):
        """Answers the open dialog: the path pasted into its name field, then Return."""
        self.wait(lambda s: s["openDialog"], "the open dialog")
        set_clipboard(self.session.env, self.platform.path(path))
        wait_focused(self.session.env, CHOOSER_TITLE, self.step_timeout)
        self.xdotool("key", "ctrl+a", "ctrl+v")
        time.sleep(0.2)
        self.xdotool("key", "Return")
        self.wait(lambda s: not s["openDialog"], "the open dialog to close")

    def _window(self, title):
        """The visible top-level window with this title: its client area's x, y, width, height, and the
        window manager's frame extents left, right, top."""
        # The automation file may tell of a window before the window manager shows it.
        found = wait_for(lambda: subprocess.run(["xdotool", "search", "--onlyvisible", "--name",
                                                 f"^{re.escape(title)}$"], env=self.session.env,
                                                capture_output=True, text=True, timeout=10).stdout.split(),
                         self.step_timeout, f"the window {title!r} to show")
        window = found[-1]
        info = subprocess.run(["xwininfo", "-id", window], env=self.session.env, capture_output=True, text=True,
                              check=True, timeout=10).stdout
        value = {key.strip(): val.strip() for key, _, val in (line.partition(":") for line in info.splitlines())}
        extents = subprocess.run(["xprop", "-id", window, "_NET_FRAME_EXTENTS"], env=self.session.env,
                                 capture_output=True, text=True, timeout=10).stdout
        left, right, top, _ = (int(v) for v in extents.split("=")[1].split(","))
        return (int(value["Absolute upper-left X"]), int(value["Absolute upper-left Y"]), int(value["Width"]),
                int(value["Height"]), left, right, top)

    def press_ok(self):
        """Dismisses the open message box with a click on its OK button."""
        self.wait(lambda s: s["messageBox"] is not None, "a message box")
        title = self.message()["title"]
        x, y, width, height, *_ = self._window(title)
        # The box's one button sits in its bottom-right corner.
        self.click_at(x + width - 55, y + height - 24)
        self.wait(lambda s: s["messageBox"] is None, "the message box to close")

    def close_box(self, form="Form1"):
        """Clicks the close box in the window manager's title bar."""
        x, y, width, _, _, right, top = self._window(self.form(form)["caption"])
        self.click_at(x + width + right - 10, y - top // 2)

    def screenshot(self, path):
        subprocess.run(["import", "-window", "root", str(path)], env=self.session.env, check=True, timeout=20)

    def window_screenshot(self, title, path):
        """The window with this title and the window manager's frame around it, cut from the screen."""
        x, y, width, height, left, right, top = self._window(title)
        # The frame's bottom edge is as thick as its sides.
        crop = f"{width + left + right}x{height + top + left}+{x - left}+{y - top}"
        subprocess.run(["import", "-window", "root", "-crop", crop, "+repage", str(path)], env=self.session.env,
                       check=True, timeout=20)

    def wait_exit(self):
        return self.process.wait(timeout=self.step_timeout)

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
