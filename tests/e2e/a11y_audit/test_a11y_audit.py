"""Accessibility audit of every page of both flows, each flow driven by the keyboard alone: Tab,
Shift+Tab, the arrows, space, Enter and typed text; not one pointer event. On every page, in the
light, dark and HighContrast looks, the contrast of every text and mark as GTK drew it is
measured on a screenshot of the window (audit.check_contrast: 4.5:1 for text, 3:1 for headings
and marks, check boxes' indicators included), and the focus ring of one control of each kind on
pictures taken as the focus goes round (audit.FocusRings, 3:1); the table of each page's lowest
ratio in each look, texts and marks, ends the output. In HighContrast
and with text 1.5 times as large, every page is also read through AT-SPI (names, roles, labels,
descriptions, headings, the Tab chain, see audit.py), and nothing may stick out of the window's
fixed size. A screenshot of every page in every look goes to the build folder
(a11y_<look>_<flow>_<page>.png). All findings of a run are reported together, page by page."""
import json
import os
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
sys.path.insert(0, HERE)
from e2e_support import configure_dogtail, end_process, find_application, wait_for_ui as wait_for  # noqa: E402
from x_focus import give_input_focus  # noqa: E402

BINARY = sys.argv.pop(1)
DEV = sys.argv.pop(1)
SOURCE = sys.argv.pop(1)
SHOTS = sys.argv.pop(1)
DISTRO = "Ornifel-Preview"
PASSWORD = "Kestrel-Orbit-42"
# The window's content: its size is fixed, whatever the theme and the text size.
CONTENT_SIZE = (960, 680)
os.environ.setdefault("GTK_MODULES", "gail:atk-bridge")

from dogtail import rawinput, tree  # noqa: E402

import audit  # noqa: E402

configure_dogtail(0.05, 0.02)

with open(os.path.join(SOURCE, "app", "l10n", "app_en.arb"), encoding="utf-8") as f:
    EN = {k: v for k, v in json.load(f).items() if not k.startswith("@")}

# The buttons' shared texts (not in the application's catalogue).
CONTINUE, GO_BACK = "Continue", "Go Back"

# GTK 3 takes the text size from the screen's resolution: GDK_DPI_SCALE is the desktop's
# text-scaling-factor as the toolkit sees it (GSettings alone does not reach GTK on X11).
LOOKS = {
    "light": {"GTK_THEME": "Adwaita"},
    "dark": {"GTK_THEME": "Adwaita:dark"},
    "high_contrast": {"GTK_THEME": "HighContrast"},
    "large_text": {"GDK_DPI_SCALE": "1.5"},
}
# The looks whose every page is also gone round with Tab (the focus chain is the same in the others).
WALKED_LOOKS = {"high_contrast", "large_text"}
# The lowest contrast on each page in each look, for the table at the end:
# {"flow page": {look: {"texts" or "marks": (ratio, what)}}}.
LOWEST = {}




