#!/usr/bin/env python3
"""Renders the suite's icon into one .ico: 16, 24, 32, 48 and 256 px.

    python3 scripts/make_icon.py build/x64/bin/Setup.ico

package/icon/Setup.svg is the drawing for 32 px and more, package/icon/Setup-small.svg the one for 16 and
24 px, where the large drawing's details would blur into each other. Both take their colours from the
skin's palette (package/skin/skin.css), inlined as for the skin images. rsvg-convert draws each size and
ImageMagick stores them together, each as 32-bit RGBA (the 256 px image PNG-compressed, as Windows expects).
"""
import pathlib
import shutil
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
        stored = subprocess.run(["convert", *pngs, "-strip", str(out)], capture_output=True)
        if stored.returncode != 0:
            sys.exit(f"make_icon: convert failed: {stored.stderr.decode(errors='replace').strip()}")


if __name__ == "__main__":
    main()
