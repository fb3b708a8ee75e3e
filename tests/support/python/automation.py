"""The automation file (VCL_STATE_FILE): what every window of a program on the window layer shows, rewritten after
every event. The program replaces the file whole, so a reader finds it whole or not at all."""
import json


class AutomationFile:
    """One program's automation file. It keeps the last state read, for a report after the file has gone."""

    def __init__(self, path):
        self.path = path
        self.last = None

    def read(self):
        """What the windows show now, or None while there is no file."""
        try:
            with open(self.path, encoding="utf-8") as file:
                self.last = json.load(file)
        except FileNotFoundError:
            return None
        return self.last


def form(state, name):
    return next(shown for shown in state["forms"] if shown["name"] == name)


def control(shown_form, name):
    return next(shown for shown in shown_form["controls"] if shown["name"] == name)


def menu(shown_form, name):
    return next(shown for shown in shown_form["menu"] if shown["name"] == name)