class Run:
    """One start of the program with the development stand-ins, in one look."""

    def __init__(self, test, look, flow, args=(), settings=None):
        self.test, self.look, self.flow = test, look, flow
        self.dir = tempfile.TemporaryDirectory()
        test.addCleanup(self.dir.cleanup)
        runtime = os.path.join(self.dir.name, "runtime")
        os.mkdir(runtime, 0o700)
        self.log = os.path.join(self.dir.name, "wizard.log")
        self.received = os.path.join(self.dir.name, "received.json")
        env = dict(os.environ)
        for name in ("LC_ALL", "LC_MESSAGES", "GTK_THEME", "GDK_DPI_SCALE"):
            env.pop(name, None)
        env.update({
            "XDG_RUNTIME_DIR": runtime,
            "PATH": DEV + ":" + os.environ["PATH"],
            "LANG": "en_US.UTF-8",
            "ORNIFEL_DEV_TIMELINE": "STARTING_UP:1,WAITING:posted,RUNNING:3,DONE",
            "ORNIFEL_DEV_RECEIVED": self.received,
            "ORNIFEL_DEV_SETTINGS": json.dumps(settings or {}),
            "WSLENV": "ORNIFEL_DEV_TIMELINE:ORNIFEL_DEV_RECEIVED:ORNIFEL_DEV_SETTINGS",
        })
        env.update(LOOKS[look])
        self.env = env
        self.proc = subprocess.Popen([BINARY, "--log-file=" + self.log, "--log-level=debug", *args], env=env,
                                     stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        test.addCleanup(end_process, self.proc)
        app = find_application(tree)
        test.assertIsNotNone(app, "the program's window never showed up")
        self.frame = app.child(roleName="frame", recursive=False)
        # As a window manager gives a new window the keyboard; the pointer stays where it is.
        wait_for(lambda: give_input_focus(self.proc.pid), 10, "the window to take the input focus")
        self.findings = []

    def journal(self, line):
        self.proc.stdin.write(line.encode() + b"\n")
        self.proc.stdin.flush()

    def set_event(self, which):
        subprocess.run([os.path.join(DEV, "ornifel-set-event"), "--distro", DISTRO, which], env=self.env,
                       check=True, capture_output=True)

    def wait_log(self, text, timeout=30):
        def found():
            with open(self.log, encoding="utf-8", errors="replace") as f:
                return text in f.read()
        wait_for(found, timeout, repr(text))

    def find(self, role, name, timeout=20):
        return wait_for(lambda: self.frame.findChild(lambda n: n.roleName == role and n.name == name, retry=False,
                                                     requireResult=False),
                        timeout, "the %s %r" % (role, name))

    def heading(self, text, timeout=40):
        node = self.find("heading", text, timeout)
        time.sleep(0.6)  # the page has slid in
        return node

    def focused(self):
        nodes = {n.accessible: n for n in audit.all_nodes(audit.read_tree(self.frame)) if n.focusable}
        return nodes.get(audit.focused_accessible(list(nodes)))

    def wait_focused(self, role, name, timeout=5):
        wait_for(lambda: (lambda n: n and n.role == role and n.name == name)(self.focused()), timeout,
                 "the focus on the %s %r" % (role, name))

    def tab_to(self, role, name, key="Tab", limit=25):
        """Presses Tab (or Shift+Tab) until that control has the focus."""
        seen = []
        for _ in range(limit):
            node = self.focused()
            seen.append(str(node))
            if node and node.role == role and node.name == name:
                return
            if key == "Tab":
                rawinput.pressKey("Tab")
            else:
                rawinput.keyCombo(key)
            time.sleep(0.15)
        raise AssertionError("%s never reaches the %s %r, only %s" % (key, role, name, " > ".join(seen)))

    def press(self, key):
        rawinput.pressKey(key)
        time.sleep(0.15)

    def type(self, text):
        rawinput.typeText(text)
        time.sleep(0.2)

    def audit(self, page, title=None, stops=()):
        """Audits the page shown and takes its screenshot; the focus rings are measured on
        pictures taken as the focus goes round (in the walked looks, on the walk)."""
        picture = self.shoot(page)
        root = audit.read_tree(self.frame)
        found = self.contrast(page, root, picture)
        rings = audit.FocusRings(list(audit.all_nodes(root)), picture, self.grab)
        if self.look in WALKED_LOOKS:
            found += audit.audit_page(self.frame, title=title, stops=stops, content_size=CONTENT_SIZE, root=root,
                                      on_focus=rings.visit)
        else:
            audit.tour_focus(list(audit.all_nodes(root)), rings)
        ring_findings, lowest_ring = rings.findings()
        found += ring_findings
        if lowest_ring:
            audit.lower(LOWEST.setdefault("%s %s" % (self.flow, page), {}).setdefault(self.look, {}), "marks",
                        *lowest_ring)
        self.findings.append(("%s %s (%s)" % (self.flow, page, self.look), found))

    def check_fit(self, page):
        """Only that nothing sticks out of the window and the contrast, with a screenshot (the
        slides after the first: the same show and buttons, whose focus rings the first slide's
        and the last slide's audits measure)."""
        picture = self.shoot(page)
        root = audit.read_tree(self.frame)
        found = self.contrast(page, root, picture) + audit.audit_fit(self.frame, CONTENT_SIZE)
        self.findings.append(("%s %s (%s)" % (self.flow, page, self.look), found))

    def contrast(self, page, root, picture):
        """The contrast of what the page shows (texts and marks), measured on its screenshot."""
        found, lowest = audit.check_contrast(root, picture)
        cell = LOWEST.setdefault("%s %s" % (self.flow, page), {}).setdefault(self.look, {})
        for kind, (ratio, what) in lowest.items():
            audit.lower(cell, kind, ratio, what)
        return found

    def window_box(self):
        (x, y), (w, h) = self.frame.position, self.frame.size
        return x, y, w, h

    def shoot(self, page):
        x, y, w, h = self.window_box()
        path = os.path.join(SHOTS, "a11y_%s_%s_%s.png" % (self.look, self.flow, page))
        subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", "-strip",
                        path], check=True)
        return audit.Picture(path, (x, y))

    def grab(self):
        """A picture of the window as it is now, kept in memory only."""
        x, y, w, h = self.window_box()
        ppm = subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage",
                              "-depth", "8", "ppm:-"], capture_output=True, check=True).stdout
        return audit.Picture(None, (x, y), ppm=ppm)

    def finish(self):
        self.test.assertEqual(self.proc.wait(60), 0, "the program ends by itself once the server is done")
        with open(self.received) as f:
            return json.load(f)

    def check_findings(self):
        message = audit.report(self.findings)
        if message:
            self.test.fail("accessibility findings:\n" + message)


