#!/usr/bin/env python3
"""End to end: the sample form on a real X display, driven with xdotool.

Starts its own Xvfb and openbox, runs the sample program with the
automation file on, and acts as the user would: clicks the buttons at the
places the file gives, ticks the check box, types, chooses a file in the
open dialog, picks a menu item, dismisses the message box and closes the
window. Saves screenshots under
ARTIFACTS. Every wait has a timeout; the X session goes away however the
test ends.

usage: sample_test.py PROGRAM ARTIFACTS
"""
import json
import os
import subprocess
import sys
import tempfile

# The private X session is the end-to-end tests' own tool.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support", "python"))
from xsession import XSession, set_clipboard, wait_focused, wait_for  # noqa: E402

TIMEOUT = 10  # seconds for any one thing to show
CAPTION = "Sample"
CONNECTED = "Connected to the headset"
MERGED = " Merge succeed\uff01"
HOWTO_START = "Hold the power button"
MENU_BAR_HEIGHT = 25


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


class Driver:
    def __init__(self, session, state_path, pace=1):
        """pace: how many times longer than natively each step may take."""
        self.env = session.env
        self.state_path = state_path
        self.timeout = TIMEOUT * pace

    def run(self, *args):
        return subprocess.run(args, env=self.env, capture_output=True, text=True, timeout=self.timeout,
                              check=True).stdout

    def state(self):
        # The program replaces the file atomically: it is whole or absent.
        try:
            with open(self.state_path, encoding="utf-8") as f:
                return json.load(f)
        except FileNotFoundError:
            return None

    def wait_state(self, condition, what, timeout=None):
        return wait_for(lambda: (lambda s: s if s and condition(s) else None)(self.state()), timeout or self.timeout,
                        what)

    def wait_chosen(self, before):
        """The state once the open dialog has closed and its handler has run: the file is written when the dialog
        closes and again after the handler, which puts the chosen file into Edit1 (holding `before` until then)."""
        return self.wait_state(lambda s: not s["openDialog"] and control(s, "Edit1")["text"] != before,
                               "the open dialog to close and the chosen file to reach Edit1")

    def click(self, rect):
        x = rect["x"] + rect["width"] // 2
        y = rect["y"] + rect["height"] // 2
        self.run("xdotool", "mousemove", str(x), str(y), "click", "1")

    def window_id(self, name):
        found = wait_for(lambda: self._search(name), self.timeout, f"a window named {name!r}")
        return found[0]

    def _search(self, name):
        result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{name}$"], env=self.env,
                                capture_output=True, text=True, timeout=TIMEOUT)
        return result.stdout.split()

    def property(self, window, name):
        return self.run("xprop", "-id", window, name)

    def origin(self, window):
        info = self.run("xwininfo", "-id", window)
        values = dict(line.strip().split(":", 1) for line in info.splitlines() if ":" in line)
        return int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"])

    def popup_open(self):
        """Whether an override-redirect window, such as a pulled-down menu, is viewable."""
        tree = self.run("xwininfo", "-root", "-children")
        for line in tree.splitlines():
            line = line.strip()
            if not line.startswith("0x"):
                continue
            info = self.run("xwininfo", "-id", line.split()[0])
            if "Map State: IsViewable" in info and "Override Redirect State: yes" in info:
                return True
        return False

    def screenshot(self, path):
        """Saves the screen once two shots in a row agree: the program has drawn what it shows."""
        previous = None

        def settled():
            nonlocal previous
            self.run("import", "-window", "root", path)
            with open(path, "rb") as f:
                shot = f.read()
            same = shot == previous
            previous = shot
            return same

        wait_for(settled, self.timeout, f"the screen to settle for {path}")


def form(state):
    return state["forms"][0]


def control(state, name):
    return next(c for c in form(state)["controls"] if c["name"] == name)


def placed_where_the_file_says(driver):
    state = driver.wait_state(lambda s: s["forms"] and form(s)["visible"], "the sample form")
    window = driver.window_id(CAPTION)
    x, y = driver.origin(window)
    check((form(state)["x"], form(state)["y"]) == (x, y + MENU_BAR_HEIGHT),
          f"client area at {form(state)['x']},{form(state)['y']}, window at {x},{y}")
    return state, window


def enabled_button_runs_its_handler(driver, state):
    driver.click(control(state, "Button1"))
    state = driver.wait_state(lambda s: control(s, "Label1")["text"] == CONNECTED, "Button1's handler")
    check(control(state, "StatusBar1")["text"] == MERGED, "the status line after Connect")
    return state


