#!/usr/bin/env python3
"""Checks the manual pages against what they describe.
  check_manuals.py sim TESTENGINE_SIM MANUAL
      every command of `testengine-sim --help`, with its arguments as --help
      gives them, is an item of COMMANDS, and no other; every option and
      environment variable --help names is in the manual, and no option
      --help lacks.
  check_manuals.py window LAYOUT MANUAL
      every button and menu item of the main window's layout is an item of
      COMMANDS, and the settings the program reads are under ENVIRONMENT.
  check_manuals.py format TESTENGINE_SIM MANUAL
      the example of EXAMPLES is a file that `testengine-sim check` passes."""
import os
import re
import subprocess
import sys
import tempfile

# The settings the window reads from the environment.
WINDOW_ENVIRONMENT = ["TESTENGINE_HOME", "XDG_STATE_HOME", "ANSI_CODEPAGE", "VCL_STATE_FILE",
                      "LC_ALL", "LC_NUMERIC", "LANG"]
ESCAPES = {r"\-": "-", r"\(lq": '"', r"\(rq": '"', r"\(en": "-", r"\e": "\\", r"\ ": " "}
FONT_MACROS = {"B", "I", "R", "BI", "BR", "IB", "IR", "RB", "RI"}


def plain(text):
    """Roff text without font changes and with the escapes it uses spelled out."""
    text = re.sub(r"\\f[BIRP]", "", text)
    for escape, character in ESCAPES.items():
        text = text.replace(escape, character)
    return text


def macro_text(line):
    """What a line of the page shows: a font macro's arguments joined as roff
    joins them, or the line itself."""
    match = re.match(r"\.(\w+)\s*(.*)", line)
    if not match:
        return plain(line)
    name, rest = match.groups()
    if name not in FONT_MACROS:
        return ""
    words = [quoted if quoted else bare for quoted, bare in re.findall(r'"([^"]*)"|(\S+)', rest)]
    separator = " " if len(name) == 1 else ""
    return plain(separator.join(words))


def sections(manual):
    """Each .SH section's lines, by the section's name."""
    found, name = {}, None
    for line in manual.splitlines():
        if line.startswith(".SH "):
            name = line[4:].strip().strip('"')
            found[name] = []
        elif name is not None:
            found[name].append(line)
    return found


def items(lines):
    """The tags of a section's .TP items."""
    return [macro_text(lines[i + 1]) for i, line in enumerate(lines[:-1]) if line.strip() == ".TP"]


def shown_text(lines):
    return " ".join(macro_text(line) for line in lines)


def help_commands(usage):
    """COMMAND ARGS of each command line of the usage: indented by two, the
    synopsis up to a run of spaces."""
    commands = {}
    for line in usage.splitlines():
        match = re.match(r"  (\S.*?)(\s{2,}|$)", line)
        if match:
            synopsis = match.group(1)
            commands[synopsis.split()[0]] = synopsis
    return commands


def options_in(text):
    """The options a text names: --word or -letter, not inside a word."""
    return set(re.findall(r"(?<![\w-])(--?[a-z][a-z-]*)", text))


def check_sim(sim, manual_path):
    usage = subprocess.run([sim, "--help"], check=True, capture_output=True, text=True).stdout
    manual = open(manual_path, encoding="utf-8").read()
    parts = sections(manual)
    failures = []
    expected = help_commands(usage)
    documented = {tag.split()[0]: tag for tag in items(parts.get("COMMANDS", []))}
    if sorted(expected) != sorted(documented):
        failures.append(f"commands: --help has {sorted(expected)}, the manual {sorted(documented)}")
    for command, synopsis in expected.items():
        if command in documented and documented[command] != synopsis:
            failures.append(f"{command}: --help gives '{synopsis}', the manual '{documented[command]}'")
    help_options = options_in(usage)
    manual_options = options_in(plain(manual))
    for option in sorted(help_options - manual_options):
        failures.append(f"option {option} of --help is not in the manual")
    for option in sorted(manual_options - help_options):
        failures.append(f"option {option} of the manual is not in --help")
    environment = shown_text(parts.get("ENVIRONMENT", []))
    for variable in sorted(set(re.findall(r"\$([A-Z_]+)", usage))):
        if variable not in environment:
            failures.append(f"{variable}, which --help names, is not under ENVIRONMENT")
    return failures


def layout_captions(layout, classes):
    """The captions of the layout's objects of those classes."""
    captions, current = [], None
    for line in layout.splitlines():
        declared = re.match(r"\s*object \w+: (\w+)", line)
        if declared:
            current = declared.group(1)
        caption = re.match(r"\s*Caption = '([^']*)'", line)
        if caption and current in classes:
            captions.append(caption.group(1))
    return captions


def check_window(layout_path, manual_path):
    layout = open(layout_path, encoding="utf-8").read()
    manual = open(manual_path, encoding="utf-8").read()
    parts = sections(manual)
    failures = []
    documented = items(parts.get("COMMANDS", []))
    controls = layout_captions(layout, ("TButton", "TMenuItem"))
    if not controls:
        failures.append(f"no button or menu item found in {layout_path}")
    for caption in controls:
        if caption not in documented:
            failures.append(f"the window's '{caption}' is not an item of COMMANDS")
    environment = shown_text(parts.get("ENVIRONMENT", []))
    for variable in WINDOW_ENVIRONMENT:
        if variable not in environment:
            failures.append(f"{variable} is not under ENVIRONMENT")
    if "FILES" not in parts:
        failures.append("the manual has no FILES section")
    return failures


def example_lines(lines):
    """The lines of a section's first .nf ... .fi block, as the page shows them."""
    if ".nf" not in lines or ".fi" not in lines:
        return []
    return [plain(line) for line in lines[lines.index(".nf") + 1:lines.index(".fi")]]


def check_format(sim, manual_path):
    manual = open(manual_path, encoding="utf-8").read()
    example = example_lines(sections(manual).get("EXAMPLES", []))
    if not example:
        return ["EXAMPLES shows no file"]
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "example.psr")
        with open(path, "w", encoding="utf-8") as f:
            f.write("\n".join(example) + "\n")
        checked = subprocess.run([sim, "check", path], capture_output=True, text=True)
    if checked.returncode != 0:
        return [f"the example of EXAMPLES fails testengine-sim check: {(checked.stdout + checked.stderr).strip()}"]
    return []


CHECKS = {"sim": check_sim, "window": check_window, "format": check_format}


def main():
    kind, subject, manual = sys.argv[1:4]
    failures = CHECKS[kind](subject, manual)
    for failure in failures:
        print(f"{manual}: {failure}", file=sys.stderr)
    if failures:
        sys.exit(1)
    print(f"{manual}: matches {subject}")


if __name__ == "__main__":
    main()
