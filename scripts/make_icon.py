#!/usr/bin/env python3
"""Renders the suite's icon into one .ico: 16, 24, 32, 48 and 256 px.

    python3 scripts/make_icon.py build/x64/bin/Setup.ico

package/icon/Setup.svg is the drawing for 32 px and more, package/icon/Setup-small.svg the one for 16 and
24 px, where the large drawing's details would blur into each other. Both take their colours from the
skin's palette (package/skin/skin.css), inlined as for the skin images. rsvg-convert draws each size,
ImageMagick stores the smaller ones as 32-bit RGBA images, and the 256 px one is stored as its PNG.
"""
import pathlib
import shutil
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from make_skin import PALETTE, with_palette  # noqa: E402

ROOT = pathlib.Path(__file__).resolve().parent.parent
ICON = ROOT / "package" / "icon"
SIZES = [(16, "Setup-small.svg"), (24, "Setup-small.svg"), (32, "Setup.svg"), (48, "Setup.svg"), (256, "Setup.svg")]


def main() -> None:
    if len(sys.argv) != 2:
        sys.exit("usage: make_icon.py <output .ico, e.g. build/x64/bin/Setup.ico>")
    for tool, package in (("rsvg-convert", "librsvg2-bin"), ("convert", "imagemagick")):
        if shutil.which(tool) is None:
            sys.exit(f"make_icon: {tool} not found; run scripts/install-deps.sh (package {package})")
    out = pathlib.Path(sys.argv[1])
    palette = PALETTE.read_text(encoding="utf-8")
    with tempfile.TemporaryDirectory() as tmp:
        pngs = []
        for size, name in SIZES:
            svg = with_palette((ICON / name).read_text(encoding="utf-8"), palette)
            png = pathlib.Path(tmp) / f"{size}.png"
            drawn = subprocess.run(["rsvg-convert", "--format", "png", "-w", str(size), "-h", str(size)],
                                   input=svg.encode("utf-8"), capture_output=True)
            if drawn.returncode != 0:
                sys.exit(f"make_icon: rsvg-convert failed on {name} at {size} px: "
                         f"{drawn.stderr.decode(errors='replace').strip()}")
            png.write_bytes(drawn.stdout)
            pngs.append(str(png))
        out.parent.mkdir(parents=True, exist_ok=True)
        # ImageMagick stores the small sizes as 32-bit images with their masks; whether it compresses the
        # 256 px one differs between its builds (uncompressed it is 270 KB of the shipped program), so that
        # one is stored as the PNG itself.
        small = pathlib.Path(tmp) / "small.ico"
        stored = subprocess.run(["convert", *pngs[:-1], "-strip", str(small)], capture_output=True)
        if stored.returncode != 0:
            sys.exit(f"make_icon: convert failed: {stored.stderr.decode(errors='replace').strip()}")
        images = ico_entries(small.read_bytes())
        if len(images) != len(SIZES) - 1:
            sys.exit(f"make_icon: convert stored {len(images)} images, not {len(SIZES) - 1}")
        # Recompressed (the same RGBA pixels): rsvg-convert's PNG is some 1.5 KB larger.
        large = pathlib.Path(tmp) / "large.png"
        packed = subprocess.run(["convert", pngs[-1], "-strip", "-define", "png:compression-level=9", "-define",
                                 "png:compression-filter=5", f"PNG32:{large}"], capture_output=True)
        if packed.returncode != 0:
            sys.exit(f"make_icon: convert failed: {packed.stderr.decode(errors='replace').strip()}")
        images.append(((0, 0, 0, 0, 1, 32), large.read_bytes()))
        out.write_bytes(ico_file(images))


def ico_entries(data: bytes) -> list:
    """The images of an .ico file: (width, height, colours, reserved, planes, bits) and the image's bytes."""
    count = struct.unpack_from("<HHH", data, 0)[2]
    entries = []
    for i in range(count):
        *head, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        entries.append((tuple(head), data[offset : offset + size]))
    return entries


def ico_file(entries: list) -> bytes:
    """An .ico file of the given images, in their order."""
    offset = 6 + 16 * len(entries)
    directory, images = b"", b""
    for head, image in entries:
        directory += struct.pack("<BBBBHHII", *head, len(image), offset + len(images))
        images += image
    return struct.pack("<HHH", 0, 1, len(entries)) + directory + images


if __name__ == "__main__":
    main()
