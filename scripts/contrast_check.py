#!/usr/bin/env python3
"""Checks a screenshot of the setup program's windows in a high-contrast scheme by its pixels.

    contrast_check.py <shot.png> <black|white> [--skip x,y,w,h]...

The plain face draws only solid fills, one-pixel lines and text without smoothing in the scheme's colours,
so every place where two colours meet is where a text or a line lies on what is under it. The check:
every pixel is one of the scheme's colours, and every two neighbouring pixels of different colours
(left and right, above and below) have a contrast ratio of at least 7:1 (WCAG 2 relative luminance).
--skip leaves out a rectangle (the list's check boxes: symbols the system draws in its 3-D colours, not
text). Prints the weakest pair and the ratios found; exits 1 when the check fails. Reads the image
through ImageMagick's convert, as the screenshot script takes it.
"""
import subprocess
import sys

SCHEMES = {
    # window, window text, button face, button text, highlight, highlight text, gray text
    "black": [(0, 0, 0), (255, 255, 255), (0, 0, 0), (255, 255, 255), (26, 235, 255), (0, 0, 0), (63, 242, 63)],
    "white": [(255, 255, 255), (0, 0, 0), (255, 255, 255), (0, 0, 0), (55, 0, 110), (255, 255, 255), (96, 0, 0)],
}
MIN_RATIO = 7.0


def luminance(rgb):
    def channel(v):
        s = v / 255.0
        return s / 12.92 if s <= 0.03928 else ((s + 0.055) / 1.055) ** 2.4

    r, g, b = rgb
    return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b)


def ratio(a, b):
    la, lb = luminance(a), luminance(b)
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)


def read_png(path):
    ppm = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], check=True, capture_output=True).stdout
    # P6 header: magic, width, height, maxval, each followed by whitespace.
    fields, pos = [], 0
    while len(fields) < 4:
        while ppm[pos : pos + 1].isspace():
            pos += 1
        start = pos
        while not ppm[pos : pos + 1].isspace():
            pos += 1
        fields.append(ppm[start:pos])
    pos += 1
    width, height = int(fields[1]), int(fields[2])
    data = ppm[pos:]
    return width, height, data


def main(argv):
    if len(argv) < 3 or argv[2] not in SCHEMES:
        print(__doc__, file=sys.stderr)
        return 2
    path, scheme = argv[1], argv[2]
    skips = []
    rest = argv[3:]
    while rest:
        if rest[0] != "--skip" or len(rest) < 2:
            print(__doc__, file=sys.stderr)
            return 2
        x, y, w, h = (int(v) for v in rest[1].split(","))
        skips.append((x, y, x + w, y + h))
        rest = rest[2:]
    width, height, data = read_png(path)
    palette = set(SCHEMES[scheme])

    def skipped(x, y):
        return any(l <= x < r and t <= y < b for l, t, r, b in skips)

    def pixel(x, y):
        i = 3 * (y * width + x)
        return (data[i], data[i + 1], data[i + 2])

    foreign = {}
    pairs = {}
    for y in range(height):
        for x in range(width):
            if skipped(x, y):
                continue
            p = pixel(x, y)
            if p not in palette:
                foreign[p] = foreign.get(p, 0) + 1
            for nx, ny in ((x + 1, y), (x, y + 1)):
                if nx >= width or ny >= height or skipped(nx, ny):
                    continue
                q = pixel(nx, ny)
                if q != p:
                    key = (min(p, q), max(p, q))
                    pairs[key] = pairs.get(key, 0) + 1
    hexed = lambda c: "#%02X%02X%02X" % c
    failed = False
    if foreign:
        failed = True
        worst = sorted(foreign.items(), key=lambda kv: -kv[1])[:5]
        print("%s: %d pixels outside the scheme, e.g. %s" % (path, sum(foreign.values()),
              ", ".join("%s x%d" % (hexed(c), n) for c, n in worst)))
    found = sorted(((ratio(a, b), a, b, n) for (a, b), n in pairs.items()), key=lambda t: t[0])
    if not found:
        print("%s: no colours meet: nothing drawn" % path)
        return 1
    weakest = found[0]
    for r, a, b, n in found:
        if r < MIN_RATIO:
            failed = True
            print("%s: %s next to %s at %.2f:1 (%d places)" % (path, hexed(a), hexed(b), r, n))
    print("%s: %s scheme, weakest contrast %.2f:1 (%s next to %s), %d colour pairs; %s" % (
        path, scheme, weakest[0], hexed(weakest[1]), hexed(weakest[2]), len(found),
        "FAILED" if failed else "every text and line at 7:1 or more"))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
