#!/usr/bin/env python3
"""End-to-end roads: the real tarvelle, the real simulated library, a device
folder of the road's own, and only real X input.

    roads.py --tarvelle BIN --sim BIN --examples DIR --artifacts DIR [--wine WINE_RUN] [--dpi DPI] ROAD...

With --wine, both programs are Windows programs, started through WINE_RUN.
With --dpi, every window must say it is drawn at that display scale, and be
on the screen as large as it says.
"""
import argparse
import pathlib
import subprocess
import sys
import tempfile

import glyphs
from tarvelle_driver import Native, Tarvelle
from wine import Wine
from xsession import XSession, wait_focused, wait_for

HOWTO = ("To enter DFU mode, plug in USB cable to the device, press PTT and answer key at the same time and hold "
         "for 2 seconds until red LED turns off.")
POST_MERGE = ("After merge is succeed, please unplug and plug the USB cable to the device to make the change take "
              "effect. ")
# With the full-width mark under every code page.
MERGE_SUCCEEDED = "Merge succeed\uff01"
MERGE_FAILED = "Merge failed\uff01"


class Road:
    """What every road has: the tools, a device folder, and an X session."""

    def __init__(self, options, session, home, name):
        self.options = options
        self.session = session
        self.home = home
        self.name = name
        self.apps = []
        self.platform = Wine(options.wine) if options.wine else Native

    def sim(self, *arguments, check=True):
        # The session's display: under Wine the first program starts the services every later one shares.
        env = dict(self.session.env, TESTENGINE_HOME=self.platform.path(self.home))
        return subprocess.run([*self.platform.launcher, self.options.sim, *arguments], env=env,
                              capture_output=True, text=True, check=check, timeout=60)

    def store(self):
        return (self.home / "usbbt0.psr").read_bytes()

    def start(self, tag="main", codepage=None, environment=None):
        app = Tarvelle(self.options.tarvelle, self.session, self.home, self.home.parent / f"state-{tag}.json",
                       codepage, self.platform, environment)
        self.apps.append(app)
        if self.options.dpi:
            self.check_scale(app, "Form1")
        return app

    def check_scale(self, app, form):
        """The form says it is at the road's scale, and its window's client area on the screen is as large as
        the automation file says: the places the road clicks at are the scaled ones."""
        shown = app.form(form)
        assert shown["dpi"] == self.options.dpi, f"{form} is at {shown['dpi']} dpi, not {self.options.dpi}"
        # The window on the screen holds the menu bar above the client area.
        x, y, width, height, *_ = app._window(shown["caption"])
        on_screen = (x, width, y + height)
        said = (shown["x"], shown["width"], shown["y"] + shown["height"])
        assert on_screen == said, f"{form}'s left, width and bottom are {on_screen} on the screen, {said} in the file"

    def open_file(self, app, name, folder=None, shown=None):
        app.click("Form1", "Button2")
        app.choose_file(pathlib.Path(folder or self.options.examples) / name)
        shown = shown or name
        app.wait(lambda s: app.text("Form1", "Edit1") == shown, f"{shown} chosen")

    def connect(self, app, expected=" Device connected"):
        app.click("Form1", "Button1")
        app.wait(lambda s: app.status() == expected, f"status {expected!r}")

    def check_status_mark_drawn(self, app):
        """The status line ends in the full-width exclamation mark as a font draws it, not in the box that stands
        for a character no installed font has: the pixels of its last glyph on the screen are a bar over a dot."""
        assert app.status().endswith("\uff01"), app.status()
        status = app.control("Form1", "StatusBar1")

        def last_glyph():
            rows = glyphs.screen_rows(self.session.env, status["x"], status["y"], status["width"], status["height"])
            return glyphs.last_glyph(rows)
        try:
            # The window may draw the text a moment after the automation file says it.
            wait_for(lambda: glyphs.is_exclamation_mark(last_glyph()), app.step_timeout, "the drawn mark")
        except TimeoutError:
            shown = last_glyph()
            what = "a missing-glyph box" if glyphs.is_box(shown) else "no exclamation mark"
            raise AssertionError(f"the status line {app.status()!r} ends in {what}:\n{glyphs.render(shown)}") from None

    def shot(self, app, step):
        artifacts = pathlib.Path(self.options.artifacts)
        artifacts.mkdir(parents=True, exist_ok=True)
        app.screenshot(artifacts / f"e2e-{self.name}-{step}.png")

    def window_shot(self, app, form, step):
        """The form's window alone, with its frame."""
        artifacts = pathlib.Path(self.options.artifacts)
        artifacts.mkdir(parents=True, exist_ok=True)
        app.window_screenshot(app.form(form)["caption"], artifacts / f"e2e-{self.name}-{step}-window.png")


