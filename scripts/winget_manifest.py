#!/usr/bin/env python3
"""Writes the suite's winget manifest (multi-file form, version 1.12.0) for an assembled package.

    winget_manifest.py --package demo-run/pkg --out demo-run/winget [--url https://...]

Made in --out: the package as one archive, OrvoSuite3-<version>.zip (the package is a folder that
Setup.exe needs whole, so winget is given the archive and runs the Setup.exe inside it), and in
--out/manifest the version, installer and default-locale files of the manifest, alone in their folder as
`winget validate --manifest` and `winget install --manifest` want them. make_package.py calls write() with
--winget.

The exit codes, the uninstall entry's values and the switches below are what Setup.exe gives and writes;
the test command checks them against the README's tables and against the entry a real install writes.
"""
import argparse
import hashlib
import pathlib
import shutil
import sys
import zipfile

MANIFEST_VERSION = "1.12.0"
SCHEMA_BASE = "https://aka.ms/winget-manifest"
PACKAGE_ID = "Vintral.OrvoSuiteIII"
LOCALE = "en-US"

# The installed-programs entry the suite's install writes (app/engine/RegUnInstall.cpp): its key name is
# the product code, and DisplayVersion is version.ini's version once a run has succeeded.
ENTRY_KEY = "{CD36E28B-6023-469A-91E7-049A2874EC13}"
DISPLAY_NAME = "Orvo Suite 3"
PUBLISHER = "Vintrex Computer Inc."

# Codes of a run that did everything asked (the README's exit-code table); 0 counts for winget anyway.
# They are not ExpectedReturnCodes as well: winget's own validator refuses a code listed in both.
SUCCESS_CODES = [3010, 1641]
# Every other non-zero code Setup.exe ends with, and what winget makes of it.
EXPECTED_RETURN_CODES = [
    (112, "diskFull"),
    (1602, "cancelledByUser"),
    (1603, "contactSupport"),
    (1605, "custom"),  # uninstall or repair asked for, and the suite is not installed
    (1618, "installInProgress"),
    (1633, "systemNotSupported"),
    (1639, "invalidParameter"),
    (3017, "rebootRequiredForInstall"),
]

SWITCHES = [
    ("Silent", "/quiet"),
    ("SilentWithProgress", "/passive"),
    ("Log", '/log "<LOGPATH>"'),
    ("InstallLocation", '"/dir=<INSTALLPATH>"'),
    ("Repair", "/repair"),
]


def read_version(package: pathlib.Path) -> str:
    """version.ini's [common] version, read as the program reads it (keys and sections in any case)."""
    section = ""
    for line in (package / "version.ini").read_text(encoding="latin-1").splitlines():
        line = line.strip()
        if line.startswith("[") and line.endswith("]"):
            section = line[1:-1].strip().lower()
        elif section == "common" and "=" in line:
            key, value = line.split("=", 1)
            if key.strip().lower() == "version":
                return value.strip()
    raise SystemExit(f"winget_manifest: no [common] version in {package / 'version.ini'}")


def write_archive(package: pathlib.Path, archive: pathlib.Path) -> str:
    """The package as a zip with fixed dates and order, so the same package gives the same hash."""
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as out:
        for path in sorted(p for p in package.rglob("*") if p.is_file()):
            info = zipfile.ZipInfo(path.relative_to(package).as_posix(), date_time=(2020, 1, 1, 0, 0, 0))
            info.external_attr = 0o644 << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            out.writestr(info, path.read_bytes())
    return hashlib.sha256(archive.read_bytes()).hexdigest().upper()


def architecture(package: pathlib.Path) -> str:
    """x86 or x64, from the machine field of Setup.exe's PE header."""
    data = (package / "Setup.exe").read_bytes()
    pe = int.from_bytes(data[0x3C:0x40], "little")
    machine = int.from_bytes(data[pe + 4 : pe + 6], "little")
    return {0x14C: "x86", 0x8664: "x64"}.get(machine) or sys.exit(f"winget_manifest: Setup.exe machine {machine:#x}")


def quote(text: str) -> str:
    """A YAML scalar in single quotes: every switch and version stays a string as written."""
    return "'" + text.replace("'", "''") + "'"


