"""Start-up and the orderly close of the real program, with the stand-in launcher and the
development installer server: the server's command line and environment, the registered event
before the start, the close event, the close button while the server is busy."""
import os
import re
import resource
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from e2e_support import (dev_environment, end_process, find_frame, listening_line, read_text,  # noqa: E402
                         runtime_folder, set_event, wait_for, write_script)

BINARY = sys.argv.pop(1)
DEV = sys.argv.pop(1)
DISTRO = "Ornifel-Preview"


class Wizard:
    """One run of the program in a private runtime folder."""

    def __init__(self, args=(), timeline="STARTING_UP:1,WAITING:posted", env=None, journal=b"", cwd=None,
                 before=None, endless=None):
        """`endless`, when given, is written to standard input over and over, as fast as the
        program takes it, until the program ends."""
        self.dir = tempfile.TemporaryDirectory()
        self.runtime = runtime_folder(self.dir.name)
        self.log = os.path.join(self.dir.name, "wizard.log")
        self.record = os.path.join(self.dir.name, "server-env")
        # Records the server's own environment, then becomes the development server.
        recorder = write_script(os.path.join(self.dir.name, "record-server"),
                                "#!/bin/sh\nenv > '%s'\nexec '%s/ornifel-dev-server' \"$@\"\n" % (self.record, DEV))
        environment = dev_environment(self.runtime, DEV, drop=("WSLENV",), ORNIFEL_DEV_WSL_SETUP=recorder,
                                      GTK_MODULES="gail:atk-bridge",
                                      passed={"ORNIFEL_DEV_TIMELINE": timeline,
                                              "ORNIFEL_DEV_RECEIVED": os.path.join(self.dir.name, "received.json")})
        for name, value in (env or {}).items():
            if value is None:
                environment.pop(name, None)
            else:
                environment[name] = value
        self.env = environment
        if before:
            before(self)
        self.proc = subprocess.Popen([BINARY, "--log-file=" + self.log, "--log-level=debug", *args],
                                     env=environment, stdin=subprocess.PIPE, cwd=cwd or self.dir.name,
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self.proc.stdin.write(journal)
        if endless is None:
            self.proc.stdin.close()
        else:
            self.proc.stdin.flush()
            self.fed = 0
            self.feeder = threading.Thread(target=self._feed, args=(endless,), daemon=True)
            self.feeder.start()

    def _feed(self, chunk):
        try:
            while True:
                os.write(self.proc.stdin.fileno(), chunk)
                self.fed += len(chunk)
        except OSError:  # the program has ended
            pass

    def log_text(self):
        return read_text(self.log)

    def log_lines(self):
        # Without the time stamp: "LEVEL logger: message".
        return [re.sub(r"^\S+ \S+ ", "", line) for line in self.log_text().splitlines()]

    def wait_log(self, text, timeout=40):
        return wait_for(lambda: text in self.log_text(), timeout, repr(text))

    def pid_file(self):
        return os.path.join(self.runtime, "pendrel-test-server.pid")

    def set_event(self, which):
        set_event(DEV, DISTRO, which, self.env)

    def events_folder(self):
        return os.path.join(self.runtime, "ornifel-wsl-setup", "events")

    def event_file(self, which):
        return os.path.join(self.events_folder(), "Local%%5C%s-%s" % (DISTRO, which))

    def wait_listening(self):
        """Until the program listens for both events: an event set before that is not seen."""
        self.wait_log("DEBUG named_event: " + listening_line(DISTRO))

    def stray_processes(self):
        """Processes other than the program that run with its private runtime folder."""
        mark = ("XDG_RUNTIME_DIR=" + self.runtime).encode() + b"\0"
        found = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit() or int(entry) == self.proc.pid:
                continue
            try:
                with open("/proc/%s/environ" % entry, "rb") as f:
                    if mark in f.read():
                        found.append(int(entry))
            except OSError:
                pass
        return found

    def finish(self, timeout=30):
        try:
            self.proc.wait(timeout)
        finally:
            self.output = self.proc.stdout.read().decode(errors="replace")
        return self.proc.returncode

    def close(self):
        end_process(self.proc)
        for pid in self.stray_processes():
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        self.dir.cleanup()

    def error_lines(self):
        return [line for line in self.log_lines() if line.startswith("ERROR ")]


def process_exists(pid):
    return os.path.exists("/proc/%d" % pid)


def soft_core_limit(pid):
    with open("/proc/%d/limits" % pid) as f:
        return next(line.split()[4] for line in f if line.startswith("Max core file size"))


class Startup(unittest.TestCase):
    def test_setup_start_waits_for_registered_and_closes_in_order_on_close_oobe(self):
        w = Wizard(journal=b"journal line\n")
        self.addCleanup(w.close)
        wait_for(lambda: os.path.exists(w.log), what="the log file")
        # The named events are listened for; the server waits for the registered one.
        w.wait_listening()
        time.sleep(2)
        self.assertNotIn("Starting server", w.log_text())
        self.assertFalse(os.path.exists(w.pid_file()))

        w.set_event("registered")
        w.wait_log("Opening socket to")
        pid = int(open(w.pid_file()).read())
        cmdline = open("/proc/%d/cmdline" % pid, "rb").read().split(b"\0")[:-1]
        port = re.search(r"--tcp-port=(\d+)", w.log_text()).group(1)
        self.assertEqual([c.decode() for c in cmdline],
                         ["wsl", "-d", DISTRO, "-u", "root", "sudo", "/usr/libexec/wsl-setup",
                          "--server-only", "--tcp-port=" + port, "--dry-run", "--autoinstall="])
        launcher_env = dict(e.split(b"=", 1) for e in open("/proc/%d/environ" % pid, "rb").read().split(b"\0") if b"=" in e)
        self.assertEqual(launcher_env[b"WSLENV"], b"ORNIFEL_DEV_TIMELINE:ORNIFEL_DEV_RECEIVED:DRYRUN_RECONFIG")
        server_env = open(w.record).read()
        # A setup run sets no such variable (WSLENV merely lists it).
        self.assertFalse([e for e in server_env.splitlines() if e.startswith("DRYRUN_RECONFIG=")])

        w.wait_log("GET http://127.0.0.1:%s/meta/client_variant" % port)
        lines = w.log_lines()
        self.assertIn("INFO pendrel_server: Waiting server up to 30 seconds", lines)
        self.assertIn("INFO pendrel_server: ApplicationState.WAITING", lines)

        w.set_event("close-oobe")
        self.assertEqual(w.finish(), 0)
        lines = w.log_lines()
        order = ["INFO window: request window close",
                 "INFO pendrel_client: Closing socket to Endpoint(127.0.0.1 , port: %s)" % port,
                 "INFO window: window closed"]
        positions = [lines.index(line) for line in order]
        self.assertEqual(positions, sorted(positions), lines)
        self.assertFalse(os.path.exists(w.pid_file()))
        wait_for(lambda: not process_exists(pid), 15, "the launcher to end")

    def test_termination_signal_takes_the_orderly_path(self):
        w = Wizard()
        self.addCleanup(w.close)
        w.wait_listening()
        w.set_event("registered")
        w.wait_log("Opening socket to")
        pid = int(open(w.pid_file()).read())
        w.proc.terminate()
        self.assertEqual(w.finish(), 0)
        self.assertIn("INFO window: window closed", w.log_lines())
        self.assertFalse(os.path.exists(w.pid_file()))
        wait_for(lambda: not process_exists(pid), 15, "the launcher to end")

    def test_termination_signal_closes_at_once_while_the_journal_keeps_coming(self):
        # Lines of every kind without a pause: short ones, 64 KiB ones, a lead byte before NUL.
        chunk = b"".join([b"Dec 31 09:40:08 ornifel subiquity[412]: line %d\n" % i for i in range(200)]
                         + [b"x" * 65536 + b"\n", b"broken \xc3\x00 bytes\n"]) * 8
        w = Wizard(endless=chunk)
        self.addCleanup(w.close)
        w.wait_listening()
        w.set_event("registered")
        w.wait_log("Opening socket to")
        pid = int(open(w.pid_file()).read())
        # Well into the flood: a second of it after the server came up.
        time.sleep(1)
        fed = w.fed
        time.sleep(1)
        reading = w.fed - fed
        w.proc.terminate()
        try:
            w.proc.wait(10)  # the server's own stop takes well under a second
        except subprocess.TimeoutExpired:
            self.fail("still running 10 s after SIGTERM")
        self.assertEqual(w.finish(), 0)
        # The signal came while the journal was being taken in, not after it had stalled.
        self.assertGreater(reading, 16 * len(chunk))
        self.assertIn("INFO window: request window close", w.log_lines())
        self.assertIn("INFO window: window closed", w.log_lines())
        self.assertFalse(os.path.exists(w.pid_file()))
        wait_for(lambda: not process_exists(pid), 5, "the launcher to end")
        self.assertEqual(w.stray_processes(), [])

    def test_close_button_does_nothing_while_the_server_is_busy(self):
        os.environ.setdefault("GTK_MODULES", "gail:atk-bridge")
        from dogtail import config, tree
        config.config.searchShowingOnly = True
        config.config.defaultDelay = 0.2

        # The rule follows status changes: it is subscribed while WAITING, then RUNNING arrives.
        w = Wizard(timeline="STARTING_UP:1,WAITING:2,RUNNING:6,DONE")
        self.addCleanup(w.close)
        w.wait_listening()
        w.set_event("registered")
        w.wait_log("=> ApplicationStatus(state: ApplicationState.RUNNING", 40)

        frame = find_frame(tree, self)
        close = wait_for(lambda: next((b for b in frame.findChildren(lambda n: n.roleName == "push button")
                                       if b.name == "Close" and b.showing), None) is None, 10,
                         "the close button to go while busy")
        self.assertTrue(close)
        w.wait_log("=> ApplicationStatus(state: ApplicationState.DONE", 30)
        button = wait_for(lambda: next((b for b in frame.findChildren(lambda n: n.roleName == "push button")
                                        if b.name == "Close" and b.showing), None), 10, "the close button")
        button.doActionNamed("click")
        self.assertEqual(w.finish(), 0)
        self.assertIn("INFO window: window closed", w.log_lines())
        self.assertNotIn("INFO window: request window close", w.log_lines())  # only the program logs that

    def test_closed_before_registered_no_server_is_started_or_left_behind(self):
        w = Wizard()
        self.addCleanup(w.close)
        w.wait_listening()
        # The close event, and the registered one right behind it, while the close path runs.
        for which in ("close-oobe", "registered"):
            with open(w.event_file(which), "w"):
                pass
        self.assertEqual(w.finish(), 0)
        lines = w.log_lines()
        self.assertIn("INFO window: window closed", lines)
        self.assertEqual(w.error_lines(), [])  # an ordinary close, nothing to report
        self.assertFalse(os.path.exists(w.pid_file()))
        time.sleep(1)
        self.assertEqual(w.stray_processes(), [])

    def test_event_files_of_an_earlier_run_do_not_set_the_events(self):
        def leftovers(w):
            os.makedirs(w.events_folder(), 0o700)
            for which in ("registered", "close-oobe"):
                with open(w.event_file(which), "w"):
                    pass

        w = Wizard(before=leftovers)
        self.addCleanup(w.close)
        w.wait_listening()
        self.assertFalse(os.path.exists(w.event_file("registered")))
        self.assertFalse(os.path.exists(w.event_file("close-oobe")))
        time.sleep(1.5)
        self.assertIsNone(w.proc.poll(), "a leftover close event closed the wizard")
        self.assertNotIn("Starting server", w.log_text())

        w.set_event("registered")
        w.wait_log("Opening socket to")
        w.set_event("close-oobe")
        self.assertEqual(w.finish(), 0)

    def test_an_unusable_runtime_folder_is_named_in_the_log_and_the_window_still_closes(self):
        os.environ.setdefault("GTK_MODULES", "gail:atk-bridge")
        from dogtail import config, tree
        config.config.searchShowingOnly = True
        config.config.defaultDelay = 0.2

        scratch = tempfile.TemporaryDirectory()
        self.addCleanup(scratch.cleanup)
        plain = os.path.join(scratch.name, "plain-file")
        open(plain, "w").close()
        w = Wizard(env={"XDG_RUNTIME_DIR": plain})
        self.addCleanup(w.close)
        folder = os.path.join(plain, "ornifel-wsl-setup", "events")
        line = w.wait_log('Cannot listen for the event "Local\\%s-registered" (the folder for event files %s '
                          'cannot be used (Not a directory)): it will not be seen when set' % (DISTRO, folder))
        self.assertTrue(line)
        self.assertIn('WARNING named_event: Cannot listen for the event "Local\\%s-close-oobe"' % DISTRO,
                      w.log_text())

        frame = find_frame(tree, self)
        button = wait_for(lambda: next((b for b in frame.findChildren(lambda n: n.roleName == "push button")
                                        if b.name == "Close" and b.showing), None), 10, "the close button")
        button.doActionNamed("click")
        self.assertEqual(w.finish(), 0)
        self.assertIn("INFO window: window closed", w.log_lines())
        self.assertNotIn("Starting server", w.log_text())  # it waits for an event it cannot see
        self.assertEqual(w.error_lines(), [])

    def test_without_xdg_runtime_dir_the_events_live_in_the_cache_folder(self):
        scratch = tempfile.TemporaryDirectory()
        self.addCleanup(scratch.cleanup)
        cache = os.path.join(scratch.name, "cache")
        w = Wizard(env={"XDG_RUNTIME_DIR": None, "XDG_CACHE_HOME": cache})
        self.addCleanup(w.close)
        folder = os.path.join(cache, "ornifel-wsl-setup", "events")
        w.wait_log("WARNING named_event: XDG_RUNTIME_DIR is not set: the event files are kept in " + folder)
        w.wait_listening()
        self.assertEqual(w.log_text().count("XDG_RUNTIME_DIR is not set"), 1)

        w.set_event("registered")  # the setter finds the same folder
        w.wait_log("Opening socket to")
        pid_file = os.path.join(w.dir.name, "pendrel-test-server.pid")  # the working directory
        self.assertTrue(os.path.exists(pid_file))
        w.set_event("close-oobe")
        self.assertEqual(w.finish(), 0)
        self.assertFalse(os.path.exists(pid_file))

    def test_reconfigure_has_no_events_and_passes_dryrun_reconfig_only_in_a_dry_run(self):
        for live, expected in ((False, "DRYRUN_RECONFIG=true"), (True, None)):
            w = Wizard(args=["--reconfigure"] + (["--no-dry-run"] if live else []))
            w.wait_log("Opening socket to")
            self.assertFalse(os.path.exists(w.events_folder()) and os.listdir(w.events_folder()))
            server_env = open(w.record).read().splitlines()
            if expected:
                self.assertIn(expected, server_env)
            else:
                self.assertFalse([e for e in server_env if e.startswith("DRYRUN_RECONFIG")])
            self.assertNotIn("journal", w.log_text().lower())
            w.close()

    def test_the_wizard_makes_no_core_dumps_while_the_server_keeps_the_limit_it_was_started_with(self):
        # The wizard's memory holds the password; the server's crash reports are the system's.
        chosen = 12345678
        original = resource.getrlimit(resource.RLIMIT_CORE)
        hard = original[1] if original[1] == resource.RLIM_INFINITY or original[1] >= chosen else chosen
        try:
            resource.setrlimit(resource.RLIMIT_CORE, (chosen, hard))
        except (ValueError, OSError):
            self.skipTest("the core size limit cannot be raised here")
        try:
            w = Wizard(args=["--reconfigure"])
        finally:
            resource.setrlimit(resource.RLIMIT_CORE, original)
        self.addCleanup(w.close)
        w.wait_log("Opening socket to")
        self.assertEqual(soft_core_limit(w.proc.pid), "0")
        self.assertEqual(soft_core_limit(int(open(w.pid_file()).read())), str(chosen))


if __name__ == "__main__":
    unittest.main(verbosity=2)