class SetupFlow:
    """The first run from the slides to the program's end, by keyboard."""

    def __init__(self, run):
        self.run = run

    def slides(self):
        run = self.run
        run.journal("Unpacking the distribution")
        welcome = EN["installationSlidesWelcome"]
        run.find("heading", welcome)
        journal = ("toggle button", EN["installationSlidesJournalButton"])
        run.audit("slides", welcome, stops=[journal])

        # The arrows turn the slides while the show has the focus; the last one has a link.
        run.tab_to("toggle button", journal[1])
        run.press("Tab")
        headings = ["installationSlidesOrnifelWslWebDev", "installationSlidesOrnifelWslDataScience",
                    "installationSlidesOrnifelWslGuiApps", "installationSlidesOrnifelWslDevOps",
                    "installationSlidesOrnifelWslEnterprises"]
        for number, key in enumerate(headings, 2):
            run.press("Right")
            run.find("heading", EN[key], 5)
            time.sleep(0.4)  # the slide has come to rest
            run.check_fit("slide%d" % number)
        run.press("Right")
        run.find("heading", EN["installationSlidesFindOutMore"], 5)
        time.sleep(0.5)
        run.audit("last_slide", welcome, stops=[("link", EN["installationSlidesFindOutMoreLink"]), journal])

        run.tab_to(*journal)
        run.press("space")
        journal_view = run.find("text", EN["installationSlidesJournalButton"], 5)
        run.journal("Configuring the packages")
        wait_for(lambda: "Configuring the packages" in journal_view.text, 10, "the journal's lines")
        run.audit("journal", welcome, stops=[journal, ("text", journal[1])])

        run.tab_to(*journal)
        run.press("space")
        run.journal("Error: the disk is full")
        error_title = EN["installationSlidesErrorTitle"]
        run.find("heading", error_title, 10)
        time.sleep(0.5)
        run.audit("error", error_title, stops=[journal])

    def language(self):
        run = self.run
        run.wait_log('Listening for the event "Local\\%s-registered"' % DISTRO)
        run.set_event("registered")
        title = EN["selectLanguageTitle"]
        run.heading(title)
        run.wait_focused("list item", "English", 10)
        packs = ("check box", EN["installLangPacksTitle"].replace("{name}", "English"))
        next_button = ("push button", CONTINUE)
        run.audit("language", title, stops=[("list box", title), packs, next_button])
        # The arrows move the focus along the list; space picks what has it.
        run.press("Down")
        run.wait_focused("list item", "Español")
        run.press("Up")
        run.wait_focused("list item", "English")
        run.press("space")
        run.tab_to(*packs)
        run.press("space")
        wait_for(lambda: not run.find(*packs).checked, 5, "the language packs unticked")
        run.tab_to(*next_button)
        run.press("Return")
        return next_button

    def profile(self, next_button):
        run = self.run
        title = EN["profileSetupTitle"]
        run.heading(title)
        realname = ("text", EN["profileSetupRealnameLabel"])
        username = ("text", EN["profileSetupUsernameHint"])
        password = ("password text", EN["profileSetupPasswordHint"])
        confirmation = ("password text", EN["profileSetupConfirmPasswordHint"])
        run.wait_focused(*realname)
        run.type("Ada Lovelace")
        run.press("Tab")
        run.wait_focused(*username)
        wait_for(lambda: run.find(*username).text == "ada-lovelace", 10, "the proposed user name")
        # Tab selects the whole text, so typing replaces it: a name the pattern refuses.
        run.type("Ada")
        run.press("Tab")
        run.type(PASSWORD)
        # Error lines show under the user name and the confirmation.
        run.find("label", EN["profileSetupUsernameInvalid"], 5)
        run.find("label", EN["profileSetupPasswordMismatch"], 5)
        run.audit("profile_errors", title, stops=[realname, username, password, confirmation])
        run.press("Tab")
        run.type(PASSWORD)
        run.tab_to(*username, key="<Shift>Tab")
        run.type("ada")
        wait_for(lambda: run.find(*next_button).sensitive, 10, "Next to be enabled")
        run.audit("profile", title, stops=[realname, username, password, confirmation, next_button])
        run.press("Return")  # Enter in a field presses Next

    def applying(self):
        run = self.run
        run.heading(EN["setupCompleteTitle"])
        run.audit("applying_changes", EN["setupCompleteTitle"])


