"""The first page of the real program, driven through AT-SPI: the journal read from standard
input shows behind the terminal button, and a server that never comes up brings the error
screen, whose commands name the distribution given on the command line."""
import os
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from e2e_support import (dev_environment, end_process, find_application, listening_line, read_text,  # noqa: E402
                         runtime_folder, set_event, wait_for, write_script)

BINARY = sys.argv.pop(1)
DEV = sys.argv.pop(1)
DISTRO = "Ornifel-E2E"

os.environ.setdefault("GTK_MODULES", "gail:atk-bridge")
from dogtail import config, tree  # noqa: E402

config.config.searchShowingOnly = True
config.config.defaultDelay = 0.2


class Wizard:
    """One run of the program in a private runtime folder; `server` stands in for the installer server."""

    def __init__(self, server=None):
        self.dir = tempfile.TemporaryDirectory()
        runtime = runtime_folder(self.dir.name)
        self.log = os.path.join(self.dir.name, "wizard.log")
        env = dev_environment(runtime, DEV, passed={"ORNIFEL_DEV_TIMELINE": "STARTING_UP:120"})
        if server:
            env["ORNIFEL_DEV_WSL_SETUP"] = write_script(os.path.join(self.dir.name, "server"), server)
        self.env = env
        self.proc = subprocess.Popen([BINARY, "--distro-name=" + DISTRO, "--log-file=" + self.log, "--log-level=debug"],
                                     env=env, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        self.app = find_application(tree)
        if self.app is None:
            raise AssertionError("the window never appeared")

    def log_text(self):
        return read_text(self.log)

    def journal(self, text):
        self.proc.stdin.write(text)
        self.proc.stdin.flush()

    def set_registered(self):
        wait_for(lambda: listening_line(DISTRO) in self.log_text(), 30, "the event listeners")
        set_event(DEV, DISTRO, "registered", self.env)

    def find(self, role, name):
        return next((n for n in self.app.findChildren(lambda n: n.roleName == role and n.name == name)
                     if n.showing), None)

    def close(self):
        self.proc.stdin.close()
        end_process(self.proc)
        self.dir.cleanup()


class InstallationSlides(unittest.TestCase):
    def test_the_journal_from_standard_input_shows_behind_the_terminal_button(self):
        w = Wizard()
        self.addCleanup(w.close)
        w.journal(b"first line of the journal\nsecond line\n")
        button = wait_for(lambda: w.find("toggle button", "Installation journal"), 20, "the journal button")
        self.assertIsNone(w.find("text", "Installation journal"))
        button.click()
        view = wait_for(lambda: w.find("text", "Installation journal"), 10, "the journal")
        wait_for(lambda: "second line" in view.text, 10, "the lines")
        self.assertEqual(view.text, "first line of the journal\nsecond line")
        w.journal(b"third line\n")
        wait_for(lambda: view.text.endswith("\nthird line"), 10, "a later line")
        self.assertTrue(w.find("label", "Unpacking the distro"))

        w.journal(b"Error: the root file system cannot be unpacked\n")
        wait_for(lambda: w.find("label", "Something went wrong."), 10, "the error in the status line")
        button.click()  # the journal goes; the error screen is under it
        wait_for(lambda: w.find("heading", "Oh, no!"), 10, "the error screen")

    def test_a_server_that_never_comes_up_brings_the_error_screen_naming_the_distribution(self):
        w = Wizard(server="#!/bin/sh\nexit 1\n")
        self.addCleanup(w.close)
        wait_for(lambda: w.find("label", "Unpacking the distro"), 20, "the first page")
        w.set_registered()
        # The launcher ended: the error screen comes at once, not after the readiness wait's 30 seconds.
        started = time.time()
        wait_for(lambda: w.find("label", "Something went wrong."), 90, "the error in the status line")
        self.assertLess(time.time() - started, 15)
        self.assertTrue(w.find("heading", "Oh, no!"))
        self.assertTrue(w.find("label", "Cause: the installer did not start"))
        commands = "$ wsl --unregister %s\n$ wsl --shutdown\n$ ornifel2204.exe" % DISTRO
        self.assertTrue(w.find("text", commands))
        self.assertTrue(w.find("push button", "Copy commands"))
        self.assertTrue(w.find("push button", "Close"))
        # The start-up's failure is still logged as it always was.
        wait_for(lambda: "The installer server did not come up" in w.log_text(), 60, "the failure in the log")
        wait_for(lambda: "Unhandled exception" in w.log_text(), 10, "the uncaught error in the log")


if __name__ == "__main__":
    unittest.main(verbosity=2)
