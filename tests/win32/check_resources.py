#!/usr/bin/env python3
"""Checks the resources of a built Windows program or library. Every one has
a version resource whose strings, in the language it announces, name the
product "Tarvelle", the file as released (NAME, else the file's own name)
and, as InternalName, that name without its extension; describe the file;
state the copyright line of packaging/debian/copyright; and whose file and
product versions, as numbers and as text, are all VERSION (when given) or
all the same; its file type is a library's or a program's, as the file is.
A program with windows (the GUI subsystem) also has the icon group MAINICON
in 16, 32, 48 and 64 pixels of 32 bits, and the manifest (resource 1 of type
24) asking for common controls 6.0.0.0 of the program's own architecture,
asInvoker, per-monitor DPI awareness (dpiAwareness PerMonitorV2, dpiAware
true/pm for the Windows versions before it) and naming Windows 7, 8, 8.1 and
10 as supported. Reads the PE file itself (tests/support/python/pe.py); needs
nothing installed.

usage: check_resources.py [--name NAME] FILE.exe|FILE.dll [VERSION]
"""
import argparse
import os
import struct
import sys
from xml.etree import ElementTree

from pe import Pe

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
IMAGE_SUBSYSTEM_WINDOWS_GUI = 2
VFT_APP, VFT_DLL = 1, 2
COPYRIGHT_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "packaging", "debian",
                              "copyright")
FIXED_FILE_INFO_SIGNATURE = 0xFEEF04BD
MACHINES = {0x14C: "x86", 0x8664: "amd64"}
ICON_SIZES = {16, 32, 48, 64}

ASM_V1 = "{urn:schemas-microsoft-com:asm.v1}"
ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"
COMPATIBILITY = "{urn:schemas-microsoft-com:compatibility.v1}"
SETTINGS_2005 = "{http://schemas.microsoft.com/SMI/2005/WindowsSettings}"
SETTINGS_2016 = "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}"
# Per-monitor awareness came with 8.1; the later versions count it only for
# a program that names them.
SUPPORTED_OS = {
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}": "Windows 7",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}": "Windows 8",
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}": "Windows 8.1",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}": "Windows 10",
}


def align(offset):
    return (offset + 3) & ~3


def version_block(data, at):
    """One block of a version resource: (key, value, children, end)."""
    length, value_length, is_text = struct.unpack_from("<HHH", data, at)
    end = at + length
    if length < 6 or end > len(data):
        raise ValueError(f"the version block at {at:#x} claims {length} bytes")
    key_end = at + 6
    while key_end < end and data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[at + 6:key_end].decode("utf-16-le")
    value_at = align(key_end + 2)
    value = data[value_at:value_at + (2 * value_length if is_text else value_length)]
    children, child = [], align(value_at + len(value))
    while child < end:
        children.append(version_block(data, child))
        child = align(children[-1][3])
    return key, value, children, end


def copyright_line():
    with open(COPYRIGHT_FILE, encoding="utf-8") as f:
        return next(line.strip() for line in f if line.startswith("Copyright "))


def check_version(resource, version, name, is_library):
    if resource is None:
        return ["no version resource"]
    _, fixed, children, _ = version_block(resource, 0)
    signature, _, file_high, file_low, product_high, product_low, _, _, _, file_type = struct.unpack_from(
        "<10I", fixed)
    if signature != FIXED_FILE_INFO_SIGNATURE:
        return [f"the version resource's fixed part has the signature {signature:#x}"]
    tables, translation = {}, None
    for key, _, blocks, _ in children:
        if key == "StringFileInfo":
            for table, _, entries, _ in blocks:
                tables[table.upper()] = {name: text.decode("utf-16-le").rstrip("\0") for name, text, _, _ in entries}
        elif key == "VarFileInfo":
            translation = next((value for name, value, _, _ in blocks if name == "Translation"), None)
    if translation is None:
        return ["the version resource names no language"]
    language, codepage = struct.unpack_from("<HH", translation)
    strings = tables.get(f"{language:04X}{codepage:04X}")
    if strings is None:
        return [f"the version resource has no strings for its language {language:04x}, code page {codepage}"]
    problems = []
    wanted_type = VFT_DLL if is_library else VFT_APP
    if file_type != wanted_type:
        problems.append(f"the file type is {file_type}, not {wanted_type}")
    for key, wanted in (("ProductName", "Tarvelle"), ("OriginalFilename", name),
                        ("InternalName", os.path.splitext(name)[0]), ("LegalCopyright", copyright_line())):
        if strings.get(key) != wanted:
            problems.append(f"{key} is {strings.get(key)!r}, not {wanted!r}")
    if not strings.get("FileDescription"):
        problems.append("no FileDescription")
    version = version or strings.get("FileVersion", "")
    for name in ("FileVersion", "ProductVersion"):
        if strings.get(name) != version:
            problems.append(f"{name} is {strings.get(name)!r}, not {version!r}")
    numbers = ".".join((version.split(".") + ["0"] * 4)[:4])
    for name, high, low in (("file", file_high, file_low), ("product", product_high, product_low)):
        shown = f"{high >> 16}.{high & 0xFFFF}.{low >> 16}.{low & 0xFFFF}"
        if shown != numbers:
            problems.append(f"the {name} version number is {shown}, not {numbers}")
    return problems


