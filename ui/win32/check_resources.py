#!/usr/bin/env python3
"""Checks the resources of a built Windows program: the icon group MAINICON
in 16, 32, 48 and 64 pixels of 32 bits, and the manifest (resource 1 of type
24) asking for common controls 6.0.0.0 of the program's own architecture and
asInvoker. Reads the PE file itself; needs nothing installed.

usage: check_resources.py PROGRAM.exe
"""
import struct
import sys

RT_ICON, RT_GROUP_ICON, RT_MANIFEST = 3, 14, 24
MACHINES = {0x14C: "x86", 0x8664: "amd64"}
ICON_SIZES = {16, 32, 48, 64}


class Pe:
    def __init__(self, data):
        self.data = data
        header = struct.unpack_from("<I", data, 0x3C)[0]
        if data[header:header + 4] != b"PE\0\0":
            raise ValueError("not a PE file")
        self.machine, sections, _, _, _, optional_size, _ = struct.unpack_from("<HHIIIHH", data, header + 4)
        optional = header + 24
        magic = struct.unpack_from("<H", data, optional)[0]
        directories = optional + (96 if magic == 0x10B else 112)
        self.resource_rva = struct.unpack_from("<I", data, directories + 2 * 8)[0]
        self.sections = []
        table = optional + optional_size
        for i in range(sections):
            size, rva, raw_size, raw = struct.unpack_from("<IIII", data, table + 40 * i + 8)
            self.sections.append((rva, max(size, raw_size), raw))

    def at(self, rva):
        for start, size, raw in self.sections:
            if start <= rva < start + size:
                return raw + rva - start
        raise ValueError(f"RVA {rva:#x} is in no section")

    def entries(self, offset):
        """The (name or id, offset, is_directory) entries of a resource directory."""
        base = self.at(self.resource_rva)
        named, ids = struct.unpack_from("<HH", self.data, base + offset + 12)
        for i in range(named + ids):
            name, target = struct.unpack_from("<II", self.data, base + offset + 16 + 8 * i)
            if name & 0x80000000:
                at = base + (name & 0x7FFFFFFF)
                length = struct.unpack_from("<H", self.data, at)[0]
                name = self.data[at + 2:at + 2 + 2 * length].decode("utf-16-le")
            yield name, target & 0x7FFFFFFF, bool(target & 0x80000000)

    def resources(self):
        """{(type, name): bytes}, the first language of each."""
        found = {}
        if self.resource_rva == 0:
            return found
        base = self.at(self.resource_rva)
        for kind, kind_at, _ in self.entries(0):
            for name, name_at, _ in self.entries(kind_at):
                _, leaf, _ = next(self.entries(name_at))
                rva, size = struct.unpack_from("<II", self.data, base + leaf)
                found[(kind, name)] = self.data[self.at(rva):self.at(rva) + size]
        return found


def check(program):
    with open(program, "rb") as f:
        pe = Pe(f.read())
    resources = pe.resources()
    problems = []
    group = resources.get((RT_GROUP_ICON, "MAINICON"))
    if group is None:
        problems.append("no icon group MAINICON")
    else:
        count = struct.unpack_from("<H", group, 4)[0]
        sizes = set()
        for i in range(count):
            width, height, _, _, _, bits, _, icon_id = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i)
            sizes.add(width or 256)
            if width != height or bits != 32 or (RT_ICON, icon_id) not in resources:
                problems.append(f"MAINICON entry {i}: {width}x{height}, {bits} bits, icon {icon_id}")
        if sizes != ICON_SIZES:
            problems.append(f"MAINICON sizes {sorted(sizes)}, not {sorted(ICON_SIZES)}")
    manifest = resources.get((RT_MANIFEST, 1), b"").decode("utf-8", "replace")
    arch = MACHINES.get(pe.machine, "?")
    for wanted in ['name="Microsoft.Windows.Common-Controls"', 'version="6.0.0.0"',
                   'publicKeyToken="6595b64144ccf1df"', f'processorArchitecture="{arch}"',
                   'level="asInvoker"', 'uiAccess="false"']:
        if wanted not in manifest:
            problems.append(f"the manifest lacks {wanted}")
    return problems


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    problems = check(argv[1])
    for problem in problems:
        print(f"{argv[1]}: {problem}", file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
