"""The first run as a user goes through it, with the development stand-ins: the slides and the
journal while the distribution unpacks, the language, the account, applying the changes, and the
program ending by itself with status 0 once the installer server is done. Once by pointer, once
by keyboard alone; a third run shows the pages in Hebrew, right to left. Screenshots of every
page go to the build folder. Under Wayland (GDK_BACKEND=wayland, a headless compositor with no
seat) nothing can be typed or clicked: a fourth run goes through the flow by the actions and the
editable texts that AT-SPI offers, as an assistive technology would."""
import crypt
import json
import os
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from e2e_support import (configure_dogtail, dev_environment, end_process, find_frame, find_node,  # noqa: E402
                         runtime_folder, screenshot, set_event, wait_for_node, wait_for_ui as wait_for)

BINARY = sys.argv.pop(1)
DEV = sys.argv.pop(1)
SOURCE = sys.argv.pop(1)
SHOTS = sys.argv.pop(1)
WAYLAND = os.environ.get("GDK_BACKEND") == "wayland"
DISTRO = "Ornifel-Preview"
PASSWORD = 'Tr0ub4dor & "3" \\ x'
os.environ.setdefault("GTK_MODULES", "gail:atk-bridge")

from dogtail import rawinput, tree  # noqa: E402

configure_dogtail(0.1, 0.03)


def catalogue(language):
    """The page texts of a language, as the program's catalogue has them."""
    with open(os.path.join(SOURCE, "app", "l10n", "app_%s.arb" % language), encoding="utf-8") as f:
        texts = {k: v for k, v in json.load(f).items() if not k.startswith("@")}
    with open(os.path.join(SOURCE, "app", "l10n", "app_en.arb"), encoding="utf-8") as f:
        english = {k: v for k, v in json.load(f).items() if not k.startswith("@")}
    return {**english, **texts}


EN, DE, HE = catalogue("en"), catalogue("de"), catalogue("he")
CONTINUE = {"en": "Continue", "de": "Weiter", "he": "המשך"}


