#!/usr/bin/env python3
"""A monkey on the real window: random X input to tarvelle under Xvfb, while other hands plug, unplug, take and
release the simulated headset.

    monkey.py --tarvelle BIN --sim BIN --hands BIN --examples DIR --artifacts DIR --seconds N --seed N

For N seconds it clicks anywhere on every window the program shows (the main window, the Device Info dialog,
the file chooser, message boxes, their frames) and presses Tab, space, Return, Escape, letters and Alt+F4,
restarting the program whenever it ends, each start under code page 1252 or 950. It holds all the time that:
- the program ends only with status 0, and its event loop answers: every EVENTS_PER_CHECK inputs, the
  automation file must have been rewritten since the last look, or else the monkey removes it and sends an
  input that makes the window layer write it again (Escape to an open message box or file chooser, else a
  letter typed into the main window's edit box); it must be back within PROBE_TIMEOUT seconds, and
  PROBE_ATTEMPTS silent tries in a row are a hang;
- the status line and the message boxes show only the system's own texts;
- nothing holds the headset once the program has ended;
- the headset's store, plugged in or set aside, is a valid .psr file.
Each failure leaves a screenshot, the last events and the windows' state in a folder of its own under
--artifacts; the run exits 1 if there was any. The seed fixes every random choice, so a run can be repeated;
the machine's timing still varies.
"""
import argparse
import collections
import json
import os
import pathlib
import queue
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

from automation import AutomationFile, control, form
from roads import HOWTO, MERGE_FAILED, MERGE_SUCCEEDED, POST_MERGE
from xsession import XSession

CODEPAGES = (1252, 950)
EVENTS_KEPT = 200
EVENTS_PER_CHECK = 20
PROBE_TIMEOUT = 10  # seconds for one input to show in the automation file on a loaded machine
PROBE_ATTEMPTS = 3  # an X input can be lost; three in a row is no accident
START_TIMEOUT = 120  # a first start on a cold machine loads every library and font
X_TIMEOUT = 10
# As root, the programs run as this user instead, so that random input can change nothing root owns.
UNPRIVILEGED = 65534
MESSAGES = {"Please select a file", "Read name Failed..", "Read device Failed..", HOWTO, POST_MERGE}
# Weights of the random inputs.
INPUTS = {"click": 30, "double-click": 5, "click a control": 15, "Tab": 10, "space": 8, "Return": 8, "Escape": 6,
          "letters": 14, "alt+F4": 2}


STATUS_TEXTS = {"", " Device connected", "No Connection error: ", "Device not connected", MERGE_SUCCEEDED,
                MERGE_FAILED}


def run_as():
    if os.geteuid() != 0:
        return []
    return ["setpriv", f"--reuid={UNPRIVILEGED}", f"--regid={UNPRIVILEGED}", "--clear-groups"]


class StartFailed(Exception):
    pass


class Log:
    """The last events, for a failure's report; the hands write to it from their thread."""

    def __init__(self):
        self.start = time.monotonic()
        self.events = collections.deque(maxlen=EVENTS_KEPT)

    def add(self, text):
        self.events.append(f"{time.monotonic() - self.start:9.2f}  {text}")

    def elapsed(self):
        return time.monotonic() - self.start


class Device:
    """The headset through testengine-sim, in the run's device folder."""

    def __init__(self, sim, env):
        self.sim = sim
        self.env = env
        self.home = pathlib.Path(env["TESTENGINE_HOME"])

    def run(self, *arguments):
        return subprocess.run([*run_as(), self.sim, *arguments], env=self.env, capture_output=True, text=True,
                              timeout=60)

    def plugged(self):
        return (self.home / "usbbt0.psr").exists()

    def store_problem(self):
        """Why the store is not a valid file, or None."""
        aside = self.home / ".unplugged" / "usbbt0.psr"
        result = self.run("show") if self.plugged() else self.run("check", str(aside))
        if result.returncode == 0:
            return None
        where = "plugged in" if self.plugged() else "set aside"
        return f"the store ({where}) is not valid: {(result.stdout + result.stderr).strip()}"


