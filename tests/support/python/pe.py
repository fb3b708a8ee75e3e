"""A PE file (a Windows program or library) read from its bytes: its headers, data directories and resources."""
import struct

EXPORT_DIRECTORY, RESOURCE_DIRECTORY = 0, 2
IMAGE_FILE_DLL = 0x2000
OPTIONAL_HEADER_32 = 0x10B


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
        self.directories = optional + (96 if magic == OPTIONAL_HEADER_32 else 112)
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