class ReconfigureFlow:
    """Reconfigure mode from the splash to the program's end, by keyboard."""

    def __init__(self, run):
        self.run = run

    def go(self):
        run = self.run
        run.audit("splash")
        title = EN["advancedSetupTitle"]
        run.heading(title, 40)
        time.sleep(1)  # the splash has faded out
        location = ("text", EN["advancedSetupMountLocationHint"])
        options = ("text", EN["advancedSetupMountOptionHint"])
        hosts = ("check box", EN["advancedSetupHostGenerationTitle"])
        resolv = ("check box", EN["advancedSetupResolvConfGenerationTitle"])
        setup = ("push button", EN["setupButton"])
        wait_for(lambda: run.find(*location).text == "/win/", 10, "the loaded mount location")
        run.audit("advanced", title, stops=[location, options, hosts, resolv, setup])

        run.tab_to(*location)
        run.type("win")  # relative: refused
        run.find("label", EN["advancedSetupMountLocationInvalid"], 5)  # the error line shows
        self.run.test.assertFalse(run.find(*setup).sensitive)
        run.audit("advanced_error", title, stops=[location, options, hosts, resolv])
        run.tab_to(*options)
        run.tab_to(*location, key="<Shift>Tab")
        run.type("/data/")
        run.tab_to(*hosts)
        run.press("space")
        wait_for(lambda: not run.find(*hosts).checked, 5, "host generation unticked")
        run.tab_to(*setup)
        run.press("Return")

        title = EN["configurationUITitle"]
        run.heading(title)
        back = ("push button", GO_BACK)
        save = ("push button", EN["saveButton"])
        run.audit("configuration", title, stops=[("check box", EN["configurationUIAutoMountTitle"]),
                                                 ("check box", EN["configurationUIMountFstabTitle"]),
                                                 ("check box", EN["configurationUIInteropAppendWindowsPathTitle"]),
                                                 back, save])
        # Back by keyboard, the settings as they were left, and on again.
        run.tab_to(*back, key="<Shift>Tab")
        run.press("Return")
        run.heading(EN["advancedSetupTitle"])
        self.run.test.assertEqual(run.find(*location).text, "/data/")
        run.tab_to(*setup)
        run.press("Return")
        run.heading(title)
        # The second "Enabled" is the interoperability one.
        run.tab_to("check box", EN["configurationUIMountFstabTitle"])
        run.press("Tab")
        run.press("space")
        run.tab_to(*save)
        run.press("space")

        run.heading(EN["setupCompleteTitle"])
        run.audit("applying_changes", EN["setupCompleteTitle"])


