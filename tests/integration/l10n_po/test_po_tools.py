"""Translators' tools: the catalogue out to gettext PO files and back, on a scratch copy.

  test_po_tools.py SOURCE_DIR ARB_GENERATOR
"""
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SOURCE = Path(sys.argv.pop(1))
ARB_GEN = sys.argv.pop(1)
EXPORT = SOURCE / "tools" / "l10n" / "export-po"
IMPORT = SOURCE / "tools" / "l10n" / "import-po"
CATALOGUE = SOURCE / "app" / "l10n"


def run(*args):
    return subprocess.run(["/usr/bin/python3", *map(str, args)], capture_output=True, text=True,
                          timeout=120)


def snapshot(folder):
    return {p.name: p.read_bytes() for p in sorted(Path(folder).glob("*.arb"))}


class Scratch(unittest.TestCase):
    def setUp(self):
        self.dir = Path(tempfile.mkdtemp(prefix="l10n_po_"))
        self.addCleanup(shutil.rmtree, self.dir)
        self.l10n = self.dir / "l10n"
        shutil.copytree(CATALOGUE, self.l10n, ignore=shutil.ignore_patterns("*.cc", "*.cmake", "generator"))
        self.po = self.dir / "po"
        exported = run(EXPORT, "--l10n-dir", self.l10n, self.po)
        self.assertEqual(exported.returncode, 0, exported.stderr)

    def import_po(self, *files):
        return run(IMPORT, "--l10n-dir", self.l10n, *files)

    def edit_po(self, name, old, new, count=1):
        path = self.po / name
        text = path.read_text(encoding="utf-8")
        self.assertEqual(text.count(old), count, f"fixture text not found in {name}: {old!r}")
        path.write_text(text.replace(old, new), encoding="utf-8")
        return path

    def arb(self, tag):
        return (self.l10n / f"app_{tag}.arb").read_text(encoding="utf-8")

    def assert_generator_accepts(self):
        arbs = sorted(self.l10n.glob("app_*.arb"))
        out = subprocess.run([ARB_GEN, "--template", self.l10n / "app_en.arb", "--output", self.dir / "gen",
                              *arbs], capture_output=True, text=True)
        self.assertEqual(out.returncode, 0, out.stderr)


class RoundTrip(Scratch):
    def test_every_language_comes_back_byte_identical_also_after_a_po_editor_rewrote_it(self):
        original = snapshot(CATALOGUE)
        files = sorted(self.po.glob("*.po"))
        self.assertEqual(len(files), len(original) - 1)  # every language but the English template
        self.assertTrue((self.po / "app.pot").is_file())
        result = self.import_po(*files)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(snapshot(self.l10n), original)

        # Re-wrapped and re-sorted, as gettext tools and PO editors save files.
        for po in files:
            subprocess.run(["msgcat", "--width=30", "--sort-output", "-o", po, po], check=True)
        result = self.import_po(*files)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(snapshot(self.l10n), original)

    def test_the_template_and_a_regional_file_carry_what_a_translator_needs(self):
        pot = (self.po / "app.pot").read_text(encoding="utf-8")
        english = self.arb("en")
        keys = [k for k in re.findall(r'^  "([a-z][A-Za-z0-9]*)":', english, re.M)]
        self.assertEqual(re.findall(r'^msgctxt "(.*)"$', pot, re.M), keys)
        self.assertIn('#. Placeholder {name}, for example: Deutsch\n#, python-brace-format\n'
                      'msgctxt "installLangPacksTitle"\n'
                      'msgid "Install packages for better {name} language support"\nmsgstr ""\n', pot)
        # pt_BR shows Portuguese where it has no text of its own, and says so.
        pt_br = (self.po / "pt_BR.po").read_text(encoding="utf-8")
        self.assertIn('"Language: pt_BR\\n"', pt_br)
        self.assertRegex(pt_br, r'#\. Left empty, the pt text is shown: Configuração do perfil\n'
                                r'msgctxt "profileSetupTitle"\nmsgid "Profile setup"\nmsgstr ""\n')


class Edits(Scratch):
    def test_edited_translations_arrive_in_the_arb_files_and_nothing_else_changes(self):
        before = snapshot(self.l10n)
        de = self.edit_po("de.po", 'msgstr "Einrichten"', 'msgstr "Jetzt einrichten"')
        # A fuzzy entry is not yet reviewed: its ARB text stays, whatever the PO says.
        self.edit_po("de.po", 'msgctxt "saveButton"', '#, fuzzy\nmsgctxt "saveButton"')
        self.edit_po("de.po", 'msgstr "Speichern"', 'msgstr "Sichern"')
        nl = self.edit_po("nl.po", 'msgctxt "windowTitle"\nmsgid "Ornifel WSL"\nmsgstr ""',
                          'msgctxt "windowTitle"\nmsgid "Ornifel WSL"\nmsgstr "Ornifel WSL"')
        self.edit_po("nl.po", 'better {name} language support"\nmsgstr ""',
                     'better {name} language support"\nmsgstr "Pakketten voor {name} installeren"')
        self.edit_po("nl.po", 'msgid "Save"\nmsgstr ""', 'msgid "Save"\nmsgstr "Opslaan\u00a0nu"')
        # An emptied msgstr gives the text back to the parent language.
        pt_br = self.edit_po("pt_BR.po", 'msgstr "Salvar"', 'msgstr ""')

        result = self.import_po(de, nl, pt_br)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("app_de.arb: changed 1 text; 1 fuzzy entry left unchanged", result.stdout)

        expected = dict(before)
        expected["app_de.arb"] = before["app_de.arb"].replace(
            b'"setupButton": "Einrichten"', b'"setupButton": "Jetzt einrichten"')
        expected["app_nl.arb"] = (
            '{\n  "@@locale": "nl",\n\n'
            '  "windowTitle": "Ornifel WSL",\n\n'
            '  "installLangPacksTitle": "Pakketten voor {name} installeren",\n\n'
            '  "saveButton": "Opslaan\\u00a0nu"\n}\n').encode()
        expected["app_pt_BR.arb"] = before["app_pt_BR.arb"].replace(b'  "saveButton": "Salvar",\n', b"")
        self.assertEqual(snapshot(self.l10n), expected)
        self.assert_generator_accepts()


