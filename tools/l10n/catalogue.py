"""The message catalogue's ARB files (app/l10n/app_<lang>.arb) and their gettext PO form.

Shared by export-po and import-po. The English file is the template: it defines the keys, their
order, their grouping by blank lines, their English texts, descriptions and placeholders. A
translation file holds only the keys it translates, in the template's order and grouping.
"""

import datetime
import json
import os
import re
import subprocess
import tempfile
import unicodedata
from dataclasses import dataclass, field
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
L10N_DIR = ROOT / "app" / "l10n"
TEMPLATE_TAG = "en"
PROJECT = "ornifel-wsl-setup"
BUGS_TO = "wsl@ornifel.org"


class CatalogueError(Exception):
    """A fault in an input file; the text names the file and, where there is one, the key."""


@dataclass
class Problem:
    file: str
    line: int | None
    key: str | None
    message: str

    def __str__(self):
        where = self.file + (f":{self.line}" if self.line else "")
        return f"{where}: " + (f'key "{self.key}": ' if self.key else "") + self.message


def project_version():
    text = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    match = re.search(r"project\(\s*\S+\s+VERSION\s+([0-9][0-9.]*)", text)
    return match.group(1) if match else "0"


# --- Placeholders, with the build generator's rules -------------------------------------------

_IDENTIFIER = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")


def placeholder_problems(text, expected):
    """What is wrong with the {name} placeholders of a translation; empty when nothing is."""
    used = []
    i = 0
    while i < len(text):
        c = text[i]
        if c == "}":
            return ['has a "}" without its "{"']
        if c == "{":
            end = text.find("}", i)
            name = text[i + 1:end] if end >= 0 else ""
            if end < 0 or not _IDENTIFIER.fullmatch(name):
                return ['has a "{" that does not start a placeholder such as {name}']
            used.append(name)
            i = end
        i += 1
    problems = [f"lost the placeholder {{{name}}}" for name in expected if name not in used]
    problems += [f"has the unknown placeholder {{{name}}}" for name in dict.fromkeys(used)
                 if name not in expected]
    return problems


# --- ARB files --------------------------------------------------------------------------------

def _invisible(c):
    # Spaces other than the plain one and format characters are written as \uXXXX so that a
    # reviewer sees them; the joiners U+200C and U+200D are part of the spelling in Indic scripts.
    if c in " \u200c\u200d":
        return False
    return unicodedata.category(c) in ("Cc", "Cf", "Cs", "Co", "Cn", "Zs", "Zl", "Zp")


_SHORT_ESCAPES = {'"': '\\"', "\\": "\\\\", "\n": "\\n", "\t": "\\t", "\r": "\\r",
                  "\b": "\\b", "\f": "\\f"}


def json_string(text):
    out = ['"']
    for c in text:
        if c in _SHORT_ESCAPES:
            out.append(_SHORT_ESCAPES[c])
        elif _invisible(c):
            code = ord(c)
            if code > 0xFFFF:
                code -= 0x10000
                out.append("\\u%04x\\u%04x" % (0xD800 + (code >> 10), 0xDC00 + (code & 0x3FF)))
            else:
                out.append("\\u%04x" % code)
        else:
            out.append(c)
    out.append('"')
    return "".join(out)


def _read_json(path):
    try:
        raw = Path(path).read_text(encoding="utf-8")
    except (OSError, UnicodeDecodeError) as e:
        raise CatalogueError(f"{path}: cannot be read: {e}") from e

    def no_duplicates(pairs):
        seen = {}
        for key, value in pairs:
            if key in seen:
                raise CatalogueError(f'{path}: key "{key}" appears more than once')
            seen[key] = value
        return seen

    try:
        data = json.loads(raw, object_pairs_hook=no_duplicates)
    except json.JSONDecodeError as e:
        raise CatalogueError(f"{path}:{e.lineno}: is not valid JSON: {e.msg}") from e
    if not isinstance(data, dict):
        raise CatalogueError(f"{path}: must hold one JSON object")
    return raw, data


@dataclass
class Key:
    name: str
    english: str
    description: str
    placeholders: dict  # name -> example ("" when there is none)
    group: int


