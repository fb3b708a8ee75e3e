#!/usr/bin/env python3
"""Checks how a built program binds the device library, read from the PE file.

  check_binding.py imports PROGRAM.exe   the program imports exactly
      ordinals 77, 137, 147 and 148 of TESTENGINE.DLL, and no name from it;
      and no library of LOADED_AT_FIRST_USE, which it loads when first needed
  check_binding.py exports TESTENGINE.DLL   the library exports
      exactly those ordinals, with no names
"""
import sys

from pe import Pe

LIBRARY = "TESTENGINE.DLL"
ORDINALS = {77, 137, 147, 148}
# The Open dialog's library and those it pulls in cost every start; the
# program loads it when the dialog is first shown.
LOADED_AT_FIRST_USE = {"COMDLG32.DLL"}


def imports_of(pe, library):
    """(ordinals, names) imported from one DLL, whatever the case of its name in the file."""
    found = {name.upper(): imported for name, imported in pe.imports().items()}
    if library not in found:
        sys.exit(f"{library} is not imported at all")
    return found[library]


def check(what, ordinals, names):
    problems = []
    if ordinals != ORDINALS:
        problems.append(f"{what} ordinals {sorted(ordinals)}, expected {sorted(ORDINALS)}")
    if names:
        problems.append(f"{what} names {names}, expected none")
    if problems:
        sys.exit("\n".join(problems))
    print(f"{what}: ordinals {sorted(ordinals)}, no names")


def main():
    mode, path = sys.argv[1:3]
    pe = Pe.read(path)
    if mode == "imports":
        check(f"{path} imports from {LIBRARY}", *imports_of(pe, LIBRARY))
        linked = sorted({name.upper() for name in pe.imports()} & LOADED_AT_FIRST_USE)
        if linked:
            sys.exit(f"{path} imports {', '.join(linked)}, which it should load at first use")
        print(f"{path} imports none of {sorted(LOADED_AT_FIRST_USE)}")
    elif mode == "exports":
        check(f"{path} exports", *pe.exports())
    else:
        sys.exit(f"unknown mode {mode}")


if __name__ == "__main__":
    main()
