"""One case of the robustness run: the built wizard with the stand-ins and one fault rule, driven
through AT-SPI as a user would, and the checks that give the case its cell in the table."""
import json
import os
import re
import signal
import subprocess
import threading
import time

import robustness_cases as rc

PASSWORD = "Rob-Ust!pa55w0rd"
DISTRO = "Ornifel-Preview"
APP_LOGGER = "ornifel_wsl_setup"
ANSWER_LIMIT = 1.0   # an accessibility query must return within this
CLOSE_LIMIT = 5.0    # the user's close must end the program within this
SANITIZER_MARKS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                   "SUMMARY: UndefinedBehaviorSanitizer", "ThreadSanitizer")

ADVANCED = "Advanced setup"
CONFIGURATION = "Ornifel WSL Configuration - Advanced options"
LANGUAGE = "Select your language"
PROFILE = "Profile setup"
APPLYING = "Setup complete"
FLOW_PAGES = {"reconfigure": [ADVANCED, CONFIGURATION], "setup": [LANGUAGE, PROFILE]}
PAGE_OF = {"advanced": ADVANCED, "configuration": CONFIGURATION, "language": LANGUAGE, "profile": PROFILE}
# The label of each page's load in the client's answer line.
LOAD_LABEL = {ADVANCED: "wslconfbase()", CONFIGURATION: "wslconfadvanced()", LANGUAGE: "wslsetupoptions()",
              PROFILE: "identity()"}
# The start of the client's answer line for each page's save.
ANSWER_LABEL = {ADVANCED: "setWslconfbase(", CONFIGURATION: "setWslconfadvanced(", LANGUAGE: "setWslSetupOptions(",
                PROFILE: "setIdentity("}
NEXT_BUTTON = {ADVANCED: "Setup", CONFIGURATION: "Save", LANGUAGE: "Continue", PROFILE: "Continue"}
BUSY = {"CLOUD_INIT_WAIT", "EARLY_COMMANDS", "NEEDS_CONFIRMATION", "WAITING", "RUNNING", "UU_RUNNING",
        "UU_CANCELLING"}


class CheckFailed(Exception):
    """A check that failed; the case goes on to its end."""


class Hung(Exception):
    """The window did not answer, or did not close, in time."""


class Ended(Exception):
    """The program ended while the scenario still needed it."""


class Stop(Exception):
    """The scenario cannot go further (the fault stopped the flow): go on to the close."""


def wait_for(predicate, timeout, interval=0.1):
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value or time.monotonic() >= deadline:
            return value
        time.sleep(interval)


