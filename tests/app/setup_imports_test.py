#!/usr/bin/env python3
"""Checks the libraries the built Setup.exe of both targets imports.

    setup_imports_test.py <build>/x64/bin/Setup.exe <build>/x86/bin/Setup.exe

The system resolves a program's imports before any of its code runs, so nothing the program does later can
keep a library of an imported name planted beside it from loading, elevated. Only libraries the system
never looks for beside a program may be imported: the known DLLs every supported Windows (7 to 11) maps
from its own folder, and the common controls, which the program's manifest redirects to the system's
side-by-side copy.
"""
import pathlib
import re
import subprocess
import sys
import unittest

PROGRAMS = [pathlib.Path(p) for p in sys.argv[1:3]]
del sys.argv[1:3]

# KnownDLLs on Windows 7, 8, 8.1, 10 and 11 alike; ntdll is mapped into every process before anything else.
KNOWN_DLLS = {
    "advapi32.dll", "clbcatq.dll", "comdlg32.dll", "difxapi.dll", "gdi32.dll", "imagehlp.dll", "imm32.dll",
    "kernel32.dll", "msctf.dll", "msvcrt.dll", "normaliz.dll", "nsi.dll", "ntdll.dll", "ole32.dll",
    "oleaut32.dll", "psapi.dll", "rpcrt4.dll", "sechost.dll", "setupapi.dll", "shell32.dll", "shlwapi.dll",
    "user32.dll", "wldap32.dll", "ws2_32.dll",
}
# Loaded by the steps that need them, never imported.
LOADED_WHEN_NEEDED = {"shell32.dll", "shlwapi.dll", "imagehlp.dll"}
# Loaded from the side-by-side store when the manifest names this assembly.
MANIFEST_REDIRECTED = {"comctl32.dll": b'name="Microsoft.Windows.Common-Controls"'}


def objdump_for(program: pathlib.Path) -> str:
    header = program.read_bytes()[:0x400]
    pe = int.from_bytes(header[0x3C:0x40], "little")
    machine = int.from_bytes(header[pe + 4 : pe + 6], "little")
    return {0x8664: "x86_64-w64-mingw32-objdump", 0x14C: "i686-w64-mingw32-objdump"}[machine]


def imports(program: pathlib.Path) -> list:
    out = subprocess.run([objdump_for(program), "-p", str(program)], check=True, capture_output=True,
                         text=True).stdout
    # Ordinary and delay-load import tables alike name each library in a "DLL Name:" line.
    return [name.lower() for name in re.findall(r"DLL Name: (\S+)", out)]


class SetupImports(unittest.TestCase):
    def test_both_programs_are_built(self):
        self.assertEqual(len(PROGRAMS), 2, "usage: setup_imports_test.py <x64 Setup.exe> <x86 Setup.exe>")
        for program in PROGRAMS:
            self.assertTrue(program.is_file(), f"{program} is missing: run scripts/build.sh")

    def test_only_libraries_that_cannot_be_planted(self):
        for program in PROGRAMS:
            if not program.is_file():
                continue
            found = imports(program)
            with self.subTest(program=str(program)):
                self.assertIn("kernel32.dll", found, "the import table was not read")
                data = program.read_bytes()
                for name in found:
                    if name in MANIFEST_REDIRECTED:
                        self.assertIn(MANIFEST_REDIRECTED[name], data, f"{name} without the manifest that redirects it")
                    else:
                        self.assertIn(name, KNOWN_DLLS, f"{name} is not a known DLL: one planted beside the program loads")

    def test_none_that_start_up_does_not_need(self):
        # The shell library and what it brings along map over a megabyte into the shown window's process; the
        # steps that need them load them from the system folder when they run.
        for program in PROGRAMS:
            if not program.is_file():
                continue
            with self.subTest(program=str(program)):
                self.assertFalse(set(imports(program)) & LOADED_WHEN_NEEDED)


if __name__ == "__main__":
    unittest.main(verbosity=2)
