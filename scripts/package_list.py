#!/usr/bin/env python3
"""The package's list: every file below the package root with its SHA-256, in PackageList.dll at the root.

    package_list.py <package root> [--sign <certificate.pem> <key.pem>]

PackageList.dll is a library of resources only (no code, never loaded as a program): the list is its
RCDATA resource 1, UTF-8 text of the form

    OrvoPackageList 1
    <64 hex digits of SHA-256>  <path below the root, parts separated by a backslash>

one line per file (CRLF), sorted, the list itself left out. Sign the programs and libraries of the package
before the list is made (signing changes them), then sign PackageList.dll with the same certificate: the
setup program believes the list only when its signature is made with the certificate it was built with.
With --sign the list is signed here (by Debian's osslsigncode).
"""
import hashlib
import pathlib
import struct
import subprocess
import sys

LIST_NAME = "PackageList.dll"
HEADER = "OrvoPackageList 1"
RT_RCDATA = 10
LIST_RESOURCE = 1


def list_text(root: pathlib.Path) -> bytes:
    lines = [HEADER]
    entries = []
    for path in root.rglob("*"):
        if not path.is_file() or path.is_symlink():
            continue
        relative = path.relative_to(root)
        if relative.as_posix().lower() == LIST_NAME.lower():
            continue
        entries.append(("\\".join(relative.parts), hashlib.sha256(path.read_bytes()).hexdigest()))
    for name, digest in sorted(entries, key=lambda e: e[0].lower()):
        lines.append(f"{digest}  {name}")
    return ("\r\n".join(lines) + "\r\n").encode("utf-8")


def align(n: int, to: int) -> int:
    return (n + to - 1) // to * to


def resource_section(data: bytes, rva: int) -> bytes:
    # Three levels (type, name, language), one entry each, then the data entry and the data.
    def directory(name: int, offset: int, leaf: bool) -> bytes:
        return struct.pack("<IIHHHH", 0, 0, 0, 0, 0, 1) + struct.pack("<II", name, offset | (0 if leaf else 0x80000000))

    section = directory(RT_RCDATA, 24, False) + directory(LIST_RESOURCE, 48, False) + directory(0, 72, True)
    section += struct.pack("<IIII", rva + 88, len(data), 0, 0)
    return section + data


def library_bytes(data: bytes) -> bytes:
    file_align, section_align, section_rva, headers_size = 0x200, 0x1000, 0x1000, 0x200
    rsrc = resource_section(data, section_rva)
    raw_size = align(len(rsrc), file_align)
    dos = b"MZ" + bytes(0x3A) + struct.pack("<I", 0x40)
    # i386, one section, a library (executable image, 32-bit machine, DLL); no time stamp: the same
    # list gives the same file.
    coff = struct.pack("<HHIIIHH", 0x14C, 1, 0, 0, 0, 0xE0, 0x2102)
    optional = struct.pack(
        "<HBBIIIIIIIIIHHHHHHIIIIHHIIIIII",
        0x10B, 1, 0, 0, raw_size, 0, 0, section_rva, section_rva, 0x10000000, section_align, file_align,
        6, 0, 0, 0, 6, 0, 0, section_rva + align(len(rsrc), section_align), headers_size, 0,
        2, 0x0500, 0x100000, 0x1000, 0x100000, 0x1000, 0, 16)
    directories = bytearray(16 * 8)
    struct.pack_into("<II", directories, 2 * 8, section_rva, len(rsrc))
    section = struct.pack("<8sIIIIIIHHI", b".rsrc", len(rsrc), section_rva, raw_size, headers_size, 0, 0, 0, 0,
                          0x40000040)
    headers = dos + b"PE\0\0" + coff + optional + bytes(directories) + section
    return headers + bytes(headers_size - len(headers)) + rsrc + bytes(raw_size - len(rsrc))


def write(root: pathlib.Path) -> pathlib.Path:
    target = root / LIST_NAME
    if target.exists():
        target.unlink()
    target.write_bytes(library_bytes(list_text(root)))
    return target


def sign(path: pathlib.Path, certificate: pathlib.Path, key: pathlib.Path) -> None:
    signed = path.with_name(path.name + ".signed")
    subprocess.run(["osslsigncode", "sign", "-certs", str(certificate), "-key", str(key), "-in", str(path), "-out",
                    str(signed)], check=True, stdout=subprocess.DEVNULL)
    signed.replace(path)


def main() -> None:
    args = sys.argv[1:]
    if len(args) not in (1, 4) or (len(args) == 4 and args[1] != "--sign"):
        sys.exit(__doc__)
    target = write(pathlib.Path(args[0]))
    if len(args) == 4:
        sign(target, pathlib.Path(args[2]), pathlib.Path(args[3]))
    print(f"package list written: {target}")


if __name__ == "__main__":
    main()
