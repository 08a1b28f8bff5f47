#!/usr/bin/env python3
"""Checks the DPI declaration of the manifest embedded in both built Setup.exe.

    setup_manifest_test.py <build>/x64/bin/Setup.exe <build>/x86/bin/Setup.exe

Windows reads each setting only in its own XML namespace and ignores it silently elsewhere: a setting in
the wrong namespace leaves the program unaware of the DPI, drawn by the system as a blurred bitmap at
every scale above 100 %.
"""
import pathlib
import re
import sys
import unittest
import xml.etree.ElementTree as ET

PROGRAMS = [pathlib.Path(p) for p in sys.argv[1:3]]
del sys.argv[1:3]

ASM_V3 = "urn:schemas-microsoft-com:asm.v3"
SETTINGS_2005 = "http://schemas.microsoft.com/SMI/2005/WindowsSettings"
SETTINGS_2016 = "http://schemas.microsoft.com/SMI/2016/WindowsSettings"


def manifest(program: pathlib.Path) -> ET.Element:
    found = re.search(rb"<\?xml[^>]*\?>\s*<assembly.*?</assembly>", program.read_bytes(), re.S)
    if not found:
        raise AssertionError(f"{program} has no embedded manifest")
    return ET.fromstring(found.group(0))


class SetupManifest(unittest.TestCase):
    def test_both_programs_are_built(self):
        self.assertEqual(len(PROGRAMS), 2, "usage: setup_manifest_test.py <x64 Setup.exe> <x86 Setup.exe>")
        for program in PROGRAMS:
            self.assertTrue(program.is_file(), f"{program} is missing: run scripts/build.sh")

    def test_per_monitor_v2_with_fallbacks(self):
        for program in PROGRAMS:
            if not program.is_file():
                continue
            with self.subTest(program=str(program)):
                settings = manifest(program).findall(f"{{{ASM_V3}}}application/{{{ASM_V3}}}windowsSettings")
                self.assertEqual(len(settings), 1, "one windowsSettings element under an asm.v3 application")
                aware = settings[0].find(f"{{{SETTINGS_2005}}}dpiAware")
                awareness = settings[0].find(f"{{{SETTINGS_2016}}}dpiAwareness")
                self.assertIsNotNone(aware, "dpiAware in the 2005 namespace (Windows 7 to 10 1511)")
                self.assertIsNotNone(awareness, "dpiAwareness in the 2016 namespace (Windows 10 1607 and later)")
                # Per-monitor where the system has it; "true" (system DPI) is how older systems read "/pm".
                self.assertEqual(aware.text.strip().lower(), "true/pm")
                self.assertEqual([v.strip() for v in awareness.text.split(",")], ["PerMonitorV2", "PerMonitor"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