def element_text(element):
    return (element.text or "").strip() if element is not None else None


def check_manifest(manifest, arch):
    """What the manifest's XML lacks of what the program needs."""
    try:
        root = ElementTree.fromstring(manifest)
    except ElementTree.ParseError as error:
        return [f"the manifest is not XML: {error}"]
    problems = []
    controls = {"name": "Microsoft.Windows.Common-Controls", "version": "6.0.0.0",
                "publicKeyToken": "6595b64144ccf1df", "processorArchitecture": arch}
    identities = root.findall(f"{ASM_V1}dependency/{ASM_V1}dependentAssembly/{ASM_V1}assemblyIdentity")
    if not any(all(identity.get(key) == value for key, value in controls.items()) for identity in identities):
        problems.append(f"the manifest does not ask for the common controls 6.0.0.0 for {arch}")
    level = root.find(f"{ASM_V3}trustInfo/{ASM_V3}security/{ASM_V3}requestedPrivileges/"
                      f"{ASM_V3}requestedExecutionLevel")
    if level is None or level.get("level") != "asInvoker" or level.get("uiAccess") != "false":
        problems.append('the manifest does not ask for level="asInvoker" uiAccess="false"')
    settings = f"{ASM_V3}application/{ASM_V3}windowsSettings/"
    aware = element_text(root.find(f"{settings}{SETTINGS_2005}dpiAware"))
    if aware is None or aware.lower() != "true/pm":
        problems.append(f"the manifest's dpiAware is {aware!r}, not 'true/pm'")
    # Windows takes the first value of the list that it knows.
    awareness = element_text(root.find(f"{settings}{SETTINGS_2016}dpiAwareness"))
    first = awareness.split(",")[0].strip() if awareness is not None else None
    if first is None or first.lower() != "permonitorv2":
        problems.append(f"the manifest's dpiAwareness is {awareness!r}, not 'PerMonitorV2'")
    supported = {os.get("Id", "").lower() for os in
                 root.findall(f"{COMPATIBILITY}compatibility/{COMPATIBILITY}application/{COMPATIBILITY}supportedOS")}
    for guid, name in SUPPORTED_OS.items():
        if guid not in supported:
            problems.append(f"the manifest does not name {name} as supported")
    return problems


def check(program, version=None, name=None):
    pe = Pe.read(program)
    resources = pe.resources()
    problems = check_version(resources.get((RT_VERSION, 1)), version, name or os.path.basename(program),
                             pe.is_library)
    if pe.is_library or pe.subsystem != IMAGE_SUBSYSTEM_WINDOWS_GUI:
        return problems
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
    manifest = resources.get((RT_MANIFEST, 1))
    if manifest is None:
        problems.append("no manifest")
    else:
        problems += check_manifest(manifest, MACHINES.get(pe.machine, "?"))
    return problems


def main(argv):
    parser = argparse.ArgumentParser(usage=__doc__.splitlines()[-1].removeprefix("usage: "))
    parser.add_argument("--name", help="the name the file is released as, when it is built under another")
    parser.add_argument("file")
    parser.add_argument("version", nargs="?")
    args = parser.parse_args(argv[1:])
    problems = check(args.file, args.version, args.name)
    for problem in problems:
        print(f"{args.file}: {problem}", file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