class Refusals(Scratch):
    CASES = [
        ("placeholder lost", "de.po", "der Sprache {name} installieren", "der Sprache installieren",
         ['key "installLangPacksTitle": lost the placeholder {name}']),
        ("placeholder added", "de.po", "der Sprache {name} installieren", "der Sprache {name} {x} installieren",
         ['key "installLangPacksTitle": has the unknown placeholder {x}']),
        ("placeholder renamed", "de.po", "der Sprache {name} installieren", "der Sprache {nom} installieren",
         ['key "installLangPacksTitle": lost the placeholder {name}',
          'key "installLangPacksTitle": has the unknown placeholder {nom}']),
        ("stray brace", "de.po", 'msgstr "Einrichten"', 'msgstr "Einrichten {"',
         ['key "setupButton": has a "{" that does not start a placeholder']),
        ("newline mismatch", "de.po", 'msgstr "Einrichten"', 'msgstr "Einrichten\\n"',
         ['key "setupButton": msgfmt --check: ', "do not both end with '\\n'"]),
        ("syntax", "de.po", 'msgstr "Einrichten"', 'msgstr Einrichten', ["must be written in double quotes"]),
        ("unknown key", "de.po", 'msgctxt "setupButton"', 'msgctxt "setupButon"',
         ['key "setupButon": is not a key of app_en.arb']),
        ("stale English text", "de.po", 'msgid "Setup"\nmsgstr "Einrichten"', 'msgid "Set up"\nmsgstr "Einrichten"',
         ['key "setupButton": the msgid is not the English text', "msgmerge --update"]),
        ("only blanks", "de.po", 'msgstr "Einrichten"', 'msgstr "  "', ['key "setupButton": the translation is only blanks']),
        ("plural forms", "de.po", 'msgid "Setup"\nmsgstr "Einrichten"',
         'msgid "Setup"\nmsgid_plural "Setups"\nmsgstr[0] "Einrichten"\nmsgstr[1] "Einrichten"',
         ['key "setupButton": has plural forms']),
        ("no catalogue for the language", "de.po", '"Language: de\\n"', '"Language: de_AT\\n"',
         ['language "de_AT" has no catalogue file']),
        ("the English template", "de.po", '"Language: de\\n"', '"Language: en\\n"', ["is English, the template"]),
    ]

    def test_a_faulty_file_is_refused_with_file_key_and_fault_and_nothing_changes(self):
        before = snapshot(self.l10n)
        good = self.edit_po("fr.po", 'msgstr "Enregistrer"', 'msgstr "Sauvegarder"')
        pristine = (self.po / "de.po").read_text(encoding="utf-8")
        for name, file, old, new, messages in self.CASES:
            with self.subTest(name):
                (self.po / file).write_text(pristine, encoding="utf-8")
                bad = self.edit_po(file, old, new)
                result = self.import_po(good, bad)
                self.assertEqual(result.returncode, 1, result.stdout)
                for message in messages:
                    self.assertIn(message, result.stderr)
                self.assertRegex(result.stderr, r"(?m)^\S*de\.po(:\d+)?: ")
                self.assertIn("nothing was changed", result.stderr)
                self.assertNotIn("fr.po", result.stderr)
                self.assertEqual(snapshot(self.l10n), before)

    def test_a_broken_catalogue_file_is_named_and_left_alone(self):
        de = self.l10n / "app_de.arb"
        pristine = de.read_text(encoding="utf-8")
        de.write_text(pristine.replace('"setupButton"', '"setupButon"'), encoding="utf-8")
        before = snapshot(self.l10n)
        result = self.import_po(self.po / "de.po")
        self.assertEqual(result.returncode, 1)
        self.assertIn('app_de.arb: key "setupButon" is not a key of app_en.arb', result.stderr)
        self.assertEqual(snapshot(self.l10n), before)

        de.write_text(pristine, encoding="utf-8")
        (self.l10n / "app_fr.arb").write_text("{\n  \"@@locale\": \"fr\",\n", encoding="utf-8")
        result = run(EXPORT, "--l10n-dir", self.l10n, self.dir / "again")
        self.assertEqual(result.returncode, 1)
        self.assertRegex(result.stderr, r"app_fr\.arb:\d+: is not valid JSON")


if __name__ == "__main__":
    unittest.main(verbosity=2)
