"""The window on a screen smaller than its fixed size (1024x600, or a large screen at scale 2):
it fits the screen, and on every page of both flows nothing is cut off. What lies outside the
window's view is inside a scrolling view that can scroll to it, and the page's buttons show.
Screenshots of every page go to the build folder (small_<screen>_<flow>_<page>.png).

    test_small_screen.py BINARY DEV_TOOLS SOURCE SHOTS SCREEN_NAME   (GDK_SCALE as the screen's)"""
import json
import os
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
sys.path.insert(0, os.path.join(HERE, "..", "a11y_audit"))
from e2e_support import (configure_dogtail, dev_environment, end_process, find_frame, listening_line,  # noqa: E402
                         read_text, runtime_folder, screenshot, set_event, wait_for_node, wait_for_ui as wait_for)

BINARY, DEV, SOURCE, SHOTS, SCREEN = sys.argv[1:6]
del sys.argv[1:6]
DISTRO = "Ornifel-Preview"
os.environ.setdefault("GTK_MODULES", "gail:atk-bridge")

from dogtail import tree  # noqa: E402

import audit  # noqa: E402

configure_dogtail(0.1, 0.03)

with open(os.path.join(SOURCE, "app", "l10n", "app_en.arb"), encoding="utf-8") as f:
    EN = {k: v for k, v in json.load(f).items() if not k.startswith("@")}
CONTINUE = "Continue"


def screen_size():
    """The screen in the window's (logical) pixels."""
    out = subprocess.run(["xdpyinfo"], capture_output=True, text=True, check=True).stdout
    width, height = next(line.split()[1] for line in out.splitlines() if "dimensions:" in line).split("x")
    scale = int(os.environ.get("GDK_SCALE", "1"))
    return int(width) // scale, int(height) // scale


def scroll_bars(pane):
    """The orientations in which a scrolling view shows a scroll bar."""
    kinds = set()
    for child in pane.children:
        if child.role == "scroll bar":
            kinds.add("horizontal" if child.box[2] > child.box[3] else "vertical")
    return kinds


def cut_off(frame, screen):
    """Every place where the page shows less than it holds: the window beyond the screen, a text
    or control outside the window, or outside a scrolling view that cannot scroll to it."""
    root = audit.read_tree(frame)
    findings = []
    if not audit.inside(root.box, (0, 0, *screen), slack=0):
        findings.append("the window at %s is not inside the screen %dx%d" % (root.box, *screen))
    for node in root.descendants():
        if node.role not in audit.TEXT_ROLES | audit.CONTROL_ROLES or node.box[2] <= 0 or node.box[3] <= 0:
            continue
        if not (node.name.strip() or node.focusable):
            continue
        pane = next((a for a in node.ancestors() if a.role == "scroll pane"), None)
        # The outermost view that scrolls is the window's own: inside it, what is out of sight must scroll.
        holder = pane.box if pane else root.box
        if audit.inside(node.box, holder):
            continue
        x, y, w, h = node.box
        hx, hy, hw, hh = holder
        needed = set()
        if x < hx - 1 or x + w > hx + hw + 1:
            needed.add("horizontal")
        if y < hy - 1 or y + h > hy + hh + 1:
            needed.add("vertical")
        missing = needed - (scroll_bars(pane) if pane else set())
        if missing:
            findings.append("%s at %s is cut off by %s at %s (no %s scrolling)"
                            % (node, node.box, pane or "the window", holder, " or ".join(sorted(missing))))
    return findings


class Run:
    def __init__(self, test, flow, args=(), settings=None):
        self.test, self.flow = test, flow
        self.dir = tempfile.TemporaryDirectory()
        test.addCleanup(self.dir.cleanup)
        runtime = runtime_folder(self.dir.name)
        self.log = os.path.join(self.dir.name, "wizard.log")
        env = dev_environment(runtime, DEV, drop=("LC_ALL", "LC_MESSAGES", "GTK_THEME", "GDK_DPI_SCALE"),
                              LANG="en_US.UTF-8",
                              passed={"ORNIFEL_DEV_TIMELINE": "STARTING_UP:1,WAITING:posted,RUNNING:3,DONE",
                                      "ORNIFEL_DEV_RECEIVED": os.path.join(self.dir.name, "received.json"),
                                      "ORNIFEL_DEV_SETTINGS": json.dumps(settings or {})})
        self.env = env
        self.proc = subprocess.Popen([BINARY, "--log-file=" + self.log, "--log-level=debug", *args], env=env, stdin=subprocess.PIPE,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        test.addCleanup(end_process, self.proc)
        self.frame = find_frame(tree, test)
        self.screen = screen_size()
        self.findings = []

    def find(self, role, name, timeout=30):
        return wait_for_node(self.frame, role, name, timeout)

    def check(self, page, heading, buttons=()):
        self.find("heading", heading, 40)
        time.sleep(1)  # the page has slid in and been laid out
        screenshot(os.path.join(SHOTS, "small_%s_%s_%s.png" % (SCREEN, self.flow, page)))
        found = cut_off(self.frame, self.screen)
        # The page's buttons show without scrolling.
        root = audit.read_tree(self.frame)
        for name in buttons:
            shown = [n for n in audit.all_nodes(root) if n.role == "push button" and n.name == name]
            if not shown or not audit.inside(shown[0].box, (0, 0, *self.screen), slack=0):
                found.append("the button %r is not in sight: %s" % (name, [n.box for n in shown]))
        self.findings.append((page, found))

    def press(self, name):
        self.find("push button", name).doActionNamed("click")

    def set_event(self, which):
        set_event(DEV, DISTRO, which, self.env)

    def wait_log(self, text, timeout=30):
        wait_for(lambda: text in read_text(self.log), timeout, repr(text))

    def assert_nothing_cut_off(self):
        message = audit.report(self.findings)
        if message:
            self.test.fail("on a %dx%d screen:\n%s" % (*self.screen, message))


class SmallScreen(unittest.TestCase):
    def test_setup_flow_fits_the_screen(self):
        run = Run(self, "setup")
        run.proc.stdin.write(b"Unpacking the distribution\n")
        run.proc.stdin.flush()
        run.check("slides", EN["installationSlidesWelcome"])
        run.find("toggle button", EN["installationSlidesJournalButton"]).doActionNamed("click")
        run.check("journal", EN["installationSlidesWelcome"])
        run.wait_log(listening_line(DISTRO, "registered"))
        run.set_event("registered")
        run.check("language", EN["selectLanguageTitle"], buttons=[CONTINUE])
        run.press(CONTINUE)
        run.check("profile", EN["profileSetupTitle"], buttons=[CONTINUE])
        run.assert_nothing_cut_off()

    def test_reconfigure_flow_fits_the_screen(self):
        run = Run(self, "reconfigure", args=["--reconfigure"],
                  settings={"wslconfbase": {"automount_root": "/win/"}})
        run.check("advanced", EN["advancedSetupTitle"], buttons=[EN["setupButton"]])
        run.press(EN["setupButton"])
        run.check("configuration", EN["configurationUITitle"], buttons=[EN["saveButton"]])
        run.assert_nothing_cut_off()


if __name__ == "__main__":
    unittest.main(verbosity=2)
