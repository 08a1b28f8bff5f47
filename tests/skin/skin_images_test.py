#!/usr/bin/env python3
"""Checks the rendered skin against the window layout that uses it.

    skin_images_test.py <build>/bin/ImageResource

The windows place their controls at fixed coordinates and take each control's size from its image, so an
image edited to another size can push a control out of its window or over its neighbour. Also checked:
every file is 8-bit RGBA; the images that are drawn without their alpha being honoured everywhere are
opaque; and a second rendering of the sources gives the same bytes. The sets of the larger scales (a
folder per percent) hold the same files at the scaled size, and the windows laid out at that scale (every
coordinate scaled as the program scales it) still fit.
"""
import pathlib
import struct
import subprocess
import sys
import tempfile
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
IMAGES = pathlib.Path(sys.argv.pop(1)) if len(sys.argv) > 1 else ROOT / "build" / "x64" / "bin" / "ImageResource"

FILES = [
    "setup_back.png", "popup/popup_01.png",
    "progress_bar/PG_bar02.png", "progress_bar/progress_bg01.png",
    "progress_bar/bar_left.png", "progress_bar/bar_medium.png", "progress_bar/bar_right.png",
    "x/x_n.png", "x/x_d.png", "x/x_o.png", "x/small_n.png", "x/small_d.png", "x/small_o.png",
    "button/n.png", "button/d.png", "button/o.png", "button/un.png",
    "browse_button/n.png", "browse_button/d.png", "browse_button/o.png", "browse_button/un.png",
]
# Image families whose files are one control's states: a state image of another size would change the
# control's drawn area with its state.
FAMILIES = {
    "close": ["x/x_n.png", "x/x_d.png", "x/x_o.png"],
    "minimise": ["x/small_n.png", "x/small_d.png", "x/small_o.png"],
    "button": ["button/n.png", "button/d.png", "button/o.png", "button/un.png"],
    "browse": ["browse_button/n.png", "browse_button/d.png", "browse_button/o.png", "browse_button/un.png"],
    "fill": ["progress_bar/bar_left.png", "progress_bar/bar_medium.png", "progress_bar/bar_right.png"],
}
PROGRESS_WIDTH = 352  # the width the window gives its progress bar
SCALES = (100, 125, 150, 200)  # 100: the folder itself; the others: a folder each


def scaled(length: int, percent: int) -> int:
    """As the program scales a 96-dpi length (MulDiv rounds half away from zero)."""
    return (length * percent * 2 + 100) // 200


def image_path(name: str, percent: int = 100) -> pathlib.Path:
    return IMAGES / name if percent == 100 else IMAGES / str(percent) / name


def header(path: pathlib.Path) -> tuple:
    """Width, height, bit depth and colour type of a PNG file."""
    data = path.read_bytes()[:26]
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        raise AssertionError(f"{path} is not a PNG")
    return struct.unpack(">IIBB", data[16:26])


def size(name: str, percent: int = 100) -> tuple:
    return header(image_path(name, percent))[:2]


def placers(percent: int) -> tuple:
    """A design length scaled, and the rectangle of an image placed at a design point, both at percent."""

    def s(v):
        return scaled(v, percent)

    def rect(x, y, name):
        w, h = size(name, percent)
        return s(x), s(y), s(x) + w, s(y) + h

    return s, rect


# Controls of each window at a scale: name, rectangle (left, top, right, bottom) in client coordinates;
# places (and the sizes not taken from an image) are the 96-dpi design's, scaled.
def main_window(percent: int = 100) -> list:
    s, rect = placers(percent)
    bar_h = size("progress_bar/progress_bg01.png", percent)[1]
    return [
        ("list view", (s(22), s(92), s(22) + s(707), s(92) + s(306))),
        ("minimise", rect(677, 4, "x/small_n.png")),
        ("close", rect(709, 4, "x/x_n.png")),
        ("Clear All", rect(42, 402, "button/n.png")),
        ("Select All", rect(174, 402, "button/n.png")),
        ("destination field", rect(338, 419, "progress_bar/PG_bar02.png")),
        ("browse", rect(659, 414, "browse_button/n.png")),
        ("progress bar", (s(20), s(509), s(20) + s(PROGRESS_WIDTH), s(509) + bar_h)),
        ("Install", rect(473, 506, "button/n.png")),
        ("Leave", rect(605, 506, "button/n.png")),
    ]


