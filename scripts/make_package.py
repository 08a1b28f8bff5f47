#!/usr/bin/env python3
"""Assembles a suite package from the build products and the package data in package/.

    make_package.py --bin build/x64/bin --out demo-run/pkg [--quick] [--langid 0419] [--winget demo-run/winget]

Layout made: Setup.exe, Setup.ico, version.ini, SetupHelper.exe, VnAcpi.dll, LangFiles\\...,
DrvResource\\{VNIO2,VNIO3}\\InstDrv.exe, DrvResource\\KPRT\\{kpIns.exe,KprtSvc.exe}, DrvResource\\WmiProbe.dll,
ImageResource\\ (the skin images that the build renders beside the programs: the 100 % images, and the same
paths at 125, 150 and 200 % under ImageResource\\125\\, \\150\\ and \\200\\) and one folder per
package/apps/<App>: <App>\\AppSetup\\ with its AppSetup.ini (and Setup.ini), the application setup substitute
as Setup.exe, and the libraries its substitutes.txt names.
With --sign-cert and --sign-key, every program and library is signed with that certificate (osslsigncode), then
the package's list of files (PackageList.dll, scripts/package_list.py) is made and signed with it: a Setup.exe
built with that certificate (the build setting ORVO_PACKAGE_SIGNER) runs only such a package. Without them the
list is made unsigned, which only an unsigned build accepts (it checks nothing).
With --winget, the package's archive and its winget manifest are written there too (winget_manifest.py).
"""
import argparse
import pathlib
import shutil
import sys

import package_list
import winget_manifest

ROOT = pathlib.Path(__file__).resolve().parent.parent
PACKAGE = ROOT / "package"

PRODUCTS = [
    ("SetupHelper.exe", "SetupHelper.exe"),
    ("VnAcpi.dll", "VnAcpi.dll"),
    ("InstDrv.exe", "DrvResource/VNIO2/InstDrv.exe"),
    ("InstDrv.exe", "DrvResource/VNIO3/InstDrv.exe"),
    ("kpIns.exe", "DrvResource/KPRT/kpIns.exe"),
    ("KprtSvc.exe", "DrvResource/KPRT/KprtSvc.exe"),
    ("WmiProbe.dll", "DrvResource/WmiProbe.dll"),
]
APP_SETUP = "AppSetupSub.exe"


def copy(src: pathlib.Path, dst: pathlib.Path) -> None:
    if not src.is_file():
        sys.exit(f"make_package: missing build product {src}")
    dst.parent.mkdir(parents=True, exist_ok=True)
    shutil.copy2(src, dst)


def main() -> None:
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", required=True, type=pathlib.Path)
    ap.add_argument("--out", required=True, type=pathlib.Path)
    ap.add_argument("--quick", action="store_true", help="use SetupQuick.exe (shortened waits) as Setup.exe")
    ap.add_argument("--langid", default="", help="hexadecimal language identifier for version.ini")
    ap.add_argument("--sign-cert", type=pathlib.Path, help="the package signer's certificate (PEM)")
    ap.add_argument("--sign-key", type=pathlib.Path, help="its private key (PEM)")
    ap.add_argument("--winget", type=pathlib.Path, help="write the package's archive and winget manifest here")
    ap.add_argument("--winget-url", default="", help="where the archive is published (the manifest's InstallerUrl)")
    args = ap.parse_args()

    out: pathlib.Path = args.out
    if out.exists():
        shutil.rmtree(out)
    out.mkdir(parents=True)

    copy(args.bin / ("SetupQuick.exe" if args.quick else "Setup.exe"), out / "Setup.exe")
    # The uninstall entry's icon: the data folder's copy of the package has it beside the uninstaller.
    copy(args.bin / "Setup.ico", out / "Setup.ico")
    for product, target in PRODUCTS:
        copy(args.bin / product, out / target)

    version = (PACKAGE / "version.ini").read_text()
    if args.langid:
        version = version.replace("langid=", f"langid={args.langid}", 1)
    (out / "version.ini").write_bytes(version.replace("\r\n", "\n").replace("\n", "\r\n").encode("ascii"))

    for src in (PACKAGE / "LangFiles").rglob("*.ini"):
        copy(src, out / "LangFiles" / src.relative_to(PACKAGE / "LangFiles"))
    images = args.bin / "ImageResource"
    skin = sorted(images.rglob("*.png")) if images.is_dir() else []
    if not skin:
        sys.exit(f"make_package: missing build product {images} (the skin images)")
    for src in skin:
        copy(src, out / "ImageResource" / src.relative_to(images))

    for app in sorted(p for p in (PACKAGE / "apps").iterdir() if p.is_dir()):
        setup = out / app.name / "AppSetup"
        for name in ("AppSetup.ini", "Setup.ini"):
            if (app / name).is_file():
                copy(app / name, setup / name)
        copy(args.bin / APP_SETUP, setup / "Setup.exe")
        extras = app / "substitutes.txt"
        if extras.is_file():
            for line in extras.read_text().splitlines():
                line = line.strip()
                if line and not line.startswith("#"):
                    product, name = line.split()
                    copy(args.bin / product, setup / name)
    if bool(args.sign_cert) != bool(args.sign_key):
        sys.exit("make_package: --sign-cert and --sign-key go together")
    if args.sign_cert:
        for program in sorted(p for p in out.rglob("*") if p.suffix.lower() in (".exe", ".dll")):
            package_list.sign(program, args.sign_cert, args.sign_key)
    listed = package_list.write(out)
    if args.sign_cert:
        package_list.sign(listed, args.sign_cert, args.sign_key)
    print(f"package assembled in {out}")
    if args.winget:
        for path in winget_manifest.write(out, args.winget, args.winget_url):
            print(f"winget manifest: {path}")


if __name__ == "__main__":
    main()