def header(kind: str, version: str) -> list:
    return [
        f"# yaml-language-server: $schema={SCHEMA_BASE}.{kind}.{MANIFEST_VERSION}.schema.json",
        "",
        f"PackageIdentifier: {PACKAGE_ID}",
        f"PackageVersion: {quote(version)}",
    ]


def footer(kind: str) -> list:
    return [f"ManifestType: {kind}", f"ManifestVersion: {MANIFEST_VERSION}", ""]


def installer_lines(version: str, arch: str, url: str, sha256: str) -> list:
    lines = header("installer", version)
    lines += [
        "InstallerType: zip",
        "NestedInstallerType: exe",
        "NestedInstallerFiles:",
        "- RelativeFilePath: Setup.exe",
        "Scope: machine",
        "InstallModes:",
        "- interactive",
        "- silent",
        "- silentWithProgress",
        "InstallerSwitches:",
    ]
    lines += [f"  {name}: {quote(value)}" for name, value in SWITCHES]
    lines += ["InstallerSuccessCodes:"] + [f"- {code}" for code in SUCCESS_CODES]
    lines += ["ExpectedReturnCodes:"]
    for code, response in EXPECTED_RETURN_CODES:
        lines += [f"- InstallerReturnCode: {code}", f"  ReturnResponse: {response}"]
    lines += [
        "UpgradeBehavior: install",
        "RepairBehavior: installer",
        "ElevationRequirement: elevatesSelf",
        f"ProductCode: {quote(ENTRY_KEY)}",
        "AppsAndFeaturesEntries:",
        f"- DisplayName: {quote(DISPLAY_NAME)}",
        f"  Publisher: {quote(PUBLISHER)}",
        f"  DisplayVersion: {quote(version)}",
        f"  ProductCode: {quote(ENTRY_KEY)}",
        "  InstallerType: exe",
        "Installers:",
        f"- Architecture: {arch}",
        f"  InstallerUrl: {url}",
        f"  InstallerSha256: {sha256}",
    ]
    return lines + footer("installer")


def locale_lines(version: str) -> list:
    lines = header("defaultLocale", version)
    lines += [
        f"PackageLocale: {LOCALE}",
        "Publisher: Vintral",
        f"PackageName: {quote('Orvo Suite III')}",
        "License: Proprietary",
        "ShortDescription: The motherboard utility suite Orvo Suite III (fan tuning, hardware monitor, LED and "
        "performance tools).",
        "Moniker: orvo-suite",
    ]
    return lines + footer("defaultLocale")


def version_lines(version: str) -> list:
    return header("version", version) + [f"DefaultLocale: {LOCALE}"] + footer("version")


def write(package: pathlib.Path, out: pathlib.Path, url: str = "") -> list:
    """Writes the archive into out and the three manifest files into out/manifest; returns the manifest files."""
    version = read_version(package)
    manifest = out / "manifest"
    # An older version's files left in the folder would be read as part of this manifest.
    if manifest.is_dir():
        shutil.rmtree(manifest)
    manifest.mkdir(parents=True)
    archive = out / f"OrvoSuite3-{version}.zip"
    sha256 = write_archive(package, archive)
    url = url or f"https://downloads.vintral.example/orvo-suite-3/{archive.name}"
    files = []
    for suffix, lines in (
        ("", version_lines(version)),
        (".installer", installer_lines(version, architecture(package), url, sha256)),
        (f".locale.{LOCALE}", locale_lines(version)),
    ):
        path = manifest / f"{PACKAGE_ID}{suffix}.yaml"
        path.write_text("\n".join(lines), encoding="utf-8")
        files.append(path)
    return files


def main() -> None:
    ap = argparse.ArgumentParser()
    ap.add_argument("--package", required=True, type=pathlib.Path, help="an assembled package folder")
    ap.add_argument("--out", required=True, type=pathlib.Path)
    ap.add_argument("--url", default="", help="where the archive is published (InstallerUrl)")
    args = ap.parse_args()
    for path in write(args.package, args.out, args.url):
        print(f"winget manifest: {path}")


if __name__ == "__main__":
    main()
