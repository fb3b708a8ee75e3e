#!/usr/bin/env python3
"""Checks how a built program binds the device library, from objdump -p.

  check_binding.py OBJDUMP imports PROGRAM.exe   the program imports exactly
      ordinals 77, 137, 147 and 148 of TESTENGINE.DLL, and no name from it;
      and no library of LOADED_AT_FIRST_USE, which it loads when first needed
  check_binding.py OBJDUMP exports TESTENGINE.DLL   the library exports
      exactly those ordinals, with no names
"""
import re
import subprocess
import sys

LIBRARY = "TESTENGINE.DLL"
ORDINALS = {77, 137, 147, 148}
# The Open dialog's library and those it pulls in cost every start; the
# program loads it when the dialog is first shown.
LOADED_AT_FIRST_USE = {"COMDLG32.DLL"}


def private_headers(objdump, path):
    return subprocess.run([objdump, "-p", path], check=True, capture_output=True, text=True).stdout


def imported_libraries(dump):
    return {name.strip().upper() for name in re.findall(r"^\s*DLL Name: (.+)$", dump, re.M)}


def imports_of(dump, library):
    """(ordinals, names) imported from one DLL."""
    blocks = re.split(r"\n\s*DLL Name: ", dump)
    ordinals, names, found = set(), [], False
    for block in blocks[1:]:
        lines = block.splitlines()
        if lines[0].strip().upper() != library:
            continue
        found = True
        for line in lines[2:]:
            fields = line.split()
            if not fields:
                break
            # An import by ordinal has the top bit of its thunk set (32 or
            # 64 bits wide) and the ordinal in the low 16 bits.
            thunk = fields[0]
            if int(thunk, 16) >> (len(thunk) * 4 - 1):
                ordinals.add(int(thunk, 16) & 0xFFFF)
            else:
                names.append(" ".join(fields[2:]) or line.strip())
    if not found:
        sys.exit(f"{library} is not imported at all")
    return ordinals, names


def exports_of(dump):
    """(ordinals, names) of a DLL's export table."""
    base_match = re.search(r"Export Address Table -- Ordinal Base (\d+)\n(.*?)\n\n", dump, re.S)
    if not base_match:
        sys.exit("no export table")
    base = int(base_match.group(1))
    ordinals = {base + int(m) for m in re.findall(r"\[\s*(\d+)\] \+base\[", base_match.group(2))}
    # Each named export is a "[ n] name" line under this heading.
    names = []
    heading = dump.find("[Ordinal/Name Pointer] Table\n")
    if heading >= 0:
        for line in dump[heading:].splitlines()[1:]:
            if not line.strip().startswith("["):
                break
            names.append(line.strip())
    return ordinals, names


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
    objdump, mode, path = sys.argv[1:4]
    dump = private_headers(objdump, path)
    if mode == "imports":
        check(f"{path} imports from {LIBRARY}", *imports_of(dump, LIBRARY))
        linked = sorted(imported_libraries(dump) & LOADED_AT_FIRST_USE)
        if linked:
            sys.exit(f"{path} imports {', '.join(linked)}, which it should load at first use")
        print(f"{path} imports none of {sorted(LOADED_AT_FIRST_USE)}")
    elif mode == "exports":
        check(f"{path} exports", *exports_of(dump))
    else:
        sys.exit(f"unknown mode {mode}")


if __name__ == "__main__":
    main()
