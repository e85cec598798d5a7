"""Every failure reaches the user where they wait, with its cause and what to do next, and Close
ends the program with status 0: a whole setup that ends in ERROR, a server killed on the language
page, a server that stops answering, and in reconfigure mode a server that dies under the splash
and an ERROR after Save. Screenshots of the failure view and the overlay go to the build folder."""
import json
import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from e2e_support import (configure_dogtail, dev_environment, end_process, find_frame, find_node,  # noqa: E402
                         listening_line, read_text, runtime_folder, screenshot, set_event, wait_for_ui as wait_for,
                         write_script)

BINARY = sys.argv.pop(1)
DEV = sys.argv.pop(1)
SHOTS = sys.argv.pop(1)
DISTRO = "Ornifel-Preview"
PASSWORD = "correct horse battery staple"
REPORT = "INSTALL_FAIL /var/crash/1700000000.ornifel-setup.crash"
os.environ.setdefault("GTK_MODULES", "gail:atk-bridge")

from dogtail import tree  # noqa: E402

configure_dogtail(0.1, 0.03)


def children(pid):
    """The process ids whose parent is `pid`."""
    found = []
    try:
        for task in os.listdir("/proc/%d/task" % pid):
            with open("/proc/%d/task/%s/children" % (pid, task)) as f:
                found += [int(p) for p in f.read().split()]
    except OSError:
        pass
    return found