def disabled_button_takes_no_click(driver, state):
    # The disabled button first, then the check box: once the box is cleared,
    # the click before it has been handled too.
    check(not control(state, "Button2")["enabled"], "Button2 is disabled")
    check(control(state, "CheckBox1")["checked"], "the check box starts ticked")
    driver.click(control(state, "Button2"))
    driver.click(control(state, "CheckBox1"))
    state = driver.wait_state(lambda s: not control(s, "CheckBox1")["checked"], "the check box cleared")
    check(control(state, "Label1")["text"] == CONNECTED, "a click on the disabled button was delivered")
    return state


def typing_reaches_the_model(driver, state):
    driver.click(control(state, "Edit1"))
    driver.run("xdotool", "type", "--delay", "20", "headset.psr")
    return driver.wait_state(lambda s: control(s, "Edit1")["text"] == "headset.psr", "the typed text")


def open_dialog_gives_the_chosen_path(driver, state, artifacts, psr_file):
    driver.click(control(state, "Button3"))
    driver.wait_state(lambda s: s["openDialog"], "the open dialog")
    chooser = driver.window_id("Open")
    driver.run("xdotool", "windowactivate", "--sync", chooser)
    driver.screenshot(os.path.join(artifacts, "fltk-open.png"))
    # The chooser's name field completes as one types, so the path is pasted.
    set_clipboard(driver.env, psr_file)
    wait_focused(driver.env, "Open")
    before = control(state, "Edit1")["text"]
    driver.run("xdotool", "key", "ctrl+a", "ctrl+v", "Return")
    state = driver.wait_chosen(before)
    check(control(state, "Edit1")["text"] == psr_file, f"chosen file {control(state, 'Edit1')['text']!r}")
    return state


def menu_item_shows_a_message_box(driver, state, window, artifacts, program):
    driver.click(form(state)["menu"][0])
    wait_for(driver.popup_open, TIMEOUT, "the Help menu to open")
    driver.run("xdotool", "key", "Down", "Return")
    box = driver.wait_state(lambda s: s["messageBox"], "the message box")["messageBox"]
    check(box["title"] == os.path.basename(program), f"message box title {box['title']!r}")
    check(box["text"].startswith(HOWTO_START), f"message box text {box['text']!r}")
    box_window = driver.window_id(box["title"])
    check(f"window id # {hex(int(window))}" in driver.property(box_window, "WM_TRANSIENT_FOR"),
          "the message box belongs to the form")
    actions = driver.property(box_window, "_NET_WM_ALLOWED_ACTIONS")
    check("CLOSE" in actions and "MAXIMIZE" not in actions and "RESIZE" not in actions,
          f"message box actions: {actions}")
    # Functions move and close only; openbox does not read the minimise bit itself.
    hints = driver.property(box_window, "_MOTIF_WM_HINTS")
    check("= 0x3, 0x24," in hints, f"message box hints: {hints}")
    driver.screenshot(os.path.join(artifacts, "fltk-message.png"))
    driver.run("xdotool", "key", "Return")
    driver.wait_state(lambda s: s["messageBox"] is None, "the message box to close")


def close_box_ends_the_program(driver, window, app):
    # Alt+F4 makes openbox ask the window to close, as its close box does.
    driver.run("xdotool", "windowactivate", "--sync", window)
    driver.run("xdotool", "key", "alt+F4")
    status = app.wait(timeout=TIMEOUT)
    check(status == 0, f"the program ended with {status}")


def drive(driver, app, artifacts, program, psr_file):
    state, window = placed_where_the_file_says(driver)
    wait_focused(driver.env, CAPTION)
    state = enabled_button_runs_its_handler(driver, state)
    state = disabled_button_takes_no_click(driver, state)
    state = typing_reaches_the_model(driver, state)
    driver.screenshot(os.path.join(artifacts, "fltk-sample.png"))
    state = open_dialog_gives_the_chosen_path(driver, state, artifacts, psr_file)
    menu_item_shows_a_message_box(driver, state, window, artifacts, program)
    close_box_ends_the_program(driver, window, app)


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    program, artifacts = os.path.abspath(argv[1]), argv[2]
    os.makedirs(artifacts, exist_ok=True)
    with XSession() as session, tempfile.TemporaryDirectory() as scratch:
        state_path = os.path.join(scratch, "state.json")
        psr_file = os.path.join(scratch, "headset.psr")
        with open(psr_file, "w", encoding="utf-8") as f:
            f.write("[psr]\n")
        app = subprocess.Popen([program], env=dict(session.env, VCL_STATE_FILE=state_path), cwd=scratch)
        try:
            drive(Driver(session, state_path), app, artifacts, program, psr_file)
        except (Failure, TimeoutError, subprocess.SubprocessError) as error:
            print(f"FAILED: {error}", file=sys.stderr)
            return 1
        finally:
            if app.poll() is None:
                app.kill()
                app.wait()
    print("sample form driven end to end: OK")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