class Run:
    """One start of the program with the stand-in launcher and the development server."""

    def __init__(self, test, theme=None):
        self.dir = tempfile.TemporaryDirectory()
        test.addCleanup(self.dir.cleanup)
        runtime = runtime_folder(self.dir.name)
        self.log = os.path.join(self.dir.name, "wizard.log")
        self.received = os.path.join(self.dir.name, "received.json")
        self.output = open(os.path.join(self.dir.name, "output"), "w+b")
        test.addCleanup(self.output.close)
        env = dev_environment(runtime, DEV, drop=("LC_ALL", "LC_MESSAGES", "GTK_THEME"), LANG="en_US.UTF-8",
                              passed={"ORNIFEL_DEV_TIMELINE": "STARTING_UP:1,WAITING:posted,RUNNING:3,DONE",
                                      "ORNIFEL_DEV_RECEIVED": self.received})
        if theme:
            env["GTK_THEME"] = theme
        self.env = env
        self.proc = subprocess.Popen([BINARY, "--log-file=" + self.log, "--log-level=debug"], env=env,
                                     stdin=subprocess.PIPE, stdout=self.output, stderr=subprocess.STDOUT)
        self.proc.stdin.write(b"Unpacking the distribution\nConfiguring the packages\n")
        self.proc.stdin.flush()
        test.addCleanup(end_process, self.proc)
        self.frame = find_frame(tree, test)

    def set_event(self, which):
        set_event(DEV, DISTRO, which, self.env)

    def heading(self, text, timeout=40):
        if self.proc.poll() is not None:
            raise AssertionError("the program ended with %s" % self.proc.returncode)
        return wait_for_node(self.frame, "heading", text, timeout, "the page " + repr(text))

    def node(self, role, name, parent=None):
        return wait_for_node(parent or self.frame, role, name)

    def settled(self, node):
        """The node once it has stopped moving (the list centres its selection after layout)."""
        last = [None]

        def still():
            position = node.position
            same = position == last[0]
            last[0] = position
            return same

        wait_for(still, 10, "the list to settle")
        return node

    def scroll_to(self, name):
        """Turns the mouse wheel over the list until the language shows."""
        view = self.node("list box", EN["selectLanguageTitle"]).parent  # the part of the list in view
        (x, y), (w, h) = view.position, view.size
        for _ in range(40):
            row = find_node(self.frame, "list item", name)
            if row and row.position[1] >= y and row.position[1] + row.size[1] <= y + h:
                return self.settled(row)
            rawinput.click(x + w // 2, y + h // 2, button=5)
            time.sleep(0.1)
        raise AssertionError("the list never showed " + name)

    def give_keyboard_focus(self):
        """Without a window manager, X sends keys to the window under the pointer: rest it on the
        title bar, as a desktop would give the new window the keyboard focus. Nothing is clicked."""
        (x, y), (w, _) = self.frame.position, self.frame.size
        rawinput.absoluteMotion(x + w // 3, y + 15)

    def shoot(self, name):
        """The window alone, as a PNG in the build folder, once the page has slid in."""
        time.sleep(1.0)
        screenshot(os.path.join(SHOTS, "first_run_%s.png" % name), self.frame)

    def log_text(self):
        with open(self.log, encoding="utf-8", errors="replace") as f:
            return f.read()

    def finish(self, test):
        test.assertEqual(self.proc.wait(60), 0, "the program ends by itself once the server is done")
        with open(self.received) as f:
            received = json.load(f)
        self.output.seek(0)
        return received, self.output.read().decode(errors="replace")


class FirstRun(unittest.TestCase):
    def check_what_the_server_received(self, run, realname, packs, locale="de_DE.UTF-8"):
        received, output = run.finish(self)
        values = received["values"]
        self.assertEqual(values["wslsetupoptions"], {"install_language_support_packages": packs})
        self.assertEqual(values["locale"], locale)
        # Both sent at once, neither waiting for the other's answer: either may arrive first.
        paths = [p["path"] for p in received["posts"]]
        self.assertIn("/wslsetupoptions", paths)
        self.assertIn("/locale", paths)
        identity = values["identity"]
        self.assertEqual(identity["realname"], realname)
        self.assertEqual(identity["username"], "ada")
        self.assertEqual(identity["hostname"], "")
        hashed = identity["crypted_password"]
        self.assertTrue(hashed.startswith("$6$") and len(hashed) == 106, hashed)
        self.assertEqual(crypt.crypt(PASSWORD, hashed), hashed)
        self.assertEqual(received["shutdown"], {"mode": "REBOOT", "immediate": False})
        log = run.log_text()
        for text in (log, output):
            self.assertNotIn(PASSWORD, text)
            self.assertNotIn(hashed[3:], text)
        self.assertNotIn("Unhandled exception", log)

    @unittest.skipIf(WAYLAND, "Wayland: no seat, so no pointer (test_by_accessibility_actions instead)")
    def test_by_pointer(self):
        run = Run(self)
        # The slides while the distribution unpacks; the journal on request.
        journal = run.node("toggle button", "Installation journal")
        run.shoot("slides")
        journal.click()
        wait_for(lambda: "Configuring the packages" in run.node("text", "Installation journal").text, 10,
                 "the journal's lines")
        run.shoot("journal")

        run.set_event("registered")
        run.heading(EN["selectLanguageTitle"])
        english = run.settled(run.node("list item", "English"))
        self.assertTrue(english.selected, "the window's language is preselected")
        run.shoot("language")
        run.settled(run.node("list item", "Deutsch")).click()
        run.heading(DE["selectLanguageTitle"], 5)
        self.assertEqual(run.frame.name, DE["windowTitle"])
        packs = run.node("check box", DE["installLangPacksTitle"].replace("{name}", "Deutsch"))
        self.assertTrue(packs.checked)
        packs.click()
        wait_for(lambda: not packs.checked, 5, "the language packs unticked")
        run.shoot("language_de")
        run.node("push button", CONTINUE["de"]).click()

        run.heading(DE["profileSetupTitle"])
        run.node("text", DE["profileSetupRealnameLabel"]).typeText("Ada Lovelace")
        username = run.node("text", DE["profileSetupUsernameHint"])
        wait_for(lambda: username.text == "ada-lovelace", 10, "the proposed user name")
        username.click()
        rawinput.keyCombo("<Control>a")
        username.typeText("root")
        wait_for(lambda: username.description == DE["profileSetupUsernameInUse"], 10, "the verdict on root")
        self.assertFalse(run.node("push button", CONTINUE["de"]).sensitive)
        run.shoot("profile_de")
        rawinput.keyCombo("<Control>a")
        username.typeText("ada")
        run.node("password text", DE["profileSetupPasswordHint"]).typeText(PASSWORD)
        run.node("password text", DE["profileSetupConfirmPasswordHint"]).typeText(PASSWORD)
        next_button = run.node("push button", CONTINUE["de"])
        wait_for(lambda: next_button.sensitive, 10, "Next to be enabled")
        next_button.click()

        run.heading(DE["setupCompleteTitle"])
        run.shoot("applying_changes_de")
        self.check_what_the_server_received(run, "Ada Lovelace", packs=False)

    @unittest.skipIf(WAYLAND, "Wayland: no seat, so no keyboard to type on")
    def test_by_keyboard_alone(self):
        run = Run(self, theme="Adwaita:dark")
        journal = run.node("toggle button", "Installation journal")
        run.give_keyboard_focus()
        for _ in range(30):
            if journal.focused:
                break
            rawinput.pressKey("Tab")
            time.sleep(0.1)
        self.assertTrue(journal.focused, "the journal button is reachable by Tab")
        rawinput.pressKey("space")
        wait_for(lambda: "Configuring the packages" in run.node("text", "Installation journal").text, 10,
                 "the journal's lines")
        run.shoot("journal_dark")

        run.set_event("registered")
        run.heading(EN["selectLanguageTitle"])
        english = run.node("list item", "English")
        wait_for(lambda: english.focused, 10, "the focus on the preselected language")
        run.shoot("language_dark")
        # Deutsch is two lines above English; arrows move the focus only.
        rawinput.pressKey("Up")
        rawinput.pressKey("Up")
        deutsch = run.node("list item", "Deutsch")
        wait_for(lambda: deutsch.focused, 5, "the focus on Deutsch")
        self.assertTrue(english.selected)
        rawinput.pressKey("space")
        run.heading(DE["selectLanguageTitle"], 5)
        self.assertTrue(run.node("list item", "Deutsch").selected)
        rawinput.pressKey("Tab")
        packs = run.node("check box", DE["installLangPacksTitle"].replace("{name}", "Deutsch"))
        wait_for(lambda: packs.focused, 5, "the focus on the language packs")
        rawinput.pressKey("space")
        wait_for(lambda: not packs.checked, 5, "the language packs unticked")
        rawinput.pressKey("Tab")
        wait_for(lambda: run.node("push button", CONTINUE["de"]).focused, 5, "the focus on Weiter")
        rawinput.pressKey("Return")

        run.heading(DE["profileSetupTitle"])
        realname = run.node("text", DE["profileSetupRealnameLabel"])
        wait_for(lambda: realname.focused, 5, "the focus in the first field")
        rawinput.typeText("Ada King")
        rawinput.pressKey("Tab")
        username = run.node("text", DE["profileSetupUsernameHint"])
        wait_for(lambda: username.focused and username.text == "ada-king", 5, "the proposal, focused")
        rawinput.keyCombo("<Control>a")
        rawinput.typeText("root")
        wait_for(lambda: username.description == DE["profileSetupUsernameInUse"], 10, "the verdict on root")
        rawinput.keyCombo("<Control>a")
        rawinput.typeText("ada")
        rawinput.pressKey("Tab")
        rawinput.typeText(PASSWORD)
        rawinput.pressKey("Tab")
        rawinput.typeText(PASSWORD)
        wait_for(lambda: run.node("push button", CONTINUE["de"]).sensitive, 10, "Next to be enabled")
        run.shoot("profile_dark")
        rawinput.pressKey("Return")  # Enter in the last field presses Next

        run.heading(DE["setupCompleteTitle"])
        run.shoot("applying_changes_dark")
        self.check_what_the_server_received(run, "Ada King", packs=False)

    @unittest.skipUnless(WAYLAND, "the Wayland run; under X the runs above use pointer and keyboard")
    def test_by_accessibility_actions(self):
        # The language list's rows offer no action (GTK 3's list box rows have none), so the
        # language stays the preselected one.
        run = Run(self)
        run.node("toggle button", "Installation journal").doActionNamed("click")
        wait_for(lambda: "Configuring the packages" in run.node("text", "Installation journal").text, 10,
                 "the journal's lines")

        run.set_event("registered")
        run.heading(EN["selectLanguageTitle"])
        self.assertTrue(run.node("list item", "English").selected, "the window's language is preselected")
        packs = run.node("check box", EN["installLangPacksTitle"].replace("{name}", "English"))
        self.assertTrue(packs.checked)
        packs.doActionNamed("click")
        wait_for(lambda: not packs.checked, 5, "the language packs unticked")
        run.node("push button", CONTINUE["en"]).doActionNamed("click")

        run.heading(EN["profileSetupTitle"])

        def enter(node, text):
            node.queryEditableText().setTextContents(text)

        enter(run.node("text", EN["profileSetupRealnameLabel"]), "Ada Lovelace")
        username = run.node("text", EN["profileSetupUsernameHint"])
        wait_for(lambda: username.text == "ada-lovelace", 10, "the proposed user name")
        enter(username, "root")
        wait_for(lambda: username.description == EN["profileSetupUsernameInUse"], 10, "the verdict on root")
        self.assertFalse(run.node("push button", CONTINUE["en"]).sensitive)
        enter(username, "ada")
        enter(run.node("password text", EN["profileSetupPasswordHint"]), PASSWORD)
        enter(run.node("password text", EN["profileSetupConfirmPasswordHint"]), PASSWORD)
        next_button = run.node("push button", CONTINUE["en"])
        wait_for(lambda: next_button.sensitive, 10, "Next to be enabled")
        next_button.doActionNamed("click")

        run.heading(EN["setupCompleteTitle"])
        self.check_what_the_server_received(run, "Ada Lovelace", packs=False, locale="en_US.UTF-8")

    @unittest.skipIf(WAYLAND, "Wayland: no seat, and the list's rows offer no AT-SPI action to pick Hebrew by")
    def test_right_to_left_in_hebrew(self):
        run = Run(self)
        run.set_event("registered")
        run.heading(EN["selectLanguageTitle"])
        run.settled(run.node("list item", "English"))
        run.scroll_to("עברית").click()
        run.heading(HE["selectLanguageTitle"], 5)
        time.sleep(0.5)
        run.shoot("language_he")
        run.node("push button", CONTINUE["he"]).click()
        run.heading(HE["profileSetupTitle"])
        run.node("text", HE["profileSetupRealnameLabel"]).typeText("Ada")
        run.node("password text", HE["profileSetupPasswordHint"]).typeText("x")
        time.sleep(0.5)
        run.shoot("profile_he")
        run.set_event("close-oobe")
        self.assertEqual(run.proc.wait(30), 0)
        with open(run.received) as f:
            self.assertEqual(json.load(f)["values"]["locale"], "he_IL.UTF-8")


if __name__ == "__main__":
    unittest.main(verbosity=2)
