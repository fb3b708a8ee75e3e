"""A PE file (a Windows program or library) read from its bytes: its headers, data directories and resources."""
import struct

EXPORT_DIRECTORY, IMPORT_DIRECTORY, RESOURCE_DIRECTORY = 0, 1, 2
IMAGE_FILE_DLL = 0x2000
OPTIONAL_HEADER_32 = 0x10B
IMPORT_DESCRIPTOR_SIZE = 20


class Pe:
    def __init__(self, data):
        self.data = data
        header = struct.unpack_from("<I", data, 0x3C)[0]
        if data[header:header + 4] != b"PE\0\0":
            raise ValueError("not a PE file")
        self.machine, sections, self.time_stamp, _, _, optional_size, characteristics = struct.unpack_from(
            "<HHIIIHH", data, header + 4)
        self.is_library = bool(characteristics & IMAGE_FILE_DLL)
        optional = header + 24
        magic = struct.unpack_from("<H", data, optional)[0]
        self.subsystem = struct.unpack_from("<H", data, optional + 68)[0]
        self.is_64_bit = magic != OPTIONAL_HEADER_32
        self.directories = optional + (112 if self.is_64_bit else 96)
        self.sections = []
        table = optional + optional_size
        for i in range(sections):
            size, rva, raw_size, raw = struct.unpack_from("<IIII", data, table + 40 * i + 8)
            self.sections.append((rva, max(size, raw_size), raw))

    @classmethod
    def read(cls, path):
        with open(path, "rb") as file:
            return cls(file.read())

    def directory(self, index):
        """(RVA, size) of a data directory; both 0 for one the file has not."""
        return struct.unpack_from("<II", self.data, self.directories + 8 * index)

    def at(self, rva):
        """The file offset of an RVA."""
        for start, size, raw in self.sections:
            if start <= rva < start + size:
                return raw + rva - start
        raise ValueError(f"RVA {rva:#x} is in no section")

    def text(self, rva):
        """The NUL-terminated ASCII text at an RVA."""
        at = self.at(rva)
        return self.data[at:self.data.index(b"\0", at)].decode("ascii")

    def imports(self):
        """{library name, as the file spells it: (ordinals, names)} of what the file imports."""
        found = {}
        rva, size = self.directory(IMPORT_DIRECTORY)
        if not size:
            return found
        thunk_size, ordinal_flag = (8, 1 << 63) if self.is_64_bit else (4, 1 << 31)
        descriptor = self.at(rva)
        while True:
            lookup, _, _, name, first_thunk = struct.unpack_from("<IIIII", self.data, descriptor)
            if name == 0:
                return found
            ordinals, names = found.setdefault(self.text(name), (set(), []))
            thunk = self.at(lookup or first_thunk)
            while entry := int.from_bytes(self.data[thunk:thunk + thunk_size], "little"):
                if entry & ordinal_flag:
                    ordinals.add(entry & 0xFFFF)
                else:
                    names.append(self.text((entry & 0x7FFFFFFF) + 2))  # past the hint
                thunk += thunk_size
            descriptor += IMPORT_DESCRIPTOR_SIZE

    def exports(self):
        """(ordinals, names) of the file's export table."""
        rva, size = self.directory(EXPORT_DIRECTORY)
        if not size:
            return set(), []
        base, functions, name_count, addresses, names = struct.unpack_from("<IIIII", self.data, self.at(rva) + 16)
        table = self.at(addresses)
        ordinals = {base + i for i in range(functions) if struct.unpack_from("<I", self.data, table + 4 * i)[0]}
        name_table = self.at(names) if name_count else 0
        return ordinals, [self.text(struct.unpack_from("<I", self.data, name_table + 4 * i)[0])
                          for i in range(name_count)]

    def entries(self, offset):
        """The (name or id, offset, is_directory) entries of a resource directory."""
        base = self.at(self.directory(RESOURCE_DIRECTORY)[0])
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
        resource_rva = self.directory(RESOURCE_DIRECTORY)[0]
        if resource_rva == 0:
            return found
        base = self.at(resource_rva)
        for kind, kind_at, _ in self.entries(0):
            for name, name_at, _ in self.entries(kind_at):
                _, leaf, _ = next(self.entries(name_at))
                rva, size = struct.unpack_from("<II", self.data, base + leaf)
                found[(kind, name)] = self.data[self.at(rva):self.at(rva) + size]
        return found