def typical(road):
    road.sim("plug")
    app = road.start()
    road.window_shot(app, "Form1", "start")
    road.open_file(app, "headset.psr")
    road.connect(app)
    app.click("Form1", "Button3")
    app.wait(lambda s: app.status() == MERGE_SUCCEEDED, "the merge")
    road.check_status_mark_drawn(app)
    assert not app.control("Form1", "Button3")["enabled"]
    assert app.control("Form1", "Button1")["enabled"]
    road.window_shot(app, "Form1", "merged")
    app.pick("F1", "ReadInfo1")
    app.wait(lambda s: app.form("Form3")["visible"], "the Device Info dialog")
    if road.options.dpi:
        road.check_scale(app, "Form3")
    road.shot(app, "device-info")
    road.window_shot(app, "Form3", "device-info")
    shown = [app.text("Form3", name) for name in ("Edit1", "Edit2", "Edit3", "Edit4", "Edit5")]
    assert shown == ["Tarvelle Demo", "1234", "56", "789ABC", "9"], shown
    assert not app.control("Form3", "CheckBox1")["checked"]
    store = road.sim("show").stdout
    assert "Tarvelle Demo" in store, store
    assert "&2263 = 0000 0000 0000 0000 0000 0000 00cc" in store, store
    app.close_box()
    assert app.wait_exit() == 0


def keyboard(road):
    """The typical road with the keyboard alone, as a Windows user walks it: no pointer event is sent. Space
    and Return press the focused button; Help opens by its access key and by F10."""
    road.sim("plug")
    app = road.start()
    app.keys("space")  # OPEN, the first tab stop that is enabled
    app.choose_file(pathlib.Path(road.options.examples) / "headset.psr")
    app.wait(lambda s: app.text("Form1", "Edit1") == "headset.psr", "headset.psr chosen")
    app.keys("shift+Tab", "Return")  # OPEN had the focus again; back to Connect, which Return presses
    app.wait(lambda s: app.status() == " Device connected", "the connection")
    # Connect disabled itself and handed the focus on to OPEN; past the edit box to Merge start.
    app.keys("Tab", "Tab", "space")
    app.wait(lambda s: app.status() == MERGE_SUCCEEDED, "the merge")
    assert not app.control("Form1", "Button3")["enabled"]
    assert app.control("Form1", "Button1")["enabled"]
    app.keys("alt+h", "r")  # the menus' access keys: Alt+H opens Help, whose Read Info is R
    app.wait(lambda s: app.form("Form3")["visible"], "the Device Info dialog")
    road.shot(app, "device-info")
    shown = [app.text("Form3", name) for name in ("Edit1", "Edit2", "Edit3", "Edit4", "Edit5")]
    assert shown == ["Tarvelle Demo", "1234", "56", "789ABC", "9"], shown
    assert not app.control("Form3", "CheckBox1")["checked"]
    app.keys("Tab", "Tab", "Return", window=app.form("Form3")["caption"])  # from the name box past NAP to OK
    app.wait(lambda s: not app.form("Form3")["visible"], "the dialog to hide")
    app.keys("F10", "Down", "Down", "Down", "Down", "Return")  # Help, Exit
    assert app.wait_exit() == 0
    store = road.sim("show").stdout
    assert "Tarvelle Demo" in store, store
    assert "&2263 = 0000 0000 0000 0000 0000 0000 00cc" in store, store


def keyboard_close(road):
    """Alt+F4 hides the dialog and closes the main window, which releases the connection."""
    road.sim("plug")
    app = road.start()
    app.keys("alt")  # Alt pressed and released alone selects the menu bar
    app.keys("Down", "Down", "Return")
    app.wait(lambda s: app.form("Form3")["visible"], "the Device Info dialog")
    app.keys("alt+F4", window=app.form("Form3")["caption"])
    app.wait(lambda s: not app.form("Form3")["visible"], "the dialog to hide")
    assert app.form("Form1")["visible"]
    app.keys("space")
    app.choose_file(pathlib.Path(road.options.examples) / "headset.psr")
    app.keys("shift+Tab", "space")
    app.wait(lambda s: app.status() == " Device connected", "the connection")
    assert road.sim("get", "0108", check=False).returncode != 0, "the device is held while connected"
    app.keys("alt+F4")
    assert app.wait_exit() == 0
    assert road.sim("get", "0108").returncode == 0, "the device opens again at once"


def no_device(road):
    app = road.start()
    road.open_file(app, "headset.psr")
    road.connect(app, "No Connection error: ")
    assert app.control("Form1", "Button1")["enabled"]
    assert not app.control("Form1", "Button3")["enabled"]