# One box on each page unticked from the start, so that the indicators are measured both ways.
SETTINGS = {"wslconfbase": {"automount_root": "/win/", "network_generateresolvconf": False},
            "wslconfadvanced": {"interop_enabled": True, "systemd_enabled": True, "interop_appendwindowspath": False}}


class AccessibilityAudit(unittest.TestCase):
    def setup_flow(self, look):
        run = Run(self, look, "setup")
        flow = SetupFlow(run)
        flow.slides()
        next_button = flow.language()
        flow.profile(next_button)
        flow.applying()
        received = run.finish()
        values = received["values"]
        self.assertEqual(values["wslsetupoptions"], {"install_language_support_packages": False})
        self.assertEqual(values["locale"], "en_US.UTF-8")
        self.assertEqual((values["identity"]["realname"], values["identity"]["username"]), ("Ada Lovelace", "ada"))
        run.check_findings()

    def reconfigure_flow(self, look):
        run = Run(self, look, "reconfigure", args=["--reconfigure"], settings=SETTINGS)
        ReconfigureFlow(run).go()
        values = run.finish()["values"]
        self.assertEqual((values["wslconfbase"]["automount_root"], values["wslconfbase"]["network_generatehosts"]),
                         ("/data/", False))
        self.assertEqual(values["wslconfadvanced"]["interop_enabled"], False)
        self.assertEqual(values["wslconfadvanced"]["systemd_enabled"], True)
        # What the flow left alone goes back as it came.
        self.assertEqual(values["wslconfbase"]["network_generateresolvconf"], False)
        self.assertEqual(values["wslconfadvanced"]["interop_appendwindowspath"], False)
        run.check_findings()

    def test_setup_flow_in_the_light_look(self):
        self.setup_flow("light")

    def test_setup_flow_in_the_dark_look(self):
        self.setup_flow("dark")

    def test_reconfigure_flow_in_the_light_look(self):
        self.reconfigure_flow("light")

    def test_reconfigure_flow_in_the_dark_look(self):
        self.reconfigure_flow("dark")

    def test_setup_flow_in_high_contrast(self):
        self.setup_flow("high_contrast")

    def test_setup_flow_with_large_text(self):
        self.setup_flow("large_text")

    def test_reconfigure_flow_in_high_contrast(self):
        self.reconfigure_flow("high_contrast")

    def test_reconfigure_flow_with_large_text(self):
        self.reconfigure_flow("large_text")


def tearDownModule():
    """The lowest contrast measured on each page in each look: of the texts, and of the marks
    (icons, drawn marks, check boxes' indicators and focus rings)."""
    looks = [look for look in LOOKS if any(look in row for row in LOWEST.values())]
    if not looks:
        return
    width = max(len(page) for page in LOWEST)

    def cell(row, look, kind):
        return "%.2f" % row[look][kind][0] if kind in row.get(look, {}) else "-"

    print("\nLowest contrast (WCAG ratio : 1) by page and look, texts / marks (icons, drawn marks,"
          " check boxes' indicators, focus rings):", file=sys.stderr)
    print("  %-*s  %s" % (width, "page", "  ".join("%-13s" % look for look in looks)), file=sys.stderr)
    for page, row in LOWEST.items():
        cells = ["%-13s" % ("%s / %s" % (cell(row, look, "texts"), cell(row, look, "marks"))) for look in looks]
        print("  %-*s  %s" % (width, page, "  ".join(cells)), file=sys.stderr)
    for page, row in LOWEST.items():
        for look in looks:
            for kind in ("texts", "marks"):
                if kind in row.get(look, {}):
                    print("  lowest %s on %s (%s): %s" % (kind, page, look, row[look][kind][1]), file=sys.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