class Program:
    """One run of the wizard in a folder of its own: its runtime folder, log, output and the
    server's received record."""

    def __init__(self, binary, dev, case, folder, extra_env=None):
        self.case = case
        self.dev = dev
        self.folder = folder
        self.runtime = os.path.join(folder, "runtime")
        os.makedirs(self.runtime, mode=0o700)
        self.log_path = os.path.join(folder, "wizard.log")
        self.stdout_path = os.path.join(folder, "stdout.txt")
        self.stderr_path = os.path.join(folder, "stderr.txt")
        self.received_path = os.path.join(folder, "received.json")
        env = {k: v for k, v in os.environ.items() if not k.startswith(("LC_", "LANGUAGE", "ORNIFEL_DEV"))}
        env.update({
            "LANG": "C.UTF-8",
            "XDG_RUNTIME_DIR": self.runtime,
            "PATH": dev + ":" + os.environ.get("PATH", "/usr/bin:/bin"),
            "ORNIFEL_DEV_TIMELINE": rc.TIMELINE,
            "ORNIFEL_DEV_RECEIVED": self.received_path,
            "ORNIFEL_DEV_FAULTS": case.rule if case else "",
            "WSLENV": "ORNIFEL_DEV_TIMELINE:ORNIFEL_DEV_RECEIVED:ORNIFEL_DEV_FAULTS",
            "GTK_MODULES": "gail:atk-bridge",
        })
        # For a sanitizer build: a report is a crash; leaks at exit are not this run's business.
        env.setdefault("ASAN_OPTIONS", "detect_leaks=0")
        env.setdefault("UBSAN_OPTIONS", "print_stacktrace=1")
        env.update(extra_env or {})
        self.env = env
        args = [binary, "--log-file=" + self.log_path, "--log-level=debug"]
        if case and case.flow == "reconfigure":
            args.append("--reconfigure")
        self.started = time.monotonic()
        self._out = open(self.stdout_path, "wb")
        self._err = open(self.stderr_path, "wb")
        self.proc = subprocess.Popen(args, env=env, stdin=subprocess.DEVNULL, stdout=self._out,
                                     stderr=self._err, cwd=folder)
        self.server_pids = []
        self.peak_rss_kib = 0
        self._sampler = threading.Thread(target=self._sample_memory, daemon=True)
        self._sampler.start()

    def _sample_memory(self):
        """Follows the kernel's high-water mark of the program's resident memory (VmHWM) until it
        ends; the last reading is its peak, short of what it took in its last fraction of a second."""
        path = "/proc/%d/status" % self.proc.pid
        while self.proc.poll() is None:
            try:
                with open(path) as f:
                    for line in f:
                        if line.startswith("VmHWM:"):
                            self.peak_rss_kib = max(self.peak_rss_kib, int(line.split()[1]))
                            break
            except (OSError, ValueError):
                pass
            time.sleep(0.1)

    def peak_rss_mib(self):
        return self.peak_rss_kib / 1024.0

    # -- what the program wrote ----------------------------------------------------------------

    @staticmethod
    def _read(path):
        try:
            with open(path, encoding="utf-8", errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def log(self):
        return self._read(self.log_path)

    def stdout(self):
        return self._read(self.stdout_path)

    def stderr(self):
        return self._read(self.stderr_path)

    def log_lines(self):
        # Without the time stamp: "LEVEL logger: message"; continuation lines stay as they are.
        return [re.sub(r"^\d{4}-\d\d-\d\d \S+ ", "", line) for line in self.log().splitlines()]

    def unhandled(self):
        return self.log_lines().count("ERROR %s: Unhandled exception" % APP_LOGGER)

    def received(self):
        text = self._read(self.received_path)
        return json.loads(text) if text else None

    # -- the process -----------------------------------------------------------------------------

    def alive(self):
        return self.proc.poll() is None

    def pid_file(self):
        return os.path.join(self.runtime, "pendrel-test-server.pid")

    def note_server(self):
        """Remembers the launcher and its children, to check later that they have gone."""
        try:
            pid = int(open(self.pid_file()).read())
        except (OSError, ValueError):
            return
        pids = [pid]
        try:
            with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
                pids += [int(p) for p in f.read().split()]
        except OSError:
            pass
        self.server_pids = pids

    def set_event(self, which):
        subprocess.run([os.path.join(self.dev, "ornifel-set-event"), "--distro", DISTRO, which],
                       env=self.env, check=True, capture_output=True, timeout=10)

    def wait_stdout(self, text, timeout):
        return wait_for(lambda: text in self.stdout() or not self.alive(), timeout) and text in self.stdout()

    def wait_log(self, text, timeout):
        return wait_for(lambda: text in self.log() or not self.alive(), timeout) and text in self.log()

    def end(self):
        """Ends what is left of this run: the program, then the server it started."""
        if self.alive():
            self.proc.send_signal(signal.SIGCONT)
            self.proc.kill()
            self.proc.wait(10)
        for pid in self.server_pids:
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        self._out.close()
        self._err.close()


class Window:
    """The program's window seen through AT-SPI."""

    def __init__(self, program, timeout=30):
        from dogtail import tree
        self.program = program
        self.probes = []
        app = wait_for(lambda: self._find(tree) or not program.alive(), timeout, 0.2)
        if not program.alive():
            raise Ended("the program ended before its window showed")
        if not app:
            raise Hung("the window did not show within %d s" % timeout)
        self.frame = wait_for(lambda: next((c for c in app.children if c.roleName == "frame"), None), 10)
        if self.frame is None:
            raise Hung("the application has no window")

    def _find(self, tree):
        try:
            for app in tree.root.applications():
                if app.name == APP_LOGGER and app.get_process_id() == self.program.proc.pid:
                    return app
        except Exception:  # the desktop's list changes while it is read
            return None
        return None

    def probe(self):
        """An accessibility query that the program itself must answer (extents are not cached)."""
        started = time.monotonic()
        try:
            self.frame.queryComponent().getExtents(0)
            failed = None
        except Exception as error:
            failed = error
        elapsed = time.monotonic() - started
        self.probes.append(elapsed)
        if not self.program.alive():
            raise Ended("the program ended")
        if failed is not None or elapsed > ANSWER_LIMIT:
            raise Hung("an accessibility query took %.2f s%s" % (elapsed, " (%s)" % failed if failed else ""))

    def _nodes(self, role, name=None, prefix=None):
        roles = ("text", "password text") if role == "text" else (role,)
        try:
            return [n for n in self.frame.findChildren(lambda n: n.roleName in roles and n.showing)
                    if (name is None or n.name == name) and (prefix is None or n.name.startswith(prefix))]
        except Exception:
            if not self.program.alive():
                raise Ended("the program ended")
            raise

    def headings(self):
        return [n.name for n in self._nodes("heading")]

    def failure_shown(self):
        """Whether the failure view (or the slides' error screen) is up."""
        return "Oh, no!" in self.headings()

    def page(self):
        """The page on show: the one title of a page known to the run, None while there is none
        or a transition shows two."""
        shown = [h for h in self.headings() if h in (ADVANCED, CONFIGURATION, LANGUAGE, PROFILE, APPLYING)]
        return shown[0] if len(shown) == 1 else None

    def wait_page(self, title, timeout=20):
        if not wait_for(lambda: not self.program.alive() or self.page() == title, timeout, 0.2):
            raise CheckFailed("the page \"%s\" did not show (shown: %s)" % (title, self.headings()))
        if not self.program.alive():
            raise Ended("the program ended before \"%s\" showed" % title)

    def node(self, role, name=None, prefix=None, timeout=5):
        found = wait_for(lambda: self._nodes(role, name, prefix), timeout, 0.2)
        if not found:
            raise CheckFailed("no %s \"%s\" on the page" % (role, name or prefix))
        return found[0]

    def type_into(self, name, text):
        field = self.node("text", name)
        field.grabFocus()
        field.text = text

    def text_of(self, name):
        return self.node("text", name).text

    def set_checked(self, name=None, value=False, prefix=None):
        box = self.node("check box", name, prefix)
        if box.checked != value:
            box.doActionNamed("click")
        if not wait_for(lambda: box.checked == value, 3):
            raise CheckFailed("the check box \"%s\" did not follow the click" % (name or prefix))

    def checked(self, name=None, prefix=None):
        return self.node("check box", name, prefix).checked

    def press(self, name):
        button = self.node("push button", name)
        if not wait_for(lambda: button.sensitive, 5):
            raise CheckFailed("the button \"%s\" stays disabled" % name)
        button.doActionNamed("click")

    def close_button(self):
        buttons = self._nodes("push button", "Close")
        return buttons[0] if buttons else None


# -- the pages: what the user enters, and how to see that it is still there ----------------------

def fill(window, page):
    if page == ADVANCED:
        window.type_into("Mount location", "/mnt/robust/")
        window.type_into("Mount option", "metadata,uid=1000")
        window.set_checked("Enable Host Generation", False)
    elif page == CONFIGURATION:
        window.set_checked("Mount /etc/fstab", False)
        window.set_checked("Append Windows Path", False)
    elif page == LANGUAGE:
        window.set_checked(prefix="Install packages for better", value=False)
    elif page == PROFILE:
        window.type_into("Your name", "Robin Tester")
        window.type_into("Pick a username", "robin")
        window.type_into("Choose a password", PASSWORD)
        window.type_into("Confirm your password", PASSWORD)


def entries_kept(window, page):
    """The entries that differ from what the user typed, as texts; empty when all are kept."""
    lost = []

    def same(what, shown, typed):
        if shown != typed:
            lost.append("%s shows %r, typed %r" % (what, shown, typed))

    if page == ADVANCED:
        same("Mount location", window.text_of("Mount location"), "/mnt/robust/")
        same("Mount option", window.text_of("Mount option"), "metadata,uid=1000")
        same("Enable Host Generation", window.checked("Enable Host Generation"), False)
    elif page == CONFIGURATION:
        same("Mount /etc/fstab", window.checked("Mount /etc/fstab"), False)
        same("Append Windows Path", window.checked("Append Windows Path"), False)
    elif page == LANGUAGE:
        same("language packs", window.checked(prefix="Install packages for better"), False)
    elif page == PROFILE:
        same("Your name", window.text_of("Your name"), "Robin Tester")
        same("Pick a username", window.text_of("Pick a username"), "robin")
        # A hidden entry shows one mark per character.
        same("password length", len(window.text_of("Choose a password")), len(PASSWORD))
        same("confirmation length", len(window.text_of("Confirm your password")), len(PASSWORD))
    return lost


# What the server must have been sent once a page's save went through.
POSTED = {
    ADVANCED: ("/wslconfbase", {"automount_root": "/mnt/robust/", "automount_options": "metadata,uid=1000",
                                "network_generatehosts": False, "network_generateresolvconf": True}),
    CONFIGURATION: ("/wslconfadvanced", {"automount_enabled": True, "automount_mountfstab": False,
                                         "interop_enabled": True, "interop_appendwindowspath": False,
                                         "systemd_enabled": False}),
    LANGUAGE: ("/wslsetupoptions", {"install_language_support_packages": False}),
}


def posted_identity_ok(body):
    return (body.get("realname") == "Robin Tester" and body.get("username") == "robin"
            and body.get("hostname") == "" and str(body.get("crypted_password", "")).startswith("$6$"))


# -- one case ------------------------------------------------------------------------------------

class CaseRun:
    def __init__(self, binary, dev, case, folder, extra_env=None):
        self.case = case
        self.binary = binary
        self.dev = dev
        self.folder = folder
        self.extra_env = extra_env
        self.failed = []        # failing checks, in order
        self.hung = None        # why the case counts as hung
        self.saved = []         # pages whose save went through
        self.reached = []       # pages shown, in order
        self.user_close = None  # how the program was ended: "itself", "close button", ...
        self.close_seconds = None

    def check(self, ok, text):
        if not ok:
            self.failed.append(text)
        return ok

    def run(self):
        self.program = Program(self.binary, self.dev, self.case, self.folder, self.extra_env)
        try:
            try:
                self.drive()
            except Stop:
                pass
            except CheckFailed as failure:
                self.failed.append(str(failure))
            except Ended as ended:
                if self.program.proc.wait(10) == 0:
                    self.failed.append("ended by itself: %s" % ended)
            if self.program.alive() and not self.hung:
                self.close()
        except Hung as hung:
            self.hung = str(hung)
        except Ended:
            pass
        finally:
            self.program.end()
        return self.result()

    # -- driving -----------------------------------------------------------------------------------

    def fault_fell(self, timeout=40):
        mark = "fault %s on request" % self.case.rule
        if not self.program.wait_stdout(mark, timeout):
            if not self.program.alive():
                raise Ended("the program ended before the fault fell")
            raise CheckFailed("the fault never fell (no request for it)")

    def resent(self):
        """Whether the HTTP client sent the request again after the server had closed a kept-alive
        connection without an answer: the server then saw more such requests than the wizard
        asked for (the wizard's own client logs each one; another plain status request can only
        be a resend, as the monitor and the readiness wait end or pause after a failure)."""
        if self.case.kind != "close" or not self.case.rule.startswith("GET"):
            return False
        out, log = self.program.stdout(), "\n".join(self.program.log_lines())
        path = re.escape(self.case.rule[len("GET"):].split(":", 1)[0])
        if self.case.place.name.startswith("status poll"):
            # A resent long poll is held like the first: only a lost one shows, as "no status".
            return not re.search(r"^INFO pendrel_status: \w+ => null$", log, re.M)
        answered = r"^ornifel-dev-server: GET %s(?:\?\S*)? -> (?!connection closed)" % path
        if self.case.place.client:
            seen = len(re.findall(answered, out, re.M)) + 1  # and the one closed
            asked = len(re.findall(r"^DEBUG pendrel_client: GET http://[^/]+%s(?:\?\S*)?$" % path, log, re.M))
            return seen > asked
        mark = "fault %s on request" % self.case.rule
        return mark in out and bool(re.search(answered, out[out.index(mark):], re.M))

    @property
    def outcome(self):
        return rc.ABSORBED if self.resent() else self.case.outcome

    def expected_lines(self):
        if self.resent():
            return 0
        return self.case.expected_unhandled()

    def settle(self, timeout=8):
        """Waits until the fault's uncaught-error line, if it gives one at once, has been written."""
        time.sleep(0.3)
        lines = 0 if self.case.kind == "hang" else (self.expected_lines() or 0)
        if lines:
            wait_for(lambda: self.program.unhandled() >= lines or not self.program.alive(), timeout)
        else:
            time.sleep(0.7)

    def drive(self):
        case, program = self.case, self.program
        if case.flow == "setup":
            # Set before the wizard listens, an event would be cleared as a stale one.
            if not program.wait_log('Listening for the event "Local\\%s-close-oobe"' % DISTRO, 20):
                raise CheckFailed("the named events were never listened for")
            program.set_event("registered")
        self.window = window = Window(program)
        window.probe()
        wait_for(lambda: os.path.exists(program.pid_file()) or not program.alive(), 20)
        program.note_server()

        if case.step == "start":
            self.fault_fell()
            if case.place.name == "readiness" and case.kind == "die":
                # The start gives up: at once when the launcher has ended, else after 30 attempts.
                program.wait_log("The installer server did not come up", 40)
            self.settle()
            window.probe()
            if self.outcome == rc.GONE:
                self.failure_view()
            if self.outcome in (rc.STOPS, rc.WAITS):
                self.no_page_shows()
                raise Stop()

        for page in FLOW_PAGES[case.flow]:
            self.on_page(page)
        self.on_applying()

    def wait_page_or_failure(self, page, timeout=20):
        """The page; or, once a dead server's fault has fallen, the failure view in its place."""
        try:
            self.window.wait_page(page, timeout)
        except CheckFailed:
            if self.outcome == rc.GONE and "fault %s on request" % self.case.rule in self.program.stdout():
                self.failure_view()
            raise

    def failure_view(self):
        """A dead server shows as the failure view at once, wherever the user is; then the run
        closes the window as a user would."""
        self.check(wait_for(lambda: self.window.failure_shown(), 15, 0.2),
                   "no failure view after a %s (shown: %s)" % (self.case.kind, self.window.headings()))
        raise Stop()

    def no_page_shows(self):
        # In reconfigure mode the splash shows for 6 seconds whatever happens: look after it.
        wait = 2.0
        if self.case.flow == "reconfigure":
            wait = max(wait, 8.0 - (time.monotonic() - self.program.started))
        time.sleep(wait)
        self.window.probe()
        shown = self.window.page()
        self.check(shown is None, "the flow went on to \"%s\" after the start-up failed" % shown)

    def on_page(self, page):
        case, window, program = self.case, self.window, self.program
        here = case.place.page and PAGE_OF[case.place.page] == page
        if here and case.step == "load" and self.outcome == rc.GONE:
            # The page's own load meets the dead server: the failure view may come before the page.
            self.fault_fell()
            self.failure_view()
        self.wait_page_or_failure(page, 30 if not self.reached else 20)
        self.reached.append(page)
        window.probe()

        if here and case.step == "load":
            self.fault_fell()
            if case.kind == "slow":
                fill(window, page)  # before the late answer arrives
                program.wait_log("==> " + LOAD_LABEL[page], rc.SLOW_SECONDS + 5)
                time.sleep(0.5)
            else:
                self.settle()
                window.probe()
                if self.outcome == rc.GONE:
                    self.failure_view()
                fill(window, page)
            self.entries(page, "after a %s load" % case.kind)
        else:
            # The page's own load first, so the entries are not raced by its answer.
            program.wait_log("==> " + LOAD_LABEL[page], 10)
            if here and case.step == "check" and self.outcome == rc.GONE:
                # The check while typing meets the dead server: the failure view comes mid-way.
                try:
                    fill(window, page)
                except CheckFailed:
                    pass
                self.fault_fell()
                self.failure_view()
            fill(window, page)
            if here and case.step == "check":
                self.fault_fell()
                self.settle()
                window.probe()
                if self.outcome == rc.GONE:
                    self.failure_view()
                self.entries(page, "after a %s user-name check" % case.kind)

        window.press(NEXT_BUTTON[page])
        if not (here and case.step == "save"):
            self.saved.append(page)
            return

        self.fault_fell()
        self.settle()
        outcome = self.outcome
        if outcome in (rc.ABSORBED, rc.LOGGED):
            # A faulty answer stands in for the server's own: only a late one took the post.
            if case.kind == "slow" or case.place.name == "locale save":
                self.saved.append(page)
            return
        if outcome == rc.GONE:
            self.failure_view()
        # The press failed or never ends: the user is still on the page, with what was entered.
        window.probe()
        stays = page in (ADVANCED, CONFIGURATION, PROFILE)  # the language page does not wait
        if stays:
            self.check(window.page() == page, "the wizard left the page after a %s save" % case.kind)
            self.entries(page, "after a %s save" % case.kind)
        if outcome in (rc.WAITS, rc.GONE):
            raise Stop()
        window.press(NEXT_BUTTON[page])  # the fault falls only once: the second press goes through
        self.saved.append(page)

    def entries(self, page, when):
        lost = entries_kept(self.window, page)
        self.check(not lost, "entries lost %s: %s" % (when, "; ".join(lost)))

    def on_applying(self):
        case, window, program = self.case, self.window, self.program
        if case.step == "end" and self.outcome == rc.GONE:
            # Followed from the start, the server's death may show before the last page does.
            self.fault_fell()
            self.failure_view()
        self.wait_page_or_failure(APPLYING)
        self.reached.append(APPLYING)
        here = case.step == "end"
        if here:
            self.fault_fell()
            self.settle()
            if self.outcome == rc.GONE:
                self.failure_view()
        if (here and self.outcome == rc.WAITS) or (case.last_page_waits and not self.resent()):
            # Nobody hears that the server is done, or the reboot is never answered: the page
            # waits (the server would be done a second after the post).
            time.sleep(3.0)
            window.probe()
            self.check(window.page() == APPLYING, "the last page went away while it had to wait")
            return
        # The reboot closes the window.
        if not wait_for(lambda: not program.alive(), 15 + (rc.SLOW_SECONDS if case.kind == "slow" else 0)):
            raise CheckFailed("the window did not close after the server was done")
        self.user_close = "itself"

    # -- the end -----------------------------------------------------------------------------------

    def busy_for_wizard(self):
        """Whether the window should refuse the user's close: the last status the wizard heard of
        after it began following the server (setup flow only) was a busy one."""
        if self.case.flow != "setup":
            return False
        lines = self.program.log_lines()
        start = next((i for i, line in enumerate(lines) if line.startswith("DEBUG pendrel_client: ==> variant()")), None)
        if start is None:
            return False
        state = None
        for line in lines[start:]:
            m = re.match(r"INFO pendrel_status: \S+ => (?:ApplicationStatus\(state: ApplicationState\.(\w+)|null)", line)
            if m:
                state = m.group(1)
        return state in BUSY

    def close(self):
        window, program = self.window, self.program
        window.probe()
        button = window.close_button()
        busy = self.busy_for_wizard()
        if button is not None:
            self.check(not busy, "the window could be closed while the server was busy")
            self.user_close = "close button"
            started = time.monotonic()
            button.doActionNamed("click")
            if not wait_for(lambda: not program.alive(), CLOSE_LIMIT):
                raise Hung("the close button did not end the program within %g s" % CLOSE_LIMIT)
            self.close_seconds = time.monotonic() - started
            return
        self.check(busy, "no close button while the server is not busy")
        # The program's own close, as the Windows side asks for it.
        if self.case.flow == "setup":
            self.user_close = "close-oobe event"
            program.set_event("close-oobe")
        else:
            self.user_close = "SIGTERM"
            program.proc.terminate()
        if not wait_for(lambda: not program.alive(), CLOSE_LIMIT):
            raise Hung("the %s did not end the program within %g s" % (self.user_close, CLOSE_LIMIT))

    # -- the verdict -------------------------------------------------------------------------------

    def result(self):
        program, case = self.program, self.case
        status = program.proc.returncode
        crash = crash_of(program, self.hung)
        if status is not None and status > 0 and not crash:
            self.failed.append("exit status %d" % status)

        expected = self.expected_lines()
        found = program.unhandled()
        if expected is None:
            # One line for each request that met the dead server.
            lines = program.log_lines()
            asked = sum(1 for line in lines if re.match(r"DEBUG pendrel_client: (GET|POST) ", line)
                        and "/shutdown?" not in line)
            answered = sum(1 for line in lines if line.startswith("DEBUG pendrel_client: ==> "))
            expected = asked - answered
        self.check(found == expected, "%d uncaught-error lines, expected %d" % (found, expected))
        if case.kind in ("500", "204") and expected == 1 and found == 1:
            self.check("returned error %s" % case.kind in program.log(),
                       "the uncaught error does not name the status %s" % case.kind)

        peak = program.peak_rss_mib()
        self.check(peak <= rc.MEMORY_BOUND_MIB,
                   "peak memory %.0f MiB, over the bound of %d MiB" % (peak, rc.MEMORY_BOUND_MIB))

        texts = program.log() + program.stdout() + program.stderr()
        secrets = [s for s in (PASSWORD, "$6$") if s in texts]
        self.check(not secrets, "secret in the log or output: %s" % ", ".join(secrets))

        if not self.hung and not crash:
            self.check(not os.path.exists(program.pid_file()), "the pid file was left behind")
            left = [p for p in program.server_pids if not wait_for(lambda: not os.path.exists("/proc/%d" % p), 5)]
            self.check(not left, "server processes left running: %s" % left)
            self.check_received()

        window = getattr(self, "window", None)
        return {
            "case": case.name, "flow": case.flow, "place": case.place.name, "kind": case.kind,
            "rule": case.rule, "verdict": "crashed" if crash else "hung" if self.hung else "survived",
            "crash": crash, "hung": self.hung, "failed": self.failed, "exit": status, "unhandled": found,
            "closed_by": self.user_close, "close_seconds": self.close_seconds, "reached": self.reached,
            "slowest_answer": max(window.probes) if window and window.probes else None,
            "peak_rss_mib": round(peak, 1),
            "seconds": round(time.monotonic() - program.started, 1),
        }

    def check_received(self):
        record = self.program.received()
        if record is None:
            self.failed.append("the server wrote no record of what it received")
            return
        posts = record.get("posts", [])
        log = self.program.log()
        for page in self.saved:
            if "==> " + ANSWER_LABEL[page] not in log:
                continue  # not answered: the server died first, and the count of errors tells
            if page == PROFILE:
                bodies = [p["body"] for p in posts if p["path"] == "/identity"]
                self.check(bodies and posted_identity_ok(bodies[-1]), "the identity sent is not the one typed")
            elif page in POSTED:
                path, expected = POSTED[page]
                bodies = [p["body"] for p in posts if p["path"] == path]
                self.check(bodies and bodies[-1] == expected,
                           "sent %s %s, typed %s" % (path, bodies[-1] if bodies else "nothing", expected))


def crash_of(program, hung):
    """Why the run counts as crashed, or None: a signal (other than the kill that ends a hung
    program) or a sanitizer's report."""
    status = program.proc.returncode
    texts = program.stderr() + program.stdout()
    marks = [m for m in SANITIZER_MARKS if m in texts]
    if marks:
        return "sanitizer: " + marks[0]
    if status is not None and status < 0 and not hung:
        return "killed by %s" % signal.Signals(-status).name
    return None


CONTROL = rc.Place("control", ("reconfigure",), "", outcomes={})


def run_control(binary, dev, name, folder):
    """The run's own verdicts must be able to come out: a stopped program is hung, one that
    dies of a segmentation fault has crashed."""
    what = name.split(".", 1)[1]
    program = Program(binary, dev, rc.Case("reconfigure", CONTROL, what), folder)
    hung = None
    try:
        window = Window(program)
        window.probe()
        wait_for(lambda: os.path.exists(program.pid_file()), 20)
        program.note_server()
        if what == "stopped":
            program.proc.send_signal(signal.SIGSTOP)
            try:
                window.probe()
            except Hung as error:
                hung = str(error)
        else:
            program.proc.send_signal(signal.SIGSEGV)
            program.proc.wait(20)
    finally:
        program.end()
    crash = crash_of(program, hung)
    verdict = "crashed" if crash else "hung" if hung else "survived"
    return {"case": name, "verdict": verdict, "crash": crash, "hung": hung, "failed": [],
            "control_ok": verdict == {"stopped": "hung", "killed": "crashed"}[what],
            "seconds": round(time.monotonic() - program.started, 1)}
