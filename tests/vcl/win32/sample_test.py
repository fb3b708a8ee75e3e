#!/usr/bin/env python3
"""End to end: the sample form, built on the Win32 backend, run under Wine
on a private X display and driven with xdotool at the places the automation
file gives, as the Windows end-to-end tests will drive the program: buttons,
check box, typing, the open dialog (a pasted path), a menu item and its message box, and the
close box.

usage: sample_test.py WINE_RUN PROGRAM ARTIFACTS
"""
import os
import subprocess
import sys
import tempfile

from sample_road import (CAPTION, HOWTO_START, Driver, Failure, check, control, disabled_button_takes_no_click,
                         enabled_button_runs_its_handler, form, typing_reaches_the_model)
from wine import Wine
from xsession import FIRST_WINDOW_TIMEOUT, XSession, set_clipboard, wait_focused

windows_path = Wine.path
OPEN_TITLE = "Select the file"  # the layout's Title, which the system's dialog shows


def clicks_land_where_the_file_says(driver):
    state = driver.wait_state(lambda s: s["forms"] and form(s)["visible"], "the sample form",
                              FIRST_WINDOW_TIMEOUT * Wine.pace)
    driver.window_id(CAPTION)
    wait_focused(driver.env, CAPTION)
    return enabled_button_runs_its_handler(driver, state)


def open_dialog_gives_the_chosen_path(driver, state, artifacts, psr_file):
    driver.click(control(state, "Button3"))
    driver.wait_state(lambda s: s["openDialog"], "the open dialog")
    driver.window_id(OPEN_TITLE)
    wait_focused(driver.env, OPEN_TITLE)
    # The name field has the focus; the path goes in pasted, as the roads give it. The screenshot shows the
    # field as Return finds it.
    set_clipboard(driver.env, windows_path(psr_file))
    driver.run("xdotool", "key", "ctrl+a", "ctrl+v")
    driver.screenshot(os.path.join(artifacts, "win32-open.png"))
    before = control(state, "Edit1")["text"]
    driver.run("xdotool", "key", "Return")
    state = driver.wait_chosen(before)
    chosen = control(state, "Edit1")["text"]
    check(chosen.lower() == windows_path(psr_file).lower(), f"chosen file {chosen!r}")
    return state


def menu_item_shows_a_message_box(driver, state, artifacts, program):
    driver.click(form(state)["menu"][0])
    driver.run("xdotool", "key", "Down", "Return")
    box = driver.wait_state(lambda s: s["messageBox"], "the message box")["messageBox"]
    title = os.path.splitext(os.path.basename(program))[0]
    check(box["title"] == title, f"message box title {box['title']!r}")
    check(box["text"].startswith(HOWTO_START), f"message box text {box['text']!r}")
    driver.window_id(title)
    wait_focused(driver.env, title)
    driver.screenshot(os.path.join(artifacts, "win32-message.png"))
    driver.run("xdotool", "key", "Return")
    driver.wait_state(lambda s: s["messageBox"] is None, "the message box to close")


def close_box_ends_the_program(driver, app):
    wait_focused(driver.env, CAPTION)
    driver.run("xdotool", "key", "alt+F4")
    status = app.wait(timeout=driver.timeout)
    check(status == 0, f"the program ended with {status}")


def main(argv):
    if len(argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    wine_run, program, artifacts = os.path.abspath(argv[1]), os.path.abspath(argv[2]), argv[3]
    os.makedirs(artifacts, exist_ok=True)
    with XSession() as session, tempfile.TemporaryDirectory() as scratch:
        state_path = os.path.join(scratch, "state.json")
        psr_file = os.path.join(scratch, "headset.psr")
        with open(psr_file, "w", encoding="utf-8") as f:
            f.write("&0108 = 6154\n")
        env = dict(session.env, VCL_STATE_FILE=windows_path(state_path))
        wine = Wine(wine_run)
        app = subprocess.Popen([*wine.launcher, program], env=env, cwd=scratch)
        try:
            driver = Driver(session, state_path, pace=Wine.pace)
            state = clicks_land_where_the_file_says(driver)
            state = disabled_button_takes_no_click(driver, state)
            state = typing_reaches_the_model(driver, state)
            driver.screenshot(os.path.join(artifacts, "win32-sample.png"))
            state = open_dialog_gives_the_chosen_path(driver, state, artifacts, psr_file)
            menu_item_shows_a_message_box(driver, state, artifacts, program)
            close_box_ends_the_program(driver, app)
        except (Failure, TimeoutError, subprocess.SubprocessError) as error:
            print(f"FAILED: {error}", file=sys.stderr)
            return 1
        finally:
            if app.poll() is None:
                app.kill()
                app.wait()
            wine.stop(env)
    print("sample form driven end to end on Win32: OK")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
