#!/usr/bin/env python3
"""Checks the winget manifest that make_package.py writes beside the package.

    winget_manifest_test.py make <build>/bin <out>     assembles the package and its manifest into <out>
    winget_manifest_test.py check <out>                 checks them

The manifest must validate against winget's published schemas (a copy lies beside the clone, in
../shared/winget; without it the test says so and is skipped), give every exit code of the README's table
its place (a success code, or an expected return code with winget's response), and describe the archive and
package it came with. That the uninstall entry of a real install matches its AppsAndFeaturesEntries is the
Wine test tests/app/WingetEntry_test.cpp, which installs a copy of the package made here.
"""
import hashlib
import json
import pathlib
import re
import shutil
import subprocess
import sys
import unittest
import zipfile

ROOT = pathlib.Path(__file__).resolve().parent.parent.parent
SCHEMAS = ROOT.parent / "shared" / "winget"
README = ROOT / "README.md"
SKIP_TEXT = "winget schemas not found"

# What winget must make of the codes the issue names; the rest is checked for having a row at all.
RESPONSES = {
    112: "diskFull",
    1602: "cancelledByUser",
    1618: "installInProgress",
    1633: "systemNotSupported",
    1639: "invalidParameter",
    3017: "rebootRequiredForInstall",
}


def readme_exit_codes() -> dict:
    """code -> meaning, from the README's exit-code table (the first table with a "| code |" head)."""
    codes = {}
    in_table = False
    for line in README.read_text(encoding="utf-8").splitlines():
        if line.startswith("| code |"):
            in_table = True
            continue
        if in_table:
            match = re.match(r"^\| (\d+) \| (.*) \|$", line)
            if match:
                codes[int(match.group(1))] = match.group(2)
            elif not line.startswith("|---"):
                break
    return codes


def make(bin_dir: str, out: str) -> None:
    out_dir = pathlib.Path(out)
    if out_dir.exists():
        shutil.rmtree(out_dir)
    subprocess.run(
        [sys.executable, str(ROOT / "scripts" / "make_package.py"), "--bin", bin_dir, "--out", str(out_dir / "pkg"),
         "--quick", "--winget", str(out_dir)],
        check=True,
    )
    # The Wine test installs a copy: the substitutes it runs write their logs beside themselves.
    shutil.copytree(out_dir / "pkg", out_dir / "install")


class Manifest(unittest.TestCase):
    out: pathlib.Path

    @classmethod
    def setUpClass(cls):
        import yaml  # Debian's python3-yaml

        cls.files = {}
        for path in sorted((cls.out / "manifest").glob("*.yaml")):
            document = yaml.safe_load(path.read_text(encoding="utf-8"))
            cls.files[document["ManifestType"]] = (path, document)
        cls.installer = cls.files["installer"][1]
        cls.version = cls.files["version"][1]["PackageVersion"]

    def test_validates_against_the_published_schemas(self):
        if not SCHEMAS.is_dir():
            print(f"{SKIP_TEXT} at {SCHEMAS}: the manifest was NOT validated", file=sys.stderr)
            self.skipTest(f"{SKIP_TEXT} at {SCHEMAS}")
        import jsonschema  # Debian's python3-jsonschema

        self.assertEqual({"version", "installer", "defaultLocale"}, set(self.files))
        for kind, (path, document) in self.files.items():
            with self.subTest(kind=kind):
                schema = json.loads((SCHEMAS / f"manifest.{kind}.1.12.0.json").read_text(encoding="utf-8"))
                errors = sorted(jsonschema.Draft7Validator(schema).iter_errors(document), key=str)
                self.assertEqual([], [f"{path.name}: {'/'.join(map(str, e.path))}: {e.message}" for e in errors])
                self.assertEqual("1.12.0", document["ManifestVersion"])

    def test_every_exit_code_of_the_readme_has_its_place(self):
        codes = readme_exit_codes()
        self.assertIn(1618, codes)  # the table was found
        success = {code for code, meaning in codes.items() if "did everything asked" in meaning and code != 0}
        expected = {row["InstallerReturnCode"]: row["ReturnResponse"] for row in self.installer["ExpectedReturnCodes"]}
        self.assertEqual(sorted(success), sorted(self.installer["InstallerSuccessCodes"]))
        for code in sorted(set(codes) - success - {0}):
            with self.subTest(code=code):
                self.assertIn(code, expected, f"exit code {code} of the README has no ExpectedReturnCodes row")
        # winget refuses a code that is both a success and an expected failure; a row for a code the program
        # never gives would tell a deployment something untrue.
        self.assertEqual(set(), success & set(expected))
        self.assertEqual(set(), set(expected) - set(codes) - set(RESPONSES))
        for code, response in RESPONSES.items():
            with self.subTest(code=code):
                self.assertEqual(response, expected.get(code))

    def test_switches_carry_winget_tokens(self):
        switches = self.installer["InstallerSwitches"]
        self.assertEqual("/quiet", switches["Silent"])
        self.assertEqual("/passive", switches["SilentWithProgress"])
        self.assertEqual("/repair", switches["Repair"])
        # Quoted whole: a path with blanks stays one argument.
        self.assertEqual('/log "<LOGPATH>"', switches["Log"])
        self.assertEqual('"/dir=<INSTALLPATH>"', switches["InstallLocation"])
        self.assertEqual("machine", self.installer["Scope"])

    def test_one_version_everywhere(self):
        # Alone in their folder: winget reads every file of a manifest folder as part of the manifest.
        self.assertEqual(3, len(list((self.out / "manifest").iterdir())))
        self.assertEqual({"version", "installer", "defaultLocale"}, set(self.files))
        version_ini = (self.out / "pkg" / "version.ini").read_bytes().decode("ascii")
        self.assertIn(f"version={self.version}\r\n", version_ini)
        for kind, (_, document) in self.files.items():
            with self.subTest(kind=kind):
                self.assertEqual(self.version, document["PackageVersion"])
                self.assertEqual("Vintral.OrvoSuiteIII", document["PackageIdentifier"])
        entries = self.installer["AppsAndFeaturesEntries"]
        self.assertEqual(1, len(entries))
        self.assertEqual(self.version, entries[0]["DisplayVersion"])
        self.assertEqual(entries[0]["ProductCode"], self.installer["ProductCode"])

    def test_archive_is_the_package_with_its_hash(self):
        (installer,) = self.installer["Installers"]
        archive = self.out / f"OrvoSuite3-{self.version}.zip"
        self.assertEqual(hashlib.sha256(archive.read_bytes()).hexdigest().upper(), installer["InstallerSha256"])
        self.assertTrue(installer["InstallerUrl"].endswith("/" + archive.name))
        package = sorted(p.relative_to(self.out / "pkg").as_posix() for p in (self.out / "pkg").rglob("*") if p.is_file())
        with zipfile.ZipFile(archive) as zipped:
            self.assertEqual(package, sorted(zipped.namelist()))
            for name in ("Setup.exe", "version.ini"):
                self.assertEqual((self.out / "pkg" / name).read_bytes(), zipped.read(name))
        nested = [f["RelativeFilePath"] for f in self.installer["NestedInstallerFiles"]]
        self.assertEqual(["Setup.exe"], nested)
        self.assertIn(installer["Architecture"], ("x86", "x64"))


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2], sys.argv[3])
        sys.exit(0)
    Manifest.out = pathlib.Path(sys.argv[2])
    del sys.argv[1:3]
    unittest.main()
