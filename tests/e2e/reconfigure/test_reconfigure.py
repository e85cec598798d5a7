"""Reconfigure mode as a user goes through it: the splash, the advanced settings loaded from the
distribution, edits, Setup, the configuration, Save, applying the changes, and the program ending
by itself once the installer server is done."""
import json
import os
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from e2e_support import (configure_dogtail, dev_environment, end_process, find_frame, runtime_folder,  # noqa: E402
                         screenshot, wait_for_node, wait_for_ui as wait_for)

BINARY = sys.argv.pop(1)
DEV = sys.argv.pop(1)
SHOTS = sys.argv.pop(1)
os.environ.setdefault("GTK_MODULES", "gail:atk-bridge")

from dogtail import rawinput, tree  # noqa: E402

configure_dogtail(0.1, 0.02)

SETTINGS = {
    "wslconfbase": {"automount_root": "/win/", "automount_options": "metadata",
                    "network_generatehosts": True, "network_generateresolvconf": True},
    "wslconfadvanced": {"automount_enabled": True, "automount_mountfstab": False, "interop_enabled": True,
                        "interop_appendwindowspath": True, "systemd_enabled": True},
}


def shoot(name):
    screenshot(os.path.join(SHOTS, name + ".png"))


class Reconfigure(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        runtime = runtime_folder(self.dir.name)
        self.log = os.path.join(self.dir.name, "wizard.log")
        self.received = os.path.join(self.dir.name, "received.json")
        env = dev_environment(runtime, DEV, drop=("LC_ALL",), LANG="en_US.UTF-8",
                              passed={"ORNIFEL_DEV_TIMELINE": "STARTING_UP:1,WAITING:posted,RUNNING:2,DONE",
                                      "ORNIFEL_DEV_RECEIVED": self.received,
                                      "ORNIFEL_DEV_SETTINGS": json.dumps(SETTINGS)})
        self.proc = subprocess.Popen([BINARY, "--reconfigure", "--log-file=" + self.log], env=env,
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.addCleanup(self.dir.cleanup)
        self.addCleanup(end_process, self.proc)

    def heading(self, frame, text, timeout=30):
        return wait_for_node(frame, "heading", text, timeout, "the page " + repr(text))

    def node(self, parent, role, name):
        return parent.findChild(lambda n: n.roleName == role and n.name == name, retry=False)

    def retype(self, entry, text):
        entry.click()
        rawinput.keyCombo("<Control>a")
        entry.typeText(text)
        wait_for(lambda: entry.text == text, 5, "the text %r" % text)

    def test_from_the_splash_to_the_end(self):
        frame = find_frame(tree, self)
        started = time.time()

        # The splash stays at least six seconds, then the advanced settings fade in, loaded.
        page = self.heading(frame, "Advanced setup", timeout=40)
        self.assertGreaterEqual(time.time() - started, 5.5)
        location = self.node(frame, "text", "Mount location")
        options = self.node(frame, "text", "Mount option")
        wait_for(lambda: location.text == "/win/", 10, "the loaded mount location")
        self.assertEqual(options.text, "metadata")
        hosts = self.node(frame, "check box", "Enable Host Generation")
        self.assertTrue(hosts.checked)
        self.assertFalse(self.node(frame, "push button", "Go Back").sensitive)

        self.retype(location, "/data/")
        self.retype(options, "metadata,uid=1000")
        hosts.click()
        wait_for(lambda: not hosts.checked, 5, "host generation unticked")
        shoot("e2e_reconfigure_advanced")
        self.node(frame, "push button", "Setup").click()

        self.heading(frame, "Ornifel WSL Configuration - Advanced options")
        interop = wait_for(lambda: self.node(frame, "panel", "Interoperability"), 10, "the interoperability group")
        enabled = self.node(interop, "check box", "Enabled")
        fstab = self.node(frame, "check box", "Mount /etc/fstab")
        wait_for(lambda: not fstab.checked, 10, "the loaded fstab setting")
        self.assertTrue(enabled.checked)
        enabled.click()
        wait_for(lambda: not enabled.checked, 5, "interoperability unticked")
        shoot("e2e_reconfigure_configuration")
        self.node(frame, "push button", "Save").click()

        self.heading(frame, "Setup complete")
        self.assertEqual(self.proc.wait(60), 0)
        del page

        with open(self.received) as f:
            received = json.load(f)
        values = received["values"]
        self.assertEqual(values["wslconfbase"], {"automount_root": "/data/", "automount_options": "metadata,uid=1000",
                                                 "network_generatehosts": False,
                                                 "network_generateresolvconf": True})
        self.assertEqual(values["wslconfadvanced"], {"automount_enabled": True, "automount_mountfstab": False,
                                                     "interop_enabled": False, "interop_appendwindowspath": True,
                                                     "systemd_enabled": True})
        self.assertIn("shutdown", received)
        with open(self.log, encoding="utf-8", errors="replace") as f:
            log = f.read()
        self.assertNotIn("Unhandled exception", log)


if __name__ == "__main__":
    unittest.main()
