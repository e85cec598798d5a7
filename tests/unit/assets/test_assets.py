"""The application's pictures: every one the program names is beside the executable and loads, the
slides' SVGs scale (a view box), render cleanly and are rasterised at 1x and 2x for the program, and
our scripts, run again, draw the committed files.

Usage: test_assets.py BUILT_ASSETS_DIR SOURCE_DIR [unittest arguments]
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

import gi

gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf  # noqa: E402

BUILT = sys.argv.pop(1)
SOURCE = sys.argv.pop(1)
TOOLS = os.path.join(SOURCE, "tools", "assets")

SLIDES = [
    "1-Ornifel_on_WSL.svg",
    "2-Ornifel_WSL_for_Web_Dev.svg",
    "3-Ornifel_WSL_for_Data_Science.svg",
    "4-Ornifel_WSL_for_Graphical_Apps.svg",
    "5-Ornifel_WSL_for_DevOps.svg",
    "6-Ornifel_WSL_for_Enterprises.svg",
    "7-Ornifel_Logo_TAG.svg",
]
# What the program loads for each slide: the SVG rasterised at 1x and 2x.
SLIDE_PNGS = [n[:-4] + ".png" for n in SLIDES] + [n[:-4] + "@2x.png" for n in SLIDES]
BACKGROUNDS = ["Ornifel_WSL_bgrd_x1.png", "Ornifel_WSL_bgrd_x2.png"]
SPLASHES = ["splash_animation.gif", "splash_animation@2x.gif"]


def load(path):
    return GdkPixbuf.Pixbuf.new_from_file(path)


class Pictures(unittest.TestCase):
    def test_every_named_picture_is_beside_the_executable_and_loads(self):
        for name in SLIDE_PNGS + BACKGROUNDS + SPLASHES:
            with self.subTest(name):
                path = os.path.join(BUILT, name)
                self.assertTrue(os.path.isfile(path), path)
                picture = load(path)
                self.assertGreater(picture.get_width(), 0)
                self.assertGreater(picture.get_height(), 0)

    def test_the_double_scale_pictures_have_twice_the_pixels(self):
        x1, x2 = (load(os.path.join(BUILT, n)) for n in BACKGROUNDS)
        self.assertEqual((x2.get_width(), x2.get_height()), (2 * x1.get_width(), 2 * x1.get_height()))
        # The 2x splash is the 960x680 window in device pixels, so it is drawn pixel for pixel.
        splash = GdkPixbuf.PixbufAnimation.new_from_file(os.path.join(BUILT, SPLASHES[1]))
        self.assertFalse(splash.is_static_image())
        self.assertEqual((splash.get_width(), splash.get_height()), (1920, 1360))

    def test_no_svg_is_beside_the_executable(self):
        self.assertEqual([n for n in os.listdir(BUILT) if n.endswith(".svg")], [])

    def test_slide_pictures_are_rasterised_at_twice_the_pixels_for_2x(self):
        for name in SLIDES:
            with self.subTest(name):
                x1 = load(os.path.join(BUILT, name[:-4] + ".png"))
                x2 = load(os.path.join(BUILT, name[:-4] + "@2x.png"))
                self.assertEqual((x2.get_width(), x2.get_height()), (2 * x1.get_width(), 2 * x1.get_height()))
                self.assertTrue(x1.get_has_alpha())

    def test_slide_pictures_are_small_scalable_svgs(self):
        for name in SLIDES:
            with self.subTest(name):
                path = os.path.join(SOURCE, "assets", name)
                self.assertLess(os.path.getsize(path), 12 * 1024)
                root = ET.parse(path).getroot()
                self.assertEqual(root.tag, "{http://www.w3.org/2000/svg}svg")
                box = [float(v) for v in root.get("viewBox", "").split()]
                self.assertEqual(len(box), 4, "no view box")
                self.assertGreater(box[2], 0)
                self.assertGreater(box[3], 0)
                # Rendered well above its own size: the view box scales it, not a bitmap.
                big = GdkPixbuf.Pixbuf.new_from_file_at_size(path, 1200, 1200)
                self.assertEqual((big.get_width(), big.get_height()), (1200, 1200))

    @unittest.skipUnless(shutil.which("rsvg-convert"), "needs rsvg-convert (librsvg2-bin)")
    def test_slide_pictures_render_without_warnings(self):
        with tempfile.TemporaryDirectory() as scratch:
            for name in SLIDES:
                with self.subTest(name):
                    run = subprocess.run(["rsvg-convert", "-o", os.path.join(scratch, "out.png"),
                                          os.path.join(SOURCE, "assets", name)], capture_output=True, text=True)
                    self.assertEqual(run.returncode, 0, run.stderr)
                    self.assertEqual(run.stderr, "")


class Reproducible(unittest.TestCase):
    """The committed files are our scripts' output. SVG and GIF bytes must match (our own text and
    our own encoder); the PNGs' compressed bytes depend on the zlib build, so their decoded pixels
    are compared, allowing one level of difference for floating-point rounding."""

    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        for script in ("make_slide_pictures.py", "make_splash_animation.py"):
            subprocess.run([sys.executable, os.path.join(TOOLS, script), cls.scratch.name], check=True,
                           stdout=subprocess.DEVNULL)

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def committed(self, name):
        return os.path.join(SOURCE, "assets", name)

    def drawn(self, name):
        return os.path.join(self.scratch.name, name)

    def test_svgs_and_gifs_are_what_the_scripts_draw(self):
        for name in SLIDES + SPLASHES:
            with self.subTest(name):
                with open(self.committed(name), "rb") as a, open(self.drawn(name), "rb") as b:
                    self.assertTrue(a.read() == b.read(), f"{name} differs from the script's output")

    def test_backgrounds_are_what_the_script_draws(self):
        for name in BACKGROUNDS:
            with self.subTest(name):
                a, b = load(self.committed(name)), load(self.drawn(name))
                self.assertEqual((a.get_width(), a.get_height(), a.get_n_channels(), a.get_has_alpha()),
                                 (b.get_width(), b.get_height(), b.get_n_channels(), b.get_has_alpha()))
                pa, pb = a.get_pixels(), b.get_pixels()
                self.assertEqual(len(pa), len(pb))
                if pa != pb:
                    worst = max(abs(x - y) for x, y in zip(pa, pb))
                    self.assertLessEqual(worst, 1, f"{name}: pixels differ by up to {worst}")

    def test_the_scripts_write_nothing_else(self):
        self.assertEqual(sorted(os.listdir(self.scratch.name)), sorted(SLIDES + BACKGROUNDS + SPLASHES))


if __name__ == "__main__":
    unittest.main()
