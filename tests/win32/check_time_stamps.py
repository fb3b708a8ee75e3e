#!/usr/bin/env python3
"""Fails unless each PE file carries no build time: the file header's time
stamp, and those of its export and resource directories, are all 0, so that a
rebuild gives the same bytes.
  check_time_stamps.py PE_FILE..."""
import struct
import sys

from pe import EXPORT_DIRECTORY, RESOURCE_DIRECTORY, Pe


def time_stamps(pe):
    """(where, time stamp) of the file header and of each directory present."""
    found = [("file header", pe.time_stamp)]
    for name, index in (("export directory", EXPORT_DIRECTORY), ("resource directory", RESOURCE_DIRECTORY)):
        rva, size = pe.directory(index)
        if size:
            found.append((name, struct.unpack_from("<I", pe.data, pe.at(rva) + 4)[0]))
    return found


def main():
    failed = False
    for path in sys.argv[1:]:
        stamps = time_stamps(Pe.read(path))
        for where, stamp in stamps:
            if stamp:
                print(f"{path}: the {where} carries the time stamp {stamp}", file=sys.stderr)
                failed = True
        print(f"{path}: {', '.join(f'{where} {stamp}' for where, stamp in stamps)}")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