@dataclass
class Template:
    path: Path
    keys: list  # of Key, in file order

    @property
    def by_name(self):
        return {k.name: k for k in self.keys}

    @classmethod
    def load(cls, l10n_dir):
        path = Path(l10n_dir) / f"app_{TEMPLATE_TAG}.arb"
        raw, data = _read_json(path)
        lines = raw.split("\n")
        keys = []
        line_no = 0
        group = 0
        previous_blank = False
        for name, value in data.items():
            if name.startswith("@"):
                continue
            if not isinstance(value, str):
                raise CatalogueError(f'{path}: key "{name}" must have a text (a JSON string)')
            # The key's group is the number of blank-line runs above its line.
            pattern = re.compile(r'^\s*' + re.escape(json.dumps(name)) + r'\s*:')
            while line_no < len(lines) and not pattern.match(lines[line_no]):
                blank = lines[line_no].strip() == ""
                if blank and not previous_blank:
                    group += 1
                previous_blank = blank
                line_no += 1
            previous_blank = False
            meta = data.get("@" + name, {})
            if not isinstance(meta, dict):
                raise CatalogueError(f'{path}: key "@{name}" must be an object')
            declared = meta.get("placeholders") or {}
            if not isinstance(declared, dict):
                raise CatalogueError(f'{path}: key "@{name}": "placeholders" must be an object')
            placeholders = {}
            for placeholder, info in declared.items():
                example = info.get("example", "") if isinstance(info, dict) else ""
                placeholders[placeholder] = str(example)
            keys.append(Key(name, value, str(meta.get("description", "")), placeholders, group))
        return cls(path, keys)


@dataclass
class ArbFile:
    path: Path
    tag: str
    texts: dict  # key -> text, in file order
    raw: dict = field(default_factory=dict)  # key -> the value exactly as written in the file

    @property
    def parent_tag(self):
        return self.tag.split("_")[0] if "_" in self.tag else None

    @classmethod
    def load(cls, path, template):
        path = Path(path)
        match = re.fullmatch(r"app_(.+)\.arb", path.name)
        if not match:
            raise CatalogueError(f"{path}: the file name must be app_<locale>.arb")
        tag = match.group(1)
        raw, data = _read_json(path)
        if data.get("@@locale") != tag:
            raise CatalogueError(f'{path}: key "@@locale" must be "{tag}", as the file name says')
        known = template.by_name
        texts = {}
        for key, value in data.items():
            if key == "@@locale":
                continue
            if key.startswith("@"):
                # The import rewrites the file from its texts; metadata here would be lost.
                raise CatalogueError(f'{path}: key "{key}": descriptions and placeholders belong '
                                     f"in {template.path.name} only; remove it from this file")
            if key not in known:
                raise CatalogueError(f'{path}: key "{key}" is not a key of {template.path.name}')
            if not isinstance(value, str):
                raise CatalogueError(f'{path}: key "{key}" must be a text (a JSON string)')
            texts[key] = value
        # Values keep their exact spelling (escapes and all) while their text is unchanged.
        written = {}
        for line in raw.split("\n"):
            m = re.fullmatch(r'\s*("(?:[^"\\]|\\.)*")\s*:\s*("(?:[^"\\]|\\.)*")\s*,?\s*', line)
            if m:
                key, value = json.loads(m.group(1)), m.group(2)
                if key in texts and json.loads(value) == texts[key]:
                    written[key] = value
        return cls(path, tag, texts, written)

    def render(self, template, texts):
        """The file's content holding the given texts, in the template's order and grouping."""
        blocks = {}
        for key in template.keys:
            if key.name in texts:
                text = texts[key.name]
                value = self.raw.get(key.name) if self.texts.get(key.name) == text else None
                blocks.setdefault(key.group, []).append(
                    f"  {json_string(key.name)}: {value or json_string(text)}")
        lines = [f'  "@@locale": {json_string(self.tag)}']
        for group in sorted(blocks):
            lines.append("")
            lines.extend(blocks[group])
        last = max(i for i, line in enumerate(lines) if line)
        lines = [line + "," if line and i < last else line for i, line in enumerate(lines)]
        return "{\n" + "\n".join(lines) + "\n}\n"


def translation_paths(l10n_dir):
    return sorted(p for p in Path(l10n_dir).glob("app_*.arb") if p.name != f"app_{TEMPLATE_TAG}.arb")


