"""The sample form of the window layer's tests (tests/vcl/sample) driven with X input at the places its
automation file gives: the driver and the steps that the end-to-end tests of both backends walk."""
import subprocess

import automation
from xsession import wait_for

TIMEOUT = 10  # seconds for any one thing to show
CAPTION = "Sample"
CONNECTED = "Connected to the headset"
MERGED = " Merge succeed\uff01"
HOWTO_START = "Hold the power button"


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def form(state):
    return automation.form(state, "SampleForm")


def control(state, name):
    return automation.control(form(state), name)


class Driver:
    def __init__(self, session, state_path, pace=1):
        """pace: how many times longer than natively each step may take."""
        self.env = session.env
        self.automation = automation.AutomationFile(state_path)
        self.timeout = TIMEOUT * pace

    def run(self, *args):
        return subprocess.run(args, env=self.env, capture_output=True, text=True, timeout=self.timeout,
                              check=True).stdout

    def state(self):
        return self.automation.read()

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