def second_instance(road):
    road.sim("plug")
    before = road.store()
    first = road.start("first")
    road.open_file(first, "headset.psr")
    road.connect(first)
    second = road.start("second")
    road.open_file(second, "headset.psr")
    road.connect(second, "No Connection error: ")
    assert not second.control("Form1", "Button3")["enabled"]
    second.click("Form1", "Button3")  # disabled: nothing may happen
    assert road.store() == before
    assert first.status() == " Device connected"


def broken_file(road):
    road.sim("plug")
    before = road.store()
    app = road.start()
    road.open_file(app, "broken.psr")
    road.connect(app)
    app.click("Form1", "Button3")
    app.wait(lambda s: app.status() == MERGE_FAILED, "the merge to fail")
    road.check_status_mark_drawn(app)
    assert app.control("Form1", "Button3")["enabled"]
    assert road.store() == before


def missing_file(road):
    """A typed name that no file has is taken; Merge start then finds no file, merges nothing and lets the
    device go."""
    road.sim("plug")
    before = road.store()
    app = road.start()
    road.open_file(app, "nowhere.psr")
    assert app.control("Form1", "Button1")["enabled"]
    road.connect(app)
    app.click("Form1", "Button3")
    app.wait(lambda s: app.control("Form1", "Button1")["enabled"], "Connect to be offered again")
    assert app.status() == " Device connected"
    assert road.store() == before
    assert road.sim("get", "0108", check=False).returncode == 0, "the device is let go"


def short_mic_key(road):
    road.sim("plug")
    road.sim("set", "2263", *(["0"] * 6 + ["80c9"] + ["0"] * 23))  # 30 words
    app = road.start()
    app.pick("F1", "ReadInfo1")
    app.wait(lambda s: app.form("Form3")["visible"], "the Device Info dialog")
    assert app.text("Form3", "Edit1") == "Tarvelle BT"
    assert app.text("Form3", "Edit5") == ""
    assert not app.control("Form3", "CheckBox1")["checked"]
    assert app.message() is None


def help_texts(road):
    app = road.start()
    for item, text in (("Howto1", HOWTO), ("Postmergereset1", POST_MERGE)):
        app.pick("F1", item)
        app.wait(lambda s: s["messageBox"] is not None and s["messageBox"]["text"] == text, f"the {item} text")
        road.shot(app, item)
        app.press_ok()
        assert app.form("Form1")["visible"]


def close_while_connected(road):
    road.sim("plug")
    app = road.start()
    road.open_file(app, "headset.psr")
    road.connect(app)
    assert road.sim("get", "0108", check=False).returncode != 0, "the device is held while connected"
    app.close_box()
    assert app.wait_exit() == 0
    assert road.sim("get", "0108").returncode == 0, "the device opens again at once"


def copy_of_headset(road, name):
    """examples/headset.psr under another name, in a folder beside the device folder."""
    path = road.home.parent / name
    path.write_bytes((pathlib.Path(road.options.examples) / "headset.psr").read_bytes())
    return path


def merge_under_name(road, app, name):
    """The typical merge of a copy of headset.psr under this name."""
    road.open_file(app, name, copy_of_headset(road, name).parent)
    road.connect(app)
    app.click("Form1", "Button3")
    app.wait(lambda s: app.status() == MERGE_SUCCEEDED, f"the merge of {name}")
    road.check_status_mark_drawn(app)
    assert "Tarvelle Demo" in road.sim("show").stdout


def codepage_950(road):
    """Under code page 950 a path with a character the code page lacks reaches the library with '?' in its place,
    which no file can be named, so the merge fails. A name whose characters end in the bytes 0x5C and 0x7C (a
    backslash and a bar, alone) merges, and the merge texts read as under any other code page."""
    road.sim("plug")
    before = road.store()
    app = road.start(codepage=950)
    lacking = "\u8033\u6a5f\U0001F3A7.psr"
    road.open_file(app, lacking, copy_of_headset(road, lacking).parent, shown="\u8033\u6a5f?.psr")
    road.connect(app)
    app.click("Form1", "Button3")
    app.wait(lambda s: app.status() == MERGE_FAILED, "the merge to fail")
    assert road.store() == before
    merge_under_name(road, app, "\u529f\u56db.psr")  # A5 5C, A5 7C
    road.shot(app, "merged")


def codepage_932(road):
    """Under code page 932, as under 950: a name whose characters end in the bytes 0x5C and 0x7C merges."""
    road.sim("plug")
    app = road.start(codepage=932)
    merge_under_name(road, app, "\u8868\u30dd.psr")  # 95 5C, 83 7C
    road.shot(app, "merged")


# A file that names the device "Typed", so that a merge shows which file was read.
TYPED_PSR = "&0108 = 7954 6570 0064 0000   // \"Typed\", low byte first\n"