def write_atomically(path, content):
    path = Path(path)
    fd, temporary = tempfile.mkstemp(dir=path.parent, prefix=f".{path.name}.")
    try:
        with os.fdopen(fd, "w", encoding="utf-8", newline="") as out:
            out.write(content)
        if path.exists():
            os.chmod(temporary, path.stat().st_mode & 0o7777)
        os.replace(temporary, path)
    except BaseException:
        os.unlink(temporary)
        raise


# --- PO files ---------------------------------------------------------------------------------

_PO_ESCAPES = {"\\": "\\\\", '"': '\\"', "\n": "\\n", "\t": "\\t", "\r": "\\r", "\a": "\\a",
               "\b": "\\b", "\f": "\\f", "\v": "\\v"}
_PO_UNESCAPES = {"n": "\n", "t": "\t", "r": "\r", "a": "\a", "b": "\b", "f": "\f", "v": "\v",
                 "\\": "\\", '"': '"', "'": "'", "?": "?"}
WIDTH = 79


def _po_escape(text):
    out = []
    for c in text:
        if c in _PO_ESCAPES:
            out.append(_PO_ESCAPES[c])
        elif ord(c) < 0x20 or ord(c) == 0x7F:
            out.append("\\%03o" % ord(c))
        else:
            out.append(c)
    return "".join(out)


def po_field(keyword, text):
    """A PO keyword and its string, wrapped as gettext does: after each \\n, and at blanks."""
    escaped = _po_escape(text)
    if "\\n" not in escaped[:-2] and len(keyword) + len(escaped) + 3 <= WIDTH:
        return f'{keyword} "{escaped}"\n'
    pieces = re.findall(r".*?\\n|.+$", escaped)
    lines = []
    for piece in pieces:
        while len(piece) + 2 > WIDTH:
            cut = piece.rfind(" ", 0, WIDTH - 2)
            if cut <= 0:
                break
            lines.append(piece[:cut + 1])
            piece = piece[cut + 1:]
        lines.append(piece)
    return f'{keyword} ""\n' + "".join(f'"{line}"\n' for line in lines)


def po_comment(prefix, text):
    return "".join(f"{prefix} {line}".rstrip() + "\n" for line in text.split("\n"))


def po_date():
    epoch = os.environ.get("SOURCE_DATE_EPOCH")
    moment = (datetime.datetime.fromtimestamp(int(epoch), datetime.timezone.utc) if epoch
              else datetime.datetime.now(datetime.timezone.utc))
    return moment.strftime("%Y-%m-%d %H:%M+0000")


@dataclass
class PoEntry:
    line: int  # where the entry starts, with its comments
    end_line: int = 0
    keyword_line: int = 0  # its first msgctxt or msgid line, where faults are reported
    msgctxt: str | None = None
    msgid: str | None = None
    msgid_plural: str | None = None
    msgstr: str | None = None
    flags: set = field(default_factory=set)
    obsolete: bool = False
    plural: bool = False
    discarded: str = ""  # further plural forms, read and dropped

    @property
    def fuzzy(self):
        return "fuzzy" in self.flags


@dataclass
class PoFile:
    path: Path
    header: dict
    entries: list  # of PoEntry, the header excluded

    def entry_at(self, line):
        best = None
        for entry in self.entries:
            if entry.line <= line:
                best = entry
        return best if best and line <= best.end_line else None


def _po_charset(data):
    match = re.search(rb"charset=([A-Za-z0-9_.:-]+)", data)
    return match.group(1).decode("ascii") if match else "UTF-8"


