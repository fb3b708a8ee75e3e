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
import os
import subprocess
import sys
import tempfile

from sample_road import (CAPTION, HOWTO_START, TIMEOUT, Driver, Failure, check, control,
                         disabled_button_takes_no_click, enabled_button_runs_its_handler, form,
                         typing_reaches_the_model)
from xsession import XSession, set_clipboard, wait_focused, wait_for

MENU_BAR_HEIGHT = 25


def placed_where_the_file_says(driver):
    state = driver.wait_state(lambda s: s["forms"] and form(s)["visible"], "the sample form")
    window = driver.window_id(CAPTION)
    x, y = driver.origin(window)
    check((form(state)["x"], form(state)["y"]) == (x, y + MENU_BAR_HEIGHT),
          f"client area at {form(state)['x']},{form(state)['y']}, window at {x},{y}")
    return state, window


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
