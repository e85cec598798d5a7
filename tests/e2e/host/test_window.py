"""The host's window as a user sees it: 960 by 680, fixed size, a close button only. Under X the
size hints are read from the server; under Wayland (GDK_BACKEND=wayland) from what the program
tells the compositor, in its own protocol log (WAYLAND_DEBUG)."""
import os
import re
import subprocess
import sys
import tempfile
import time
import unittest

BINARY = sys.argv.pop(1)
WAYLAND = os.environ.get("GDK_BACKEND") == "wayland"
os.environ.setdefault("GTK_MODULES", "gail:atk-bridge")

from dogtail import config  # noqa: E402
from dogtail import tree  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from e2e_support import end_process, find_application  # noqa: E402

config.config.searchShowingOnly = True
config.config.defaultDelay = 0.2
config.config.searchCutoffCount = 40


class HostWindow(unittest.TestCase):
    def setUp(self):
        self.runtime = tempfile.TemporaryDirectory()
        env = dict(os.environ, XDG_RUNTIME_DIR=self.runtime.name, GTK_MODULES="gail:atk-bridge")
        log = os.path.join(self.runtime.name, "wizard.log")
        self.protocol = None
        if WAYLAND:
            env["WAYLAND_DEBUG"] = "client"
            self.protocol = open(os.path.join(self.runtime.name, "protocol"), "w+")
            self.addCleanup(self.protocol.close)
        self.proc = subprocess.Popen([BINARY, "--log-file=" + log], env=env, stdin=subprocess.DEVNULL,
                                     stderr=self.protocol)

    def tearDown(self):
        end_process(self.proc)
        self.runtime.cleanup()

    def find_app(self):
        app = find_application(tree)
        if app is None:
            self.fail("the window never appeared")
        return app

    def window_id(self):
        out = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout
        for line in out.splitlines():
            m = re.match(r"\s+(0x[0-9a-f]+) .*\(\"ornifel_wsl_setup\" ", line)
            if m:
                return m.group(1)
        return None

    def test_fixed_size_window_with_only_a_close_button(self):
        app = self.find_app()
        frame = app.child(roleName="frame", recursive=False)
        # The default size is the window's content; the header bar and borders come on top.
        boxes = frame.findChildren(lambda n: n.roleName in ("filler", "panel"))
        content = [n for n in boxes if tuple(n.size) == (960, 680)]
        self.assertTrue(content, [tuple(n.size) for n in boxes])

        # Outside the content (whose pages have buttons of their own), the header bar's only one.
        def inside(node, ancestor):
            while node is not None:
                if node == ancestor:
                    return True
                node = node.parent
            return False
        buttons = [b for b in frame.findChildren(lambda n: n.roleName == "push button")
                   if b.showing and not inside(b, content[0])]
        self.assertEqual([b.name for b in buttons], ["Close"])

        minimum, maximum = self.wayland_size_limits() if WAYLAND else self.x_size_limits()
        self.assertTrue(minimum and maximum and minimum != (0, 0), (minimum, maximum))
        self.assertEqual(minimum, maximum)  # the window manager cannot resize it

    def x_size_limits(self):
        wid = self.window_id()
        self.assertIsNotNone(wid)
        hints = subprocess.run(["xprop", "-id", wid, "WM_NORMAL_HINTS"], capture_output=True, text=True).stdout
        minimum = re.search(r"minimum size: (\d+) by (\d+)", hints)
        maximum = re.search(r"maximum size: (\d+) by (\d+)", hints)
        return minimum and tuple(map(int, minimum.groups())), maximum and tuple(map(int, maximum.groups()))

    def wayland_size_limits(self):
        """The last minimum and maximum size the window asked the compositor for."""
        self.protocol.seek(0)
        text = self.protocol.read()
        limits = {}
        for kind, width, height in re.findall(r"xdg_toplevel@\d+\.set_(min|max)_size\((\d+), (\d+)\)", text):
            limits[kind] = (int(width), int(height))
        return limits.get("min"), limits.get("max")


class SecondStart(HostWindow):
    def test_a_second_start_shows_the_running_window_instead_of_another(self):
        app = self.find_app()
        env = dict(os.environ, XDG_RUNTIME_DIR=self.runtime.name)
        second = subprocess.run([BINARY, "--log-file=" + os.path.join(self.runtime.name, "second.log")], env=env,
                                stdin=subprocess.DEVNULL, capture_output=True, timeout=30)
        self.assertEqual(second.returncode, 0)
        time.sleep(1)
        frames = [f for f in app.children if f.roleName == "frame"]
        self.assertEqual(len(frames), 1)
        self.assertIsNone(self.proc.poll())  # the first one runs on

    test_fixed_size_window_with_only_a_close_button = None


if __name__ == "__main__":
    unittest.main(verbosity=2)
