#!/usr/bin/env python3
"""The demo road of `make run` without a display: a private X server, then
OPEN examples/headset.psr, Connect, Merge start and Help > Read Info, with
real input. Each step prints what the window shows and saves a screenshot.

    demo.py --tarvelle BIN --examples DIR --shots DIR
"""
import argparse
import os
import pathlib
import sys

from roads import MERGE_SUCCEEDED
from tarvelle_driver import Tarvelle
from xsession import XSession


def default_home():
    if os.environ.get("TESTENGINE_HOME"):
        return pathlib.Path(os.environ["TESTENGINE_HOME"])
    state = os.environ.get("XDG_STATE_HOME") or os.path.expanduser("~/.local/state")
    return pathlib.Path(state) / "testengine"


class Demo:
    def __init__(self, app, shots):
        self.app = app
        self.shots = shots
        self.number = 0

    def step(self, title, condition, what):
        self.number += 1
        print(f"{self.number}. {title}")
        self.app.wait(condition, what)
        print(f"   status line: {self.app.status()!r}")
        dialog = self.app.form("Form3")
        if dialog["visible"]:
            texts = {c["name"]: c["text"] for c in dialog["controls"]}
            checked = next(c["checked"] for c in dialog["controls"] if c["name"] == "CheckBox1")
            print(f"   Device Info: name {texts['Edit1']!r}, address {texts['Edit2']}:{texts['Edit3']}:"
                  f"{texts['Edit4']}, mic gain {texts['Edit5']!r}, pre-amp {'on' if checked else 'off'}")
        shot = self.shots / f"{self.number:02d}-{title.split()[0].lower()}.png"
        self.app.screenshot(shot)
        print(f"   screenshot: {shot}")


def main():
    parser = argparse.ArgumentParser()
    for option in ("--tarvelle", "--examples", "--shots"):
        parser.add_argument(option, required=True)
    options = parser.parse_args()
    shots = pathlib.Path(options.shots)
    shots.mkdir(parents=True, exist_ok=True)
    headset = pathlib.Path(options.examples).resolve() / "headset.psr"
    with XSession() as session:
        app = Tarvelle(options.tarvelle, session, default_home(), shots / "state.json")
        try:
            demo = Demo(app, shots)
            demo.step("Started", lambda s: app.form("Form1")["visible"], "the main window")
            app.click("Form1", "Button2")
            app.choose_file(headset)
            demo.step("OPEN headset.psr", lambda s: app.text("Form1", "Edit1") == "headset.psr",
                      "headset.psr in the file box")
            app.click("Form1", "Button1")
            demo.step("Connect", lambda s: app.status() == " Device connected", "the connection")
            app.click("Form1", "Button3")
            demo.step("Merge start", lambda s: app.status() == MERGE_SUCCEEDED, "the merge")
            app.pick("F1", "ReadInfo1")
            demo.step("Read Info", lambda s: app.form("Form3")["visible"]
                      and app.text("Form3", "Edit1") == "Tarvelle Demo"
                      and app.text("Form3", "Edit5") == "9", "the Device Info dialog")
            app.close_box()
            code = app.wait_exit()
            print(f"The window closed; tarvelle exited with {code}.")
            return code
        except (AssertionError, RuntimeError, TimeoutError) as error:
            print(f"The demo road failed: {error}", file=sys.stderr)
            return 1
        finally:
            app.stop()


if __name__ == "__main__":
    sys.exit(main())