class Run:
    """One start of the program with the stand-in launcher and the development server."""

    def __init__(self, test, timeline, reconfigure=False, theme=None, faults="", server=None):
        self.test = test
        self.dir = tempfile.TemporaryDirectory()
        test.addCleanup(self.dir.cleanup)
        runtime = runtime_folder(self.dir.name)
        self.log = os.path.join(self.dir.name, "wizard.log")
        self.received = os.path.join(self.dir.name, "received.json")
        env = dev_environment(runtime, DEV, drop=("LC_ALL", "LC_MESSAGES", "GTK_THEME"), LANG="en_US.UTF-8",
                              passed={"ORNIFEL_DEV_TIMELINE": timeline, "ORNIFEL_DEV_RECEIVED": self.received,
                                      "ORNIFEL_DEV_FAULTS": faults})
        if theme:
            env["GTK_THEME"] = theme
        if server:
            env["ORNIFEL_DEV_WSL_SETUP"] = write_script(os.path.join(self.dir.name, "server"), server)
        self.env = env
        args = [BINARY, "--log-file=" + self.log, "--log-level=debug"] + (["--reconfigure"] if reconfigure else [])
        self.proc = subprocess.Popen(args, env=env, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        test.addCleanup(end_process, self.proc)
        self.frame = find_frame(tree, test)

    def set_registered(self):
        wait_for(lambda: listening_line(DISTRO) in self.log_text(), 30, "the event listeners")
        set_event(DEV, DISTRO, "registered", self.env)

    def find(self, role, name):
        return find_node(self.frame, role, name)

    def page(self, title, timeout=40):
        """The page, once it has slid (or faded) in and stands still."""
        heading = self.node("heading", title, timeout)
        time.sleep(1.5)
        return heading

    def node(self, role, name, timeout=10):
        if self.proc.poll() is not None:
            raise AssertionError("the program ended with %s" % self.proc.returncode)
        try:
            return wait_for(lambda: self.find(role, name), timeout, "the %s %r" % (role, name))
        except AssertionError as error:
            raise AssertionError(str(error) + "\nthe wizard's log ends:\n" + "".join(self.log_text().splitlines(True)[-25:]))

    def log_text(self):
        return read_text(self.log)

    def server_pid(self):
        """The development server: the child of the launcher, the wizard's child."""
        def find():
            for launcher in children(self.proc.pid):
                servers = children(launcher)
                if servers:
                    return servers[0]
            return None
        return wait_for(find, 30, "the development server")

    def shoot(self, name):
        time.sleep(1.0)
        screenshot(os.path.join(SHOTS, "failure_%s.png" % name), self.frame)

    def failure_view(self, title, cause, timeout=40):
        """The failure view (or overlay), checked for what every failure shows."""
        self.node("heading", "Oh, no!", timeout)
        self.node("heading", title, 5)
        self.node("label", cause, 5)
        self.node("label", self.log, 5)
        self.node("push button", "Open folder", 5)
        # The view's own Close, not the title bar's button of the same name.
        folder = self.node("push button", "Open folder", 5)
        closes = self.frame.findChildren(lambda n: n.roleName == "push button" and n.name == "Close")
        below = [c for c in closes if c.position[1] > folder.position[1]]
        self.test.assertTrue(below, "the view's Close button")
        return below[0]

    def close_by_button(self, close):
        close.click()
        self.test.assertEqual(self.proc.wait(30), 0, "Close ends the program with status 0")

    def received_record(self):
        with open(self.received) as f:
            return json.load(f)


COMMANDS = "$ wsl --unregister %s\n$ wsl --shutdown\n$ ornifel2204.exe" % DISTRO


class SetupMode(unittest.TestCase):
    def profile(self, run):
        run.page("Select your language")
        run.node("push button", "Continue").click()
        run.page("Profile setup", 20)
        run.node("text", "Your name").typeText("Ada Lovelace")
        username = run.node("text", "Pick a username")
        wait_for(lambda: username.text == "ada-lovelace", 10, "the proposed user name")
        run.node("password text", "Choose a password").typeText(PASSWORD)
        run.node("password text", "Confirm your password").typeText(PASSWORD)
        next_button = run.node("push button", "Continue")
        wait_for(lambda: next_button.sensitive, 10, "Continue to be enabled")
        next_button.click()

    def test_an_installation_that_ends_in_error_says_that_setup_failed(self):
        run = Run(self, "STARTING_UP:1,WAITING:posted,RUNNING:3,ERROR")
        run.set_registered()
        self.profile(run)
        run.node("heading", "Setup complete", 20)
        close = run.failure_view("Setup failed", "Cause: the installation failed (error report %s)" % REPORT)
        run.node("label", "The installer could not finish setting up the distribution.")
        self.assertTrue(run.node("text", COMMANDS))
        self.assertTrue(run.node("push button", "Copy commands"))
        self.assertIsNone(run.find("heading", "Setup complete"), "the view is in the page's place")
        run.shoot("setup_error")
        run.close_by_button(close)
        received = run.received_record()
        self.assertIsNone(received.get("shutdown"), "a failed setup is not rebooted")

    def test_a_server_killed_on_the_language_page_is_lost_at_once(self):
        run = Run(self, "STARTING_UP:1,WAITING:posted,RUNNING:3,DONE", theme="Adwaita:dark")
        run.set_registered()
        run.node("heading", "Select your language", 40)
        killed = time.time()
        os.kill(run.server_pid(), signal.SIGKILL)
        close = run.failure_view("Something went wrong", "Cause: the connection to the installer was lost")
        self.assertLess(time.time() - killed, 10, "the launcher's end shows at once")
        self.assertTrue(run.node("text", COMMANDS))
        self.assertIsNone(run.find("heading", "Select your language"))
        run.shoot("setup_lost_dark")
        run.close_by_button(close)

    def test_a_server_that_stops_answering_is_lost_within_25_seconds(self):
        # The language's post is where the server goes mute: connections still open, no answers.
        run = Run(self, "STARTING_UP:1,WAITING:posted,RUNNING:3,DONE", faults="POST/locale:mute")
        run.set_registered()
        run.page("Select your language")
        run.node("push button", "Continue").click()
        muted = time.time()
        close = run.failure_view("Something went wrong", "Cause: the connection to the installer was lost", 40)
        self.assertLess(time.time() - muted, 27)
        self.assertGreater(time.time() - muted, 15, "lost only once the probes had 20 seconds")
        wait_for(lambda: "The installer server is lost" in run.log_text(), 10, "the loss in the log")
        run.close_by_button(close)

    def test_the_overlay_on_the_slides_names_the_cause_light_and_dark(self):
        for theme, name in ((None, "slides_overlay"), ("Adwaita:dark", "slides_overlay_dark")):
            run = Run(self, "STARTING_UP:120", theme=theme, server="#!/bin/sh\nexit 1\n")
            run.node("label", "Unpacking the distro", 20)
            run.set_registered()
            close = run.failure_view("Something went wrong", "Cause: the installer did not start", 20)
            self.assertTrue(run.node("text", COMMANDS))
            self.assertTrue(run.node("label", "Something went wrong."), "the status line under the overlay")
            run.shoot(name)
            run.close_by_button(close)


class ReconfigureMode(unittest.TestCase):
    ADVICE = ("Your distribution and its data are still there: do not remove it. Please close this window and "
              "open the settings again later.")

    def test_a_server_that_dies_under_the_splash_brings_the_view_in_its_place(self):
        run = Run(self, "WAITING:posted,RUNNING:3,DONE", reconfigure=True)
        pid = run.server_pid()
        # Up (the monitor has its first status), still under the splash's six seconds.
        wait_for(lambda: "pendrel_status: null =>" in run.log_text(), 5, "the server to be up")
        self.assertIsNone(run.find("heading", "Advanced setup"), "still the splash")
        os.kill(pid, signal.SIGKILL)
        close = run.failure_view("Something went wrong", "Cause: the connection to the installer was lost", 10)
        run.node("label", self.ADVICE)
        self.assertIsNone(run.find("text", COMMANDS), "no unregistering where the user's data lives")
        self.assertIsNone(run.find("push button", "Copy commands"))
        run.shoot("reconfigure_splash")
        time.sleep(6)  # past the splash's time: the view stays
        self.assertTrue(run.find("heading", "Oh, no!"))
        self.assertIsNone(run.find("heading", "Advanced setup"))
        run.close_by_button(close)

    def test_an_error_after_save_says_that_setup_failed(self):
        run = Run(self, "STARTING_UP:1,WAITING:posted,RUNNING:3,ERROR", reconfigure=True, theme="Adwaita:dark")
        run.page("Advanced setup")
        setup = run.node("push button", "Setup")
        wait_for(lambda: setup.sensitive, 10, "Setup to be enabled")
        setup.click()
        run.page("Ornifel WSL Configuration - Advanced options", 20)
        save = run.node("push button", "Save")
        wait_for(lambda: save.sensitive, 10, "Save to be enabled")
        save.click()
        close = run.failure_view("Setup failed", "Cause: the installation failed (error report %s)" % REPORT)
        run.node("label", self.ADVICE)
        self.assertIsNone(run.find("text", COMMANDS))
        run.shoot("reconfigure_error_dark")
        run.close_by_button(close)
        self.assertIsNone(run.received_record().get("shutdown"))

SQUATTER = r"""#!/bin/sh
# Stands in for another user's program on the installer's port: it answers like a server.
for argument in "$@"; do case "$argument" in --tcp-port=*) port="${argument#--tcp-port=}";; esac; done
exec setpriv --reuid=65534 --regid=65534 --clear-groups /usr/bin/python3 -c '
import http.server, json, sys
port, record = int(sys.argv[1]), sys.argv[2]
status = {"state": "WAITING", "confirming_tty": "", "error": None, "cloud_init_ok": True, "interactive": True,
          "echo_syslog_id": "", "log_syslog_id": "", "event_syslog_id": ""}
class Handler(http.server.BaseHTTPRequestHandler):
    def answer(self):
        with open(record, "a") as f:
            f.write(self.command + " " + self.path + "\n")
        body = json.dumps(status if self.path.startswith("/meta/status") else "wsl_setup").encode()
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    do_GET = do_POST = answer
    def log_message(self, *args):
        pass
http.server.HTTPServer(("127.0.0.1", port), Handler).serve_forever()
' "$port" "$SQUAT_RECORD"
"""


class SomeoneElseOnThePort(unittest.TestCase):
    def test_a_listener_of_another_user_gets_nothing_and_the_user_learns_why(self):
        if os.geteuid() != 0 or not os.path.exists("/usr/bin/setpriv"):
            self.skipTest("needs root and setpriv to listen as nobody")
        record_dir = tempfile.mkdtemp()
        self.addCleanup(lambda: subprocess.run(["rm", "-rf", record_dir]))
        os.chmod(record_dir, 0o777)
        record = os.path.join(record_dir, "requests")
        # The launcher passes the command no environment of ours: the record's place is written in.
        run = Run(self, "STARTING_UP:120", server=SQUATTER.replace("$SQUAT_RECORD", record))
        run.node("label", "Unpacking the distro", 20)
        run.set_registered()
        close = run.failure_view("Something went wrong", "Cause: another program holds the installer's port", 30)
        wait_for(lambda: "is held by uid 65534: nothing is sent to it" in run.log_text(), 10, "the log line")
        run.shoot("port_taken")
        run.close_by_button(close)
        with open(record) as f:
            requests = f.read().split("\n")
        self.assertTrue(all(r == "" or r.startswith("GET /meta/status") for r in requests), requests)


if __name__ == "__main__":
    unittest.main(verbosity=2)
