#!/usr/bin/env python3
"""Fails unless each PE file carries no build time: the file header's time
stamp, and those of its export and resource directories, are all 0, so that a
rebuild gives the same bytes.
  check_time_stamps.py PE_FILE..."""
import struct
import sys

EXPORT_DIRECTORY, RESOURCE_DIRECTORY = 0, 2


def file_offset(sections, rva):
    for virtual_address, virtual_size, raw_offset in sections:
        if virtual_address <= rva < virtual_address + virtual_size:
            return raw_offset + rva - virtual_address
    raise ValueError(f"RVA {rva:#x} lies in no section")


def time_stamps(data):
    """(where, time stamp) of the file header and of each directory present."""
    header = struct.unpack_from("<I", data, 0x3C)[0]
    if data[header:header + 4] != b"PE\0\0":
        raise ValueError("no PE signature")
    coff = header + 4
    section_count, stamp = struct.unpack_from("<HI", data, coff + 2)
    optional_size = struct.unpack_from("<H", data, coff + 16)[0]
    optional = coff + 20
    magic = struct.unpack_from("<H", data, optional)[0]
    directories = optional + (96 if magic == 0x10B else 112)
    table = optional + optional_size
    sections = []
    for i in range(section_count):
        virtual_size, virtual_address, _, raw_offset = struct.unpack_from("<IIII", data, table + 40 * i + 8)
        sections.append((virtual_address, virtual_size, raw_offset))
    found = [("file header", stamp)]
    for name, index in (("export directory", EXPORT_DIRECTORY), ("resource directory", RESOURCE_DIRECTORY)):
        rva, size = struct.unpack_from("<II", data, directories + 8 * index)
        if size:
            found.append((name, struct.unpack_from("<I", data, file_offset(sections, rva) + 4)[0]))
    return found


def main():
    failed = False
    for path in sys.argv[1:]:
        with open(path, "rb") as pe_file:
            stamps = time_stamps(pe_file.read())
        for where, stamp in stamps:
            if stamp:
                print(f"{path}: the {where} carries the time stamp {stamp}", file=sys.stderr)
                failed = True
        print(f"{path}: {', '.join(f'{where} {stamp}' for where, stamp in stamps)}")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