class Hands(threading.Thread):
    """The other process: now and then plugs, unplugs, takes or releases the headset."""

    ACTIONS = ("plug", "unplug", "take", "release")

    def __init__(self, device, hands, rng, log, failures):
        super().__init__(daemon=True)
        self.device = device
        self.rng = rng
        self.log = log
        self.failures = failures
        self.lock = threading.Lock()
        self.stopping = threading.Event()
        self.actions = collections.Counter()
        # testengine-sim has no command that holds the headset; the hands of the model test do.
        self.process = subprocess.Popen([*run_as(), hands], env=device.env, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True)

    def ask(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()
        return int(self.process.stdout.readline())

    def act(self, action):
        if action in ("take", "release"):
            status = self.ask(action)
        else:
            status = self.device.run(action).returncode
        self.actions[f"{action} {'done' if status == 0 else 'refused'}"] += 1
        self.log.add(f"hands: {action} -> {status}")

    def run(self):
        while not self.stopping.wait(self.rng.uniform(0.3, 3.0)):
            with self.lock:
                self.act(self.rng.choice(self.ACTIONS))
                problem = self.device.store_problem()
            if problem:
                self.failures.put(("store", problem))

    def holder_after_exit(self):
        """Why the headset cannot be opened now that the program has ended, or None. The hands let go first and
        plug it in if it is out."""
        with self.lock:
            self.ask("release")
            if not self.device.plugged():
                self.device.run("plug")
            result = self.device.run("get", "0108")
        return None if result.returncode == 0 else f"the headset is still held: {result.stderr.strip()}"

    def stop(self):
        self.stopping.set()
        self.join()
        self.process.stdin.close()
        self.process.wait(timeout=10)


class Program:
    """One start of tarvelle, with its automation file and its output."""

    def __init__(self, binary, env, cwd, state_file, output):
        self.state_file = state_file
        self.automation = AutomationFile(state_file)
        self.killed = False
        state_file.unlink(missing_ok=True)
        with open(output, "ab") as log:
            self.process = subprocess.Popen([*run_as(), binary], env=env, cwd=cwd, stdout=log,
                                            stderr=subprocess.STDOUT)

    def state(self):
        return self.automation.read()

    def running(self):
        return self.process.poll() is None

    def wait_for_state(self, timeout):
        """Whether the automation file is back within timeout seconds while the program runs."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline and self.running():
            if self.state_file.exists():
                return True
            time.sleep(0.05)
        return self.state_file.exists()

    def wait_shown(self):
        deadline = time.monotonic() + START_TIMEOUT
        while time.monotonic() < deadline and self.running():
            state = self.state()
            if state and form(state, "Form1")["visible"]:
                return True
            time.sleep(0.1)
        return False

    def kill(self):
        self.killed = True
        self.process.kill()
        self.process.wait()


class Screen:
    """Real X input and what the window manager shows."""

    def __init__(self, env):
        self.env = env

    def x(self, *command):
        """A command's output, or None when it failed (a window may go while it is asked about)."""
        try:
            result = subprocess.run(command, env=self.env, capture_output=True, text=True, timeout=X_TIMEOUT)
        except subprocess.TimeoutExpired:
            return None
        return result.stdout if result.returncode == 0 else None

    def xdotool(self, *arguments):
        return self.x("xdotool", *arguments)

    def clients(self):
        """The window manager's windows, bottom to top, iconified ones too."""
        listed = self.x("xprop", "-root", "_NET_CLIENT_LIST_STACKING") or ""
        return [word.strip(",") for word in listed.partition("#")[2].split()]

    def windows(self):
        """Every mapped client window, bottom to top: (name, left, top, width, height) of its frame."""
        return [frame for frame in map(self.frame, self.clients()) if frame]

    def restore(self):
        """Brings back iconified windows, as a click on the task bar would: a click on a title bar's iconify
        button leaves nothing else to click."""
        for window in self.clients():
            if "IsViewable" not in (self.x("xwininfo", "-id", window) or "IsViewable"):
                self.xdotool("windowactivate", window)

    def frame(self, window):
        """A mapped window's title and the place of its frame, or None."""
        info = self.x("xwininfo", "-id", window)
        if not info or "IsViewable" not in info:
            return None
        fields = {key.strip(): value.strip() for key, _, value in (line.partition(":") for line in info.splitlines())}
        name = info.split('"')[1] if info.count('"') >= 2 else ""
        left, right, top, bottom = self.frame_extents(window)
        return (name, int(fields["Absolute upper-left X"]) - left, int(fields["Absolute upper-left Y"]) - top,
                int(fields["Width"]) + left + right, int(fields["Height"]) + top + bottom)

    def frame_extents(self, window):
        """What the window manager's frame adds left, right, above and below."""
        extents = self.x("xprop", "-id", window, "_NET_FRAME_EXTENTS") or ""
        if "=" not in extents:
            return 0, 0, 0, 0
        return tuple(int(value) for value in extents.split("=")[1].split(","))

    def click(self, x, y, repeat=1):
        self.xdotool("mousemove", str(x), str(y), "sleep", "0.05", "click", "--repeat", str(repeat), "1")

    def activate(self, title):
        self.xdotool("search", "--onlyvisible", "--name", f"^{title}$", "windowactivate", "%-1")
        time.sleep(0.2)

    def screenshot(self, path):
        self.x("import", "-window", "root", str(path))


class Monkey:
    def __init__(self, options, session, scratch, rng):
        self.options = options
        self.rng = rng
        self.screen = Screen(session.env)
        self.scratch = scratch
        self.log = Log()
        self.failures = queue.Queue()
        self.failed = collections.Counter()
        self.device_env = dict(session.env, TESTENGINE_HOME=str(scratch / "devices"), HOME=str(scratch / "files"))
        self.device = Device(options.sim, self.device_env)
        self.hands = Hands(self.device, options.hands, random.Random(rng.random()), self.log, self.failures)
        self.program = None
        self.codepage = None
        self.counts = collections.Counter()
        self.seen = {"status": collections.Counter(), "message": collections.Counter()}
        self.slowest_answer = 0.0
        self.reported = set()
        self.last_shown = {}
        self.last_look = 0

    # Failures.

    def fail(self, kind, text):
        """Counts a failure; the first of each kind and text leaves its artifacts."""
        self.failed[kind] += 1
        self.log.add(f"FAILURE {kind}: {text}")
        if (kind, text) in self.reported:
            return
        self.reported.add((kind, text))
        folder = pathlib.Path(self.options.artifacts) / f"{sum(self.failed.values()):03d}-{kind}"
        folder.mkdir(parents=True, exist_ok=True)
        self.screen.screenshot(folder / "screen.png")
        (folder / "events.txt").write_text("\n".join(self.log.events) + "\n", encoding="utf-8")
        (folder / "failure.txt").write_text(f"seed {self.options.seed}, code page {self.codepage}\n{text}\n",
                                            encoding="utf-8")
        if self.program and self.program.automation.last:
            (folder / "state.json").write_text(json.dumps(self.program.automation.last, ensure_ascii=False, indent=1),
                                               encoding="utf-8")
        shutil.copy(self.scratch / "tarvelle.log", folder / "tarvelle.log")
        print(f"monkey: {kind} at {self.log.elapsed():.0f}s: {text.splitlines()[0]} (see {folder})", flush=True)

    def drain_failures(self):
        while not self.failures.empty():
            self.fail(*self.failures.get())

    def check_texts(self, state):
        """The status line and a message box show only the system's own texts; each is judged when it changes."""
        box = state["messageBox"]
        shown = {"status": control(form(state, "Form1"), "StatusBar1")["text"], "message": box and box["text"]}
        allowed = {"status": STATUS_TEXTS, "message": MESSAGES | {None}}
        for kind, text in shown.items():
            if text == self.last_shown.get(kind):
                continue
            self.last_shown[kind] = text
            self.seen[kind][text] += 1
            if text not in allowed[kind]:
                self.fail(kind, f"the {kind} shows {text!r}")

    # The program's life.

    def start(self):
        self.codepage = self.rng.choice(CODEPAGES)
        env = dict(self.device_env, VCL_STATE_FILE=str(self.scratch / "state.json"), ANSI_CODEPAGE=str(self.codepage))
        self.program = Program(self.options.tarvelle, env, self.scratch / "files", self.scratch / "state.json",
                               self.scratch / "tarvelle.log")
        self.counts["starts"] += 1
        self.log.add(f"start, code page {self.codepage}, pid {self.program.process.pid}")
        if not self.program.wait_shown():
            # Restarting a program that cannot start would only say so again and again.
            output = (self.scratch / "tarvelle.log").read_text(errors="replace")[-2000:]
            raise StartFailed(f"tarvelle did not show its main window within {START_TIMEOUT}s; it wrote:\n{output}")

    def ended(self):
        """After the program has ended: how it ended, and whether it left the headset held."""
        code = self.program.process.returncode
        self.log.add(f"ended with {code}")
        if code != 0 and not self.program.killed:
            self.counts["crashes"] += 1
            how = f"signal {signal.Signals(-code).name}" if code < 0 else f"status {code}"
            self.fail("crash", f"tarvelle ended with {how}")
        problem = self.hands.holder_after_exit()
        if problem:
            self.fail("held", problem)

    # Random input.

    def random_input(self):
        kind = self.rng.choices(list(INPUTS), weights=list(INPUTS.values()))[0]
        if kind in ("click", "double-click"):
            self.random_click(2 if kind == "double-click" else 1)
        elif kind == "click a control":
            self.click_a_control()
        elif kind == "letters":
            letters = "".join(self.rng.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(self.rng.randint(1, 4)))
            self.log.add(f"type {letters}")
            self.screen.xdotool("type", "--delay", "30", letters)
        else:
            self.log.add(f"key {kind}")
            self.screen.xdotool("key", kind)
        self.counts["events"] += 1

    def random_click(self, repeat):
        windows = self.screen.windows()
        if not windows:
            self.log.add("no window shown: restore the iconified ones")
            self.screen.restore()
            return
        # The top window is where a modal one is: half the clicks go there.
        name, left, top, width, height = windows[-1] if self.rng.random() < 0.5 else self.rng.choice(windows)
        x, y = left + self.rng.randrange(max(width, 1)), top + self.rng.randrange(max(height, 1))
        self.log.add(f"click x{repeat} at {x},{y} on {name!r}")
        self.screen.click(x, y, repeat)

    def click_a_control(self):
        """A click on a control or menu of a shown form, where the automation file puts it: random clicks alone
        seldom reach a merge."""
        state = self.program.automation.last
        targets = [(f["name"], target) for f in (state["forms"] if state else []) if f["visible"]
                   for target in f["controls"] + f["menu"] if target.get("visible", True)]
        if not targets:
            self.log.add("click a control: none shown")
            return
        form_name, target = self.rng.choice(targets)
        x, y = target["x"] + target["width"] // 2, target["y"] + target["height"] // 2
        self.log.add(f"click {form_name}.{target['name']} at {x},{y}")
        self.screen.click(x, y)

    # Liveness.

    def probe(self, state):
        """An input that the window layer must answer with a new automation file."""
        self.screen.restore()
        if state["messageBox"] or state["openDialog"]:
            # Escape closes a message box, the chooser or a box of the chooser's own.
            title = state["messageBox"]["title"] if state["messageBox"] else "Open"
            self.log.add(f"probe: Escape to {title!r}")
            self.screen.activate(title)
            self.screen.xdotool("key", "Escape")
        else:
            # Escape first closes an open menu, which would take the click.
            self.log.add("probe: a letter into the main window's edit box")
            self.screen.xdotool("key", "Escape")
            self.screen.activate(form(state, "Form1")["caption"])
            edit = control(form(state, "Form1"), "Edit1")
            self.screen.click(edit["x"] + edit["width"] // 2, edit["y"] + edit["height"] // 2)
            self.screen.xdotool("key", "x")

    def alive(self):
        """Whether the event loop has answered since the last look: it rewrote the automation file since, or it
        answers a probe now. The file's time comes from the kernel's coarse clock, which never runs ahead of
        time.time_ns(), so a write before the last look never counts as one after it."""
        looked, self.last_look = self.last_look, time.time_ns()
        self.counts["checks"] += 1
        try:
            if self.program.state_file.stat().st_mtime_ns >= looked:
                return True
        except FileNotFoundError:
            pass
        return self.answers()

    def answers(self):
        """Whether the event loop answers a probe; a program that ends meanwhile needs none."""
        for attempt in range(1, PROBE_ATTEMPTS + 1):
            time.sleep(0.3)  # what the last random input started shows first
            if not self.program.running():
                return True
            # The file is gone after a probe that had no answer.
            state = self.program.state() or self.program.automation.last
            self.check_texts(state)
            self.program.state_file.unlink(missing_ok=True)
            sent = time.monotonic()
            self.probe(state)
            if self.program.wait_for_state(PROBE_TIMEOUT):
                self.counts["probes"] += 1
                self.slowest_answer = max(self.slowest_answer, time.monotonic() - sent)
                return True
            self.log.add(f"probe {attempt}: no answer in {PROBE_TIMEOUT}s")
        return not self.program.running()

    def hang(self):
        pid = self.program.process.pid
        where = "\n".join(f"{name}: {pathlib.Path(f'/proc/{pid}/{name}').read_text(errors='replace')}"
                          for name in ("wchan", "stat"))
        self.counts["hangs"] += 1
        self.fail("hang", f"no answer to {PROBE_ATTEMPTS} inputs of {PROBE_TIMEOUT}s each\n{where}")
        self.program.kill()

    # The run.

    def play(self, deadline):
        while time.monotonic() < deadline:
            if not self.program or not self.program.running():
                if self.program:
                    self.ended()
                self.start()
                continue
            self.random_input()
            time.sleep(self.rng.uniform(0.05, 0.3))
            state = self.program.state()
            if state:
                self.check_texts(state)
            if self.counts["events"] % EVENTS_PER_CHECK == 0 and not self.alive():
                self.hang()
            self.drain_failures()

    def run(self, seconds):
        self.device.run("plug")
        self.hands.start()
        try:
            self.play(time.monotonic() + seconds)
        except StartFailed as error:
            self.fail("start", str(error))
        finally:
            if self.program and self.program.running():
                self.program.kill()
            if self.program:
                self.ended()
            self.hands.stop()
            self.drain_failures()
        problem = self.device.store_problem()
        if problem:
            self.fail("store", problem)

    def summary(self, seconds):
        print(f"monkey: seed {self.options.seed}, {seconds / 60:.1f} minutes: {self.counts['events']} events, "
              f"{self.counts['checks']} liveness checks, {self.counts['probes']} answered probes among them "
              f"(slowest {self.slowest_answer:.1f}s), "
              f"{self.counts['starts'] - 1} restarts, {self.counts['crashes']} crashes, {self.counts['hangs']} hangs, "
              f"{sum(self.failed.values())} failures {dict(self.failed)}")
        for kind, seen in self.seen.items():
            print(f"monkey: {kind} shown:", dict(seen.most_common()))
        print("monkey: hands:", dict(sorted(self.hands.actions.items())))


def make_scratch(examples):
    """The device folder and the folder the program starts in, with files for the chooser to offer."""
    scratch = pathlib.Path(tempfile.mkdtemp(prefix="tarvelle-monkey-"))
    (scratch / "devices").mkdir()
    files = scratch / "files"
    files.mkdir()
    for psr in pathlib.Path(examples).glob("*.psr"):
        shutil.copy(psr, files)
    # A name that no code page of the run holds whole.
    shutil.copy(files / "headset.psr", files / "\u8033\u6a5f\U0001F3A7.psr")
    (scratch / "tarvelle.log").touch()
    if run_as():
        for path in [scratch, *scratch.rglob("*")]:
            os.chown(path, UNPRIVILEGED, UNPRIVILEGED)
    return scratch


def main():
    parser = argparse.ArgumentParser()
    for option in ("--tarvelle", "--sim", "--hands", "--examples", "--artifacts"):
        parser.add_argument(option, required=True)
    parser.add_argument("--seconds", type=float, required=True)
    parser.add_argument("--seed", type=int, required=True)
    options = parser.parse_args()
    # The program starts in a folder of its own.
    for option in ("tarvelle", "sim", "hands", "examples", "artifacts"):
        setattr(options, option, os.path.abspath(getattr(options, option)))
    print(f"monkey: seed {options.seed} (--seed {options.seed} repeats the choices), {options.seconds:.0f}s",
          flush=True)
    scratch = make_scratch(options.examples)
    try:
        with XSession() as session:
            monkey = Monkey(options, session, scratch, random.Random(options.seed))
            monkey.run(options.seconds)
            monkey.summary(options.seconds)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return 1 if sum(monkey.failed.values()) else 0


if __name__ == "__main__":
    sys.exit(main())