def popup(percent: int = 100) -> list:
    s, rect = placers(percent)
    return [
        ("close", rect(351, 4, "x/x_n.png")),
        ("first button", rect(113, 156, "button/n.png")),
        ("second button", rect(245, 156, "button/n.png")),
        ("message text", (s(22), s(45), s(22) + s(360), s(45) + s(16))),  # at least its first line
    ]


def overlap(a, b) -> bool:
    return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]


def min_alpha(path: pathlib.Path) -> int:
    out = subprocess.run(["convert", str(path), "-alpha", "extract", "-format", "%[fx:round(255*minima)]", "info:"],
                         capture_output=True, text=True, check=True).stdout
    return int(float(out))


class SkinImages(unittest.TestCase):
    def test_every_file_is_8_bit_rgba(self):
        for percent in SCALES:
            for name in FILES:
                with self.subTest(name, percent=percent):
                    self.assertTrue(image_path(name, percent).is_file(), f"{name} missing")
                    self.assertEqual(header(image_path(name, percent))[2:], (8, 6), f"{name} is not 8-bit RGBA")

    def test_each_scale_has_every_image_at_the_scaled_size(self):
        for percent in SCALES[1:]:
            for name in FILES:
                with self.subTest(name, percent=percent):
                    w, h = size(name)
                    self.assertEqual(size(name, percent), (scaled(w, percent), scaled(h, percent)))

    def test_state_images_of_a_control_share_one_size(self):
        for percent in SCALES:
            for family, names in FAMILIES.items():
                with self.subTest(family, percent=percent):
                    if family == "fill":  # the slices share only their height
                        self.assertEqual(len({size(n, percent)[1] for n in names}), 1, names)
                    else:
                        self.assertEqual(len({size(n, percent) for n in names}), 1, names)

    def test_controls_fit_their_window_without_overlapping(self):
        for percent in SCALES:
            self.check_window_fits(percent)

    def check_window_fits(self, percent):
        for window, controls in (("setup_back.png", main_window(percent)), ("popup/popup_01.png", popup(percent))):
            width, height = size(window, percent)
            for name, (left, top, right, bottom) in controls:
                with self.subTest(window=window, control=name, percent=percent):
                    # A margin of at least one pixel keeps every control inside the drawn outline.
                    self.assertTrue(left >= 1 and top >= 1 and right <= width - 1 and bottom <= height - 1,
                                    f"{name} {left},{top}-{right},{bottom} outside {width}x{height}")
            for i, (a, ra) in enumerate(controls):
                for b, rb in controls[i + 1 :]:
                    with self.subTest(window=window, pair=(a, b), percent=percent):
                        self.assertFalse(overlap(ra, rb), f"{a} {ra} overlaps {b} {rb}")

    def test_progress_fill_fits_its_track(self):
        track_w, track_h = size("progress_bar/progress_bg01.png")
        left_w, fill_h = size("progress_bar/bar_left.png")
        right_w = size("progress_bar/bar_right.png")[0]
        self.assertEqual(track_w, PROGRESS_WIDTH, "the track is drawn at its own width inside the bar")
        # The fill is drawn 1 pixel in from the track's top-left corner and grows to its width - 2.
        self.assertLessEqual(fill_h, track_h - 2)
        self.assertLessEqual(left_w + right_w, track_w - 2)

    def test_images_drawn_as_background_are_opaque(self):
        # The backgrounds fill their windows, and the field and the track are blended with straight alpha
        # over premultiplied data, which darkens partly transparent pixels.
        for percent in SCALES:
            for name in ("setup_back.png", "popup/popup_01.png", "progress_bar/PG_bar02.png",
                         "progress_bar/progress_bg01.png"):
                with self.subTest(name, percent=percent):
                    self.assertEqual(min_alpha(image_path(name, percent)), 255)

    def test_rendering_is_reproducible(self):
        with tempfile.TemporaryDirectory() as tmp:
            subprocess.run([sys.executable, str(ROOT / "scripts" / "make_skin.py"), tmp], check=True,
                           capture_output=True)
            for percent in SCALES:
                for name in FILES:
                    with self.subTest(name, percent=percent):
                        rendered = pathlib.Path(tmp) / name if percent == 100 else pathlib.Path(tmp) / str(percent) / name
                        self.assertEqual(rendered.read_bytes(), image_path(name, percent).read_bytes())


if __name__ == "__main__":
    unittest.main(verbosity=2)