def type_into_chooser(app, path, delay_ms, select_all):
    """Answers the open dialog as a person does: the path typed key by key into its name field, then Return."""
    app.wait(lambda s: s["openDialog"], "the open dialog")
    wait_focused(app.session.env, "Open", app.step_timeout)
    if select_all:
        app.xdotool("key", "ctrl+a")
    subprocess.run(["xdotool", "type", "--delay", str(delay_ms), str(path)], env=app.session.env, check=True,
                   timeout=10 + len(str(path)) * delay_ms / 1000)
    app.xdotool("key", "Return")
    app.wait(lambda s: not s["openDialog"], "the open dialog to close")


def typed_path(road):
    """An absolute path typed key by key into the chooser, fast or slow, after Ctrl+A or not, is the file opened:
    its merge gives the device the name the file holds."""
    road.sim("plug")
    app = road.start()
    for folder, delay_ms, select_all in (("typed/fast", 40, False), ("typed/slow", 150, True)):
        path = road.home.parent / folder / "demo.psr"
        path.parent.mkdir(parents=True)
        path.write_text(TYPED_PSR)
        road.sim("set", "0108", "0")  # no name, until the merge
        app.click("Form1", "Button2")
        type_into_chooser(app, path, delay_ms, select_all)
        app.wait(lambda s: app.text("Form1", "Edit1") == "demo.psr", f"{path} chosen")
        road.connect(app)
        app.click("Form1", "Button3")
        app.wait(lambda s: app.status() == MERGE_SUCCEEDED, f"the merge of {path}")
        shown = road.sim("show").stdout
        assert "Typed" in shown, f"{path} merged, and the device shows:\n{shown}"


# What FLTK writes in every program of its own accord: the first time a widget takes the focus, it reads its
# option settings, and writes the file they are kept in when there was none.
FLTK_OPTIONS = ".fltk/fltk.org/fltk.prefs"


def files_written(road):
    """Every step of the program, walked with a home and XDG folders of its own, leaves there only FLTK's own
    option settings: the program keeps no settings and writes no other files."""
    road.sim("plug")
    home = road.home.parent / "home"
    home.mkdir()
    xdg = {"XDG_CONFIG_HOME": ".config", "XDG_CACHE_HOME": ".cache", "XDG_DATA_HOME": ".local/share",
           "XDG_STATE_HOME": ".local/state"}
    app = road.start(environment={"HOME": str(home), **{name: str(home / path) for name, path in xdg.items()}})
    app.pick("F1", "Howto1")
    app.press_ok()
    road.open_file(app, "headset.psr")
    road.connect(app)
    app.click("Form1", "Button3")
    app.wait(lambda s: app.status() == MERGE_SUCCEEDED, "the merge")
    app.pick("F1", "ReadInfo1")
    app.wait(lambda s: app.form("Form3")["visible"], "the Device Info dialog")
    app.close_box()
    assert app.wait_exit() == 0
    left = sorted(str(path.relative_to(home)) for path in home.rglob("*") if not path.is_dir())
    assert left == [FLTK_OPTIONS], f"the program left in its home: {left}"


ROADS = {road.__name__: road for road in (typical, keyboard, keyboard_close, no_device, second_instance, broken_file, missing_file,
                                           short_mic_key, help_texts, close_while_connected, codepage_950,
                                           codepage_932)}
# The Linux build's own chooser, typed into, and what the program leaves in a home of its own.
ROADS.update({road.__name__: road for road in (typed_path, files_written)})


def main():
    parser = argparse.ArgumentParser()
    for option in ("--tarvelle", "--sim", "--examples", "--artifacts"):
        parser.add_argument(option, required=True)
    parser.add_argument("--wine")
    parser.add_argument("--dpi", type=int)
    parser.add_argument("roads", nargs="+", choices=sorted(ROADS))
    options = parser.parse_args()
    with XSession() as session:
        for name in options.roads:
            with tempfile.TemporaryDirectory(prefix=f"tarvelle-{name}-") as scratch:
                home = pathlib.Path(scratch) / "devices"
                home.mkdir()
                road = Road(options, session, home, name)
                try:
                    ROADS[name](road)
                except BaseException:
                    # What the screen showed when the road went wrong.
                    session_shot = pathlib.Path(options.artifacts) / f"e2e-{name}-failed.png"
                    session_shot.parent.mkdir(parents=True, exist_ok=True)
                    subprocess.run(["import", "-window", "root", str(session_shot)], env=session.env,
                                   timeout=20, check=False)
                    print(f"{name}: failed; the screen is in {session_shot}", file=sys.stderr)
                    raise
                finally:
                    for app in road.apps:
                        app.stop()
                    if options.wine:
                        road.platform.stop()
            print(f"{name}: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
