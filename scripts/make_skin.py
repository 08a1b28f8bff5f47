#!/usr/bin/env python3
"""Renders the window skin: every package/skin/**/*.svg into <out>/<same path>.png at 100 % (96 dpi),
and again at each larger scale into <out>/<percent>/<same path>.png (125, 150 and 200).

    python3 scripts/make_skin.py build/x64/bin/ImageResource

A scaled image is drawn from the vector source at its own size, so it stays sharp; its size is the 100 %
size times the scale, rounded half up, as the program scales its coordinates (MulDiv). The program takes
a scale's own set, and for other scales the nearest larger set, reduced.

Each SVG links the shared palette package/skin/skin.css; it is inlined here because rsvg-convert loads no
stylesheet from a parent folder. rsvg-convert (librsvg2-bin) draws the image; ImageMagick stores it as
8-bit RGBA with no metadata, since cairo writes an opaque image as RGB and the program expects 32-bit
images. The same sources and tools give byte-identical files. Each result is checked against the size
its SVG declares.
"""
import pathlib
import re
import shutil
import struct
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
SKIN = ROOT / "package" / "skin"
PALETTE = SKIN / "skin.css"

STYLESHEET_LINK = re.compile(r"<\?xml-stylesheet[^>]*\?>\s*")
SVG_OPEN = re.compile(r"<svg\b[^>]*>")
SIZE = re.compile(r'\bwidth="(\d+)"\s+height="(\d+)"')
# The scales that get a set of their own besides 100 %; the program knows the same list.
SCALES = (125, 150, 200)


def declared_size(svg: str, name: str) -> tuple:
    root = SVG_OPEN.search(svg)
    size = SIZE.search(root.group(0)) if root else None
    if not size:
        sys.exit(f"make_skin: {name} declares no width and height in pixels on its <svg> element")
    return int(size.group(1)), int(size.group(2))


def with_palette(svg: str, palette: str) -> str:
    svg = STYLESHEET_LINK.sub("", svg, count=1)
    root = SVG_OPEN.search(svg)
    style = f"<style type=\"text/css\"><![CDATA[\n{palette}\n]]></style>"
    return svg[: root.end()] + style + svg[root.end() :]


def png_header(data: bytes) -> tuple:
    """Width, height, bit depth and colour type of a PNG."""
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        return 0, 0, 0, 0
    return struct.unpack(">IIBB", data[16:26])


def scaled(length: int, percent: int) -> int:
    """length x percent / 100 rounded half up, as MulDiv rounds positive values."""
    return (length * percent * 2 + 100) // 200


def render(src: pathlib.Path, dst: pathlib.Path, palette: str, percent: int = 100) -> None:
    name = src.relative_to(SKIN).as_posix()
    svg = src.read_text(encoding="utf-8")
    width, height = declared_size(svg, name)
    size = []
    if percent != 100:
        width, height = scaled(width, percent), scaled(height, percent)
        size = ["--width", str(width), "--height", str(height)]
    drawn = subprocess.run(["rsvg-convert", "--format", "png", *size], input=with_palette(svg, palette).encode("utf-8"),
                           capture_output=True)
    if drawn.returncode != 0:
        sys.exit(f"make_skin: rsvg-convert failed on {name}: {drawn.stderr.decode(errors='replace').strip()}")
    dst.parent.mkdir(parents=True, exist_ok=True)
    stored = subprocess.run(["convert", "png:-", "-strip", f"PNG32:{dst}"], input=drawn.stdout,
                            capture_output=True)
    if stored.returncode != 0:
        sys.exit(f"make_skin: convert failed on {name}: {stored.stderr.decode(errors='replace').strip()}")
    got = png_header(dst.read_bytes())
    if got != (width, height, 8, 6):
        sys.exit(f"make_skin: {dst} came out as {got[0]}x{got[1]} depth {got[2]} type {got[3]}, "
                 f"expected {width}x{height} 8-bit RGBA")


def main() -> None:
    if len(sys.argv) != 2:
        sys.exit("usage: make_skin.py <output folder, e.g. build/x64/bin/ImageResource>")
    for tool, package in (("rsvg-convert", "librsvg2-bin"), ("convert", "imagemagick")):
        if shutil.which(tool) is None:
            sys.exit(f"make_skin: {tool} not found; run scripts/install-deps.sh (package {package})")
    out = pathlib.Path(sys.argv[1])
    palette = PALETTE.read_text(encoding="utf-8")
    sources = sorted(SKIN.rglob("*.svg"))
    if not sources:
        sys.exit(f"make_skin: no SVG under {SKIN}")
    for src in sources:
        rel = src.relative_to(SKIN).with_suffix(".png")
        render(src, out / rel, palette)
        for percent in SCALES:
            render(src, out / str(percent) / rel, palette, percent)
    print(f"make_skin: {len(sources)} images in {out}, and at {', '.join(f'{p} %' for p in SCALES)} in "
          f"{', '.join(str(p) for p in SCALES)}/")


if __name__ == "__main__":
    main()
