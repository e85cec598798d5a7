"""The real program started in a hostile environment: every port of the server's range taken,
a log folder that cannot be made, a directory where the log link belongs, a LANG that names no
installed locale. It says what is wrong once, where the user looks, and never crashes."""
import os
import resource
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from e2e_support import dev_environment, end_process, find_application, runtime_folder  # noqa: E402

BINARY = sys.argv.pop(1)
DEV = sys.argv.pop(1)
APP = "ornifel_wsl_setup"
# The wizard draws the installer server's port from these.
LOWEST_PORT, HIGHEST_PORT = 49152, 60998


def installed_locales():
    out = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout
    return {name.lower().replace("utf-8", "utf8") for name in out.split()}


class Run:
    """One run of the program; its standard output and error are collected as they come."""

    def __init__(self, args, env=None):
        self.dir = tempfile.TemporaryDirectory()
        environment = dev_environment(runtime_folder(self.dir.name), DEV,
                                      drop=("LOG_FILE", "LOG_LEVEL", "LC_ALL", "LC_MESSAGES", "LC_CTYPE", "LANGUAGE"),
                                      GTK_MODULES="gail:atk-bridge")
        environment.update(env or {})
        if not any(arg.startswith("--log-file=") for arg in args):
            args = ["--log-file=" + os.path.join(self.dir.name, "w.log"), *args]
        self.proc = subprocess.Popen([BINARY, *args], env=environment, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.out, self.err = [], []
        self.readers = [threading.Thread(target=self._collect, args=(s, b), daemon=True)
                        for s, b in ((self.proc.stdout, self.out), (self.proc.stderr, self.err))]
        for reader in self.readers:
            reader.start()

    @staticmethod
    def _collect(stream, into):
        for line in iter(stream.readline, b""):
            into.append(line.decode(errors="replace"))

    def stdout(self):
        return "".join(self.out)

    def stderr(self):
        return "".join(self.err)

    def wait_stdout(self, text, timeout=30):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if text in self.stdout():
                return True
            if self.proc.poll() is not None:
                break
            time.sleep(0.1)
        return text in self.stdout()

    def finish(self, timeout=30):
        code = self.proc.wait(timeout)
        for reader in self.readers:
            reader.join(5)
        self.proc.stdout.close()
        self.proc.stderr.close()
        return code

    def terminate(self):
        """The orderly end a session manager asks for; gives the exit status."""
        self.proc.send_signal(signal.SIGTERM)
        return self.finish()

    def close(self):
        if self.proc.poll() is None:
            end_process(self.proc)
            self.finish()
        self.dir.cleanup()


def take_every_port():
    """Listening sockets on 127.0.0.1 for every port of the range that is free now."""
    needed = HIGHEST_PORT - LOWEST_PORT + 1 + 256
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    if soft < needed:
        if hard != resource.RLIM_INFINITY and hard < needed:
            raise unittest.SkipTest("%d descriptors allowed, %d needed" % (hard, needed))
        resource.setrlimit(resource.RLIMIT_NOFILE, (needed, hard))
    held = []
    for port in range(LOWEST_PORT, HIGHEST_PORT + 1):
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        try:
            s.bind(("127.0.0.1", port))
            s.listen(1)
            held.append(s)
        except OSError:
            s.close()  # someone else has it: taken all the same
    return held


class BadEnvironment(unittest.TestCase):
    def test_every_port_of_the_range_taken_ends_with_a_message_and_status_1(self):
        held = take_every_port()
        try:
            run = Run([])
            self.addCleanup(run.close)
            code = run.finish(60)
        finally:
            for s in held:
                s.close()
        message = "No TCP port could be reserved for the installer server"
        self.assertEqual(code, 1, run.stdout() + run.stderr())
        self.assertEqual(run.stderr().count(APP + ": " + message + "\n"), 1, run.stderr())
        self.assertIn("ERROR %s: %s\n" % (APP, message), run.stdout())
        self.assertNotIn("Unhandled exception", run.stdout() + run.stderr())

    def test_a_log_that_cannot_be_written_is_reported_once_and_the_wizard_runs_on(self):
        scratch = tempfile.TemporaryDirectory()
        self.addCleanup(scratch.cleanup)
        plain = os.path.join(scratch.name, "plain")
        with open(plain, "w") as f:
            f.write("a file, not a folder\n")
        taken = os.path.join(scratch.name, "taken.log")
        os.mkdir(taken)
        cases = [
            # The folder cannot be made: console only.
            (os.path.join(plain, "logs", "wizard.log"), "Not a directory", None),
            # A directory where the link belongs: the process's own file is written all the same.
            (taken, "File exists", taken + ".%d"),
        ]
        for path, reason, own_file in cases:
            with self.subTest(path=path):
                run = Run(["--log-file=" + path, "--log-level=info"])
                try:
                    head = "ERROR %s: Logging to %s failed (" % (os.path.splitext(os.path.basename(path))[0], path)
                    self.assertTrue(run.wait_stdout(head), run.stdout() + run.stderr())
                    self.assertIsNotNone(self.find_window(), "the window never appeared")
                    self.assertEqual(run.terminate(), 0, run.stdout() + run.stderr())
                finally:
                    run.close()
                failures = [line for line in run.stdout().splitlines() if line.startswith(head)]
                self.assertEqual(len(failures), 1, run.stdout())
                self.assertIn(reason, failures[0])
                self.assertIn("INFO window: window closed\n", run.stdout(), "the console goes on")
                self.assertNotIn("Unhandled exception", run.stdout() + run.stderr())
                self.assertEqual(run.stderr().strip(), "")
                if own_file:
                    with open(own_file % run.proc.pid) as f:
                        self.assertIn("INFO window: window closed", f.read())
                    self.assertTrue(os.path.isdir(taken) and not os.listdir(taken))
                else:
                    with open(plain) as f:
                        self.assertEqual(f.read(), "a file, not a folder\n")

    def test_a_lang_without_installed_locale_starts_quietly(self):
        values = ["xx_YY.UTF-8", "garbage"]
        if "de_de.utf8" not in installed_locales():
            values.append("de_DE.UTF-8")
        for lang in values:
            with self.subTest(LANG=lang):
                run = Run(["--log-level=debug"], {"LANG": lang})
                try:
                    window = self.find_window()
                    self.assertIsNotNone(window, "the window never appeared")
                    self.assertEqual(window.name, "Ornifel WSL")
                    self.assertEqual(run.terminate(), 0)
                finally:
                    run.close()
                self.assertEqual(run.stderr(), "", "nothing on standard error")
                scary = [line for line in run.stdout().splitlines()
                         if line.split(" ", 1)[0] in ("WARNING", "ERROR") or "CRITICAL" in line]
                self.assertEqual(scary, [])

    def find_window(self):
        from dogtail import config, tree
        config.config.searchShowingOnly = True
        config.config.defaultDelay = 0.2
        app = find_application(tree)
        return app.child(roleName="frame", recursive=False) if app else None


if __name__ == "__main__":
    os.environ.setdefault("GTK_MODULES", "gail:atk-bridge")
    unittest.main(verbosity=2)
