#!/usr/bin/env python3
"""Checks the suite's icon: in both built Setup.exe as their icon resource, and in the package.

    setup_icon_test.py <build>/x64/bin <build>/x86/bin/Setup.exe

Explorer, the shortcuts and the task bar show a program's first icon group; the uninstall entry shows
Setup.ico from the data folder, which holds a copy of the package. Each size the icon is drawn at must be
in both, the same images.
"""
import pathlib
import struct
import subprocess
import sys
import tempfile
import unittest

BIN = pathlib.Path(sys.argv[1])
PROGRAMS = [BIN / "Setup.exe", pathlib.Path(sys.argv[2])]
del sys.argv[1:3]
ROOT = pathlib.Path(__file__).resolve().parent.parent.parent

RT_ICON = 3
RT_GROUP_ICON = 14
SIZES = [16, 24, 32, 48, 256]


def ico_images(data: bytes) -> dict:
    """Size -> image bytes of an .ico file."""
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    if reserved != 0 or kind != 1:
        raise ValueError("not an icon file")
    images = {}
    for i in range(count):
        width, _, _, _, _, _, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        images[width or 256] = data[offset : offset + size]
    return images


class Pe:
    """The resource tree of a PE file, enough to read icons."""

    def __init__(self, data: bytes):
        self.data = data
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe : pe + 4] != b"PE\0\0":
            raise ValueError("not a PE file")
        sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
        optional = pe + 24
        magic = struct.unpack_from("<H", data, optional)[0]
        directories = optional + (96 if magic == 0x10B else 112)
        self.rsrc_rva, _ = struct.unpack_from("<II", data, directories + 2 * 8)
        self.sections = []
        for i in range(sections):
            at = optional + optional_size + 40 * i
            vsize, rva, raw_size, raw = struct.unpack_from("<IIII", data, at + 8)
            self.sections.append((rva, max(vsize, raw_size), raw))

    def offset(self, rva: int) -> int:
        for start, size, raw in self.sections:
            if start <= rva < start + size:
                return raw + rva - start
        raise ValueError(f"rva {rva:#x} in no section")

    def entries(self, directory: int) -> list:
        """(id or name, is_directory, offset from the resource root) of a resource directory."""
        base = self.offset(self.rsrc_rva)
        named, ids = struct.unpack_from("<12xHH", self.data, base + directory)
        found = []
        for i in range(named + ids):
            name, target = struct.unpack_from("<II", self.data, base + directory + 16 + 8 * i)
            found.append((name & 0x7FFFFFFF if not name & 0x80000000 else f"name@{name & 0x7FFFFFFF}",
                          bool(target & 0x80000000), target & 0x7FFFFFFF))
        return found

    def resources(self, kind: int) -> dict:
        """Id -> bytes of every resource of a type (first language)."""
        if not self.rsrc_rva:
            return {}
        base = self.offset(self.rsrc_rva)
        result = {}
        for type_id, _, names in self.entries(0):
            if type_id != kind:
                continue
            for name, _, languages in self.entries(names):
                _, _, leaf = self.entries(languages)[0]
                rva, size = struct.unpack_from("<II", self.data, base + leaf)
                result[name] = self.data[self.offset(rva) : self.offset(rva) + size]
        return result

    def group_icons(self) -> list:
        """The icon groups in the order Explorer takes them, each as {size: image bytes}."""
        icons = self.resources(RT_ICON)
        groups = []
        for _, group in sorted(self.resources(RT_GROUP_ICON).items(), key=lambda item: str(item[0])):
            count = struct.unpack_from("<4xH", group, 0)[0]
            images = {}
            for i in range(count):
                width, _, _, _, _, _, _, icon_id = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i)
                images[width or 256] = icons.get(icon_id, b"")
            groups.append(images)
        return groups


class SetupIcon(unittest.TestCase):
    def setUp(self):
        self.icon = BIN / "Setup.ico"
        self.assertTrue(self.icon.is_file(), f"{self.icon} is missing: run scripts/build.sh")
        self.images = ico_images(self.icon.read_bytes())

    def test_the_icon_has_every_size(self):
        self.assertEqual(SIZES, sorted(self.images))
        for size, image in self.images.items():
            with self.subTest(size=size):
                if image[:8] == b"\x89PNG\r\n\x1a\n":
                    self.assertEqual((size, size), struct.unpack_from(">II", image, 16))
                else:
                    width, height, _, bits = struct.unpack_from("<4xiiHH", image, 0)
                    self.assertEqual((size, 2 * size, 32), (width, height, bits), "a 32-bit image with its mask")

    def test_the_largest_image_is_png_compressed(self):
        # Windows reads a 256 px image in either form; stored plain it is 270 KB of the shipped program.
        self.assertEqual(b"\x89PNG\r\n\x1a\n", self.images[256][:8])

    def test_both_programs_show_the_icon(self):
        for program in PROGRAMS:
            with self.subTest(program=str(program)):
                self.assertTrue(program.is_file(), f"{program} is missing: run scripts/build.sh")
                groups = Pe(program.read_bytes()).group_icons()
                self.assertTrue(groups, "no icon group: Explorer shows a blank program")
                self.assertEqual(self.images, groups[0], "the first icon group is not Setup.ico")

    def test_the_package_has_it_beside_the_program(self):
        with tempfile.TemporaryDirectory() as tmp:
            out = pathlib.Path(tmp) / "pkg"
            subprocess.run([sys.executable, str(ROOT / "scripts" / "make_package.py"), "--bin", str(BIN), "--out",
                            str(out)], check=True, capture_output=True)
            self.assertTrue((out / "Setup.exe").is_file())
            self.assertEqual(self.icon.read_bytes(), (out / "Setup.ico").read_bytes())


if __name__ == "__main__":
    unittest.main(verbosity=2)
