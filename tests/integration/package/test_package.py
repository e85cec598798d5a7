"""The Debian package: built by tools/build-deb out of a copy of the source, unpacked into a
scratch root and run from there, and checked by lintian.

  test_package.py SOURCE_DIR OUTPUT_DIR
"""
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

SOURCE = Path(sys.argv.pop(1))
OUTPUT = Path(sys.argv.pop(1))
INSTALL_DIR = Path("usr/lib/ornifel-wsl-setup")


def project_version():
    text = (SOURCE / "CMakeLists.txt").read_text(encoding="utf-8")
    return re.search(r"project\(\s*\S+\s+VERSION\s+([0-9.]+)", text).group(1)


class Package(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        started = time.monotonic()
        build = subprocess.run([SOURCE / "tools" / "build-deb", OUTPUT], stdin=subprocess.DEVNULL,
                               capture_output=True, text=True, timeout=1800)
        if build.returncode != 0:
            raise AssertionError("tools/build-deb failed:\n" + build.stdout[-6000:] + build.stderr[-6000:])
        print(f"package built in {time.monotonic() - started:.0f} s", file=sys.stderr)
        debs = sorted(OUTPUT.glob("ornifel-wsl-setup_*.deb"))
        if len(debs) != 1:
            raise AssertionError(f"expected one package in {OUTPUT}, found {debs}")
        cls.deb = debs[0]
        cls.root = Path(tempfile.mkdtemp(prefix="package_root_"))
        subprocess.run(["dpkg", "-x", cls.deb, cls.root], check=True)

    @classmethod
    def tearDownClass(cls):
        if hasattr(cls, "root"):
            shutil.rmtree(cls.root)

    def field(self, name):
        return subprocess.run(["dpkg-deb", "-f", self.deb, name], capture_output=True, text=True,
                              check=True).stdout.strip()

    def test_version_and_maintainer_come_from_the_project(self):
        self.assertRegex(self.field("Version"), rf"^{re.escape(project_version())}-\d+$")
        self.assertEqual(self.field("Maintainer"), "Ornifel WSL team <wsl@ornifel.org>")

    def test_a_library_opened_at_first_use_is_a_dependency_all_the_same(self):
        # The module loads libsoup at its first request, so the package's shared-library
        # dependencies no longer name it.
        depends = [d.strip().split(" ")[0] for d in self.field("Depends").split(",")]
        self.assertIn("libsoup-3.0-0", depends)

    def test_the_host_finds_its_module_and_assets_beside_it_through_the_link(self):
        link = self.root / "usr/bin/ornifel_wsl_setup"
        self.assertTrue(link.is_symlink())
        self.assertFalse(os.path.isabs(os.readlink(link)), "the link must stay inside the package root")
        self.assertEqual(link.resolve(), (self.root / INSTALL_DIR / "ornifel_wsl_setup").resolve())
        for part in ("lib/libsetup_app.so", "lib/libornifel_engine.so", "lib/libwindow_control_plugin.so",
                     "assets/splash_animation.gif"):
            self.assertTrue((self.root / INSTALL_DIR / part).is_file(), part)
        self.assertEqual(list((self.root / "usr").glob("**/*test*")), [])

        env = {k: v for k, v in os.environ.items()
               if k not in ("LD_LIBRARY_PATH", "LIVE_RUN", "LOG_FILE", "LOG_LEVEL")}
        run = subprocess.run([link, "--help"], env=env, stdin=subprocess.DEVNULL, capture_output=True,
                             text=True, timeout=60)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertTrue(run.stdout.startswith("Usage: ornifel_wsl_setup [options]\n\nOptions:\n-h, --help"),
                        run.stdout)
        self.assertIn('    --distro-name=<WSL Distribution name>    The name under which the distribution '
                      'is being registered on WSL.\n', run.stdout)

    def test_the_manual_page_is_the_usage_text(self):
        page = gzip.decompress((self.root / "usr/share/man/man1/ornifel_wsl_setup.1.gz").read_bytes()).decode()
        self.assertIn('.TH ORNIFEL_WSL_SETUP "1"', page)
        for option in ("dry\\-run", "log\\-file=", "log\\-level=", "reconfigure", "prefill=", "distro\\-name="):
            self.assertIn(option, page)
        self.assertIn("/var/log/installer/ornifel_wsl_setup.log", page)

    def test_lintian_finds_no_errors(self):
        lint = subprocess.run(["lintian", "--fail-on", "error", "--tag-display-limit", "0", self.deb],
                              capture_output=True, text=True, timeout=600)
        print(lint.stdout, file=sys.stderr)
        self.assertEqual(lint.returncode, 0, lint.stdout + lint.stderr)
        self.assertNotRegex(lint.stdout, r"(?m)^E: ")


if __name__ == "__main__":
    unittest.main(verbosity=2)