def parse_po(path):
    """Reads a PO file; a syntax fault raises CatalogueError with the file and line."""
    path = Path(path)
    try:
        data = path.read_bytes()
    except OSError as e:
        raise CatalogueError(f"{path}: cannot be read: {e.strerror}") from e
    try:
        text = data.decode(_po_charset(data))
    except (LookupError, UnicodeDecodeError) as e:
        raise CatalogueError(f"{path}: cannot be decoded: {e}") from e

    def fault(line_no, message):
        return CatalogueError(f"{path}:{line_no}: {message}")

    def unquote(line_no, token):
        if len(token) < 2 or token[0] != '"' or token[-1] != '"':
            raise fault(line_no, "a string must be written in double quotes")
        out = []
        body = token[1:-1]
        i = 0
        while i < len(body):
            c = body[i]
            if c == '"':
                raise fault(line_no, 'a double quote inside a string must be written \\"')
            if c != "\\":
                out.append(c)
                i += 1
                continue
            nxt = body[i + 1:i + 2]
            if nxt in _PO_UNESCAPES:
                out.append(_PO_UNESCAPES[nxt])
                i += 2
            elif m := re.match(r"[0-7]{1,3}", body[i + 1:]):
                out.append(chr(int(m.group(0), 8)))
                i += 1 + len(m.group(0))
            elif m := re.match(r"x[0-9A-Fa-f]{1,2}", body[i + 1:]):
                out.append(chr(int(m.group(0)[1:], 16)))
                i += 1 + len(m.group(0))
            else:
                raise fault(line_no, f"unknown escape sequence \\{nxt}")
        return "".join(out)

    entries = []
    current = None
    target = None  # the field that continuation lines extend

    def finish(line_no):
        nonlocal current, target
        if current is not None:
            if current.msgid is None and not current.obsolete:
                raise fault(current.line, "an entry without msgid")
            current.end_line = line_no
            entries.append(current)
        current, target = None, None

    lines = text.splitlines()
    for number, line in enumerate(lines, start=1):
        stripped = line.strip()
        if not stripped:
            finish(number - 1)
            continue
        if stripped.startswith("#"):
            if current is not None and current.msgstr is not None:
                finish(number - 1)
            if current is None:
                current = PoEntry(number)
            if stripped.startswith("#~"):
                current.obsolete = True
            elif stripped.startswith("#,"):
                current.flags.update(f.strip() for f in stripped[2:].split(",") if f.strip())
            target = None
            continue
        if current is not None and current.obsolete:
            continue
        if stripped.startswith('"'):
            if current is None or target is None:
                raise fault(number, "a string continues no keyword")
            setattr(current, target, getattr(current, target) + unquote(number, stripped))
            continue
        match = re.fullmatch(r"(msgctxt|msgid|msgid_plural|msgstr(?:\[(\d+)\])?)\s+(.*)", stripped)
        if not match:
            raise fault(number, f"cannot read this line: {stripped[:40]}")
        keyword, index, token = match.group(1), match.group(2), match.group(3)
        if keyword in ("msgctxt", "msgid") and current is not None and current.msgstr is not None:
            finish(number - 1)
        if current is None:
            current = PoEntry(number)
        value = unquote(number, token)
        current.keyword_line = current.keyword_line or number
        if keyword.startswith("msgstr["):
            # Plural forms: the first form stands for the entry, which the import refuses.
            current.plural = True
            if index != "0":
                current.discarded, target = value, "discarded"
                continue
            keyword = "msgstr"
        if getattr(current, keyword) is not None:
            raise fault(number, f"{keyword} appears twice in one entry")
        setattr(current, keyword, value)
        target = keyword
    finish(len(lines))

    header = {}
    if entries and entries[0].msgid == "" and entries[0].msgctxt is None:
        for line in (entries.pop(0).msgstr or "").split("\n"):
            name, sep, value = line.partition(":")
            if sep:
                header[name.strip()] = value.strip()
    return PoFile(path, header, [e for e in entries if not e.obsolete])


def msgfmt_check(path):
    """The faults `msgfmt --check` finds, as (line or None, message); empty when it passes."""
    try:
        result = subprocess.run(["msgfmt", "--check", "--output-file=/dev/null", str(path)],
                                capture_output=True, text=True, errors="replace")
    except FileNotFoundError as e:
        raise CatalogueError("msgfmt is not installed: install the gettext package "
                             "(tools/install-deps does)") from e
    if result.returncode == 0:
        return []
    # A message may go on over indented lines; warnings do not make msgfmt fail.
    messages = []
    for line in result.stderr.splitlines():
        if line[:1].isspace() and messages:
            messages[-1] += " " + line.strip()
        elif line.strip():
            messages.append(line.strip())
    faults = []
    for message in messages:
        if "warning:" in message or re.match(r"msgfmt: found \d+ fatal error", message):
            continue
        match = re.match(r"(?:.*?):(\d+):(?:\d+:)? (.*)", message)
        if match:
            faults.append((int(match.group(1)), match.group(2)))
        else:
            faults.append((None, re.sub(r"^msgfmt: ", "", message)))
    return faults or [(None, "msgfmt --check failed")]
