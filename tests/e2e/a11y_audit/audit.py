"""An accessibility audit of the page a window shows, read through AT-SPI as a screen reader
reads it, and a walk of its focus chain with Tab and Shift+Tab as a keyboard user goes round it.

    findings = audit_page(frame, title="Profile setup")

returns every fault found on the page as a line of text (an empty list when there is none):
- a control that takes the focus without a name, or with a role that is not a control's;
- a control whose name is not the text it shows, or whose description is not its second line;
- a text field without a labelled-by relation to the label shown for it, or whose description
  is not the helper or error line shown under it;
- a page title that is not a heading;
- a control that Tab does not reach, Tab going back up the page, or Shift+Tab not going the
  same way back;
- (check_contrast, on a screenshot of the window) a text or a mark drawn with less contrast to
  its background than WCAG 2.1 AA asks: 4.5:1 for text, 3:1 for headings and graphics; the
  graphics are icons, drawn marks (a success mark, a spinner) and each check box's indicator
  (its tick on its fill when checked, its border on the window when not);
- (FocusRings, on screenshots taken while the focus goes round) a focus ring of less than 3:1
  against what is drawn in its place without the focus, one control of each kind per page.
"""
import collections
import functools
import subprocess
import time

import pyatspi
from dogtail import rawinput

# What a control that takes the focus may be.
CONTROL_ROLES = {"push button", "toggle button", "check box", "radio button", "text", "password text", "entry",
                 "list item", "link", "scroll pane", "page tab", "page tab list", "combo box", "spin button",
                 "slider"}
FIELD_ROLES = {"text", "password text", "entry"}
# Containers whose items are one stop of the focus chain: arrows move among the items.
LIST_ROLES = {"list box", "list", "tree", "tree table", "table"}
LABEL_ROLES = {"label"}
# Controls that show their name as text.
TEXT_CONTROL_ROLES = {"push button", "toggle button", "check box", "radio button", "list item", "link", "page tab"}


class Node:
    """What the audit reads of one accessible, read once."""

    def __init__(self, accessible, parent=None):
        self.accessible = accessible
        self.parent = parent
        self.role = accessible.getRoleName()
        self.name = accessible.name or ""
        self.description = accessible.description or ""
        states = live_states(accessible)
        self.showing = states.contains(pyatspi.STATE_SHOWING)
        self.focusable = states.contains(pyatspi.STATE_FOCUSABLE)
        self.sensitive = states.contains(pyatspi.STATE_SENSITIVE)
        self.editable = states.contains(pyatspi.STATE_EDITABLE)
        self.checked = states.contains(pyatspi.STATE_CHECKED)
        self.focused = states.contains(pyatspi.STATE_FOCUSED)
        self.children = []
        try:
            extents = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            self.box = (extents.x, extents.y, extents.width, extents.height)
        except NotImplementedError:
            self.box = (0, 0, 0, 0)

    def __str__(self):
        return "%s %r" % (self.role, self.name)

    def ancestors(self):
        node = self.parent
        while node:
            yield node
            node = node.parent

    def descendants(self):
        for child in self.children:
            yield child
            yield from child.descendants()

    def list_ancestor(self):
        return next((a for a in self.ancestors() if a.role in LIST_ROLES), None)

    def relation_targets(self, kind):
        targets = []
        for relation in self.accessible.getRelationSet():
            if relation.getRelationType() == kind:
                targets += [relation.getTarget(i) for i in range(relation.getNTargets())]
        return targets


def read_tree(root):
    """The showing part of the tree under `root`, as Nodes; nodes that vanish while being read
    (a page sliding out) are left out."""
    def read(accessible, parent):
        try:
            node = Node(accessible, parent)
        except Exception:  # gone meanwhile
            return None
        if not node.showing and parent is not None:
            return None
        for child in accessible:
            if child is not None:
                read_child = read(child, node)
                if read_child:
                    node.children.append(read_child)
        return node

    return read(root, None)


def all_nodes(root):
    yield root
    yield from root.descendants()


def live_states(accessible):
    """The states as the program has them now: the bridge's cache keeps a focused state that
    the toolkit never took back (a label's link after the label has lost the focus)."""
    accessible.clear_cache()
    return accessible.getState()


def focused_accessible(candidates):
    """The candidate that has the focus. GTK calls a label's current link focused even while
    the label does not have the focus, so a link counts only inside a focused label."""
    focused = []
    for accessible in candidates:
        try:
            if live_states(accessible).contains(pyatspi.STATE_FOCUSED):
                focused.append(accessible)
        except Exception:
            pass
    for accessible in focused:
        if accessible.getRoleName() != "link":
            continue
        parent = accessible.parent
        if parent in focused or (parent is not None and live_states(parent).contains(pyatspi.STATE_FOCUSED)):
            return accessible
    return next((a for a in focused if a.getRoleName() != "link"), None)


# ---- checks of what the page shows ----

def has_links(node):
    return node.role in LABEL_ROLES and any(c.role == "link" for c in node.children)


def check_controls(nodes):
    findings = []
    for node in nodes:
        # A label with links takes the focus for its links: they are the controls.
        if not node.focusable or has_links(node):
            continue
        if not node.name.strip():
            findings.append("%s takes the focus but has no accessible name" % node)
        if node.role not in CONTROL_ROLES:
            findings.append("%s takes the focus but its role is not a control's" % node)
        if node.role not in TEXT_CONTROL_ROLES:
            continue
        # A control's name is the text it shows; a second line shown in it is its description.
        lines = [d for d in node.descendants() if d.role in LABEL_ROLES and d.name.strip()]
        if lines and node.name != lines[0].name:
            findings.append("%s shows the text %r but is named otherwise" % (node, lines[0].name))
        if len(lines) > 1 and node.description != lines[1].name:
            findings.append("%s shows %r under its name, but its description is %r"
                            % (node, lines[1].name, node.description))
    return findings


def check_fields(nodes):
    findings = []
    for field in nodes:
        if field.role not in FIELD_ROLES or not field.editable:
            continue
        labels = field.relation_targets(pyatspi.RELATION_LABELLED_BY)
        shown = [n for n in nodes if n.accessible in labels and n.role in LABEL_ROLES]
        if not labels:
            findings.append("%s has no labelled-by relation to its label" % field)
        elif not shown:
            findings.append("%s is labelled by nothing that is shown" % field)
        elif not any(label.name == field.name for label in shown):
            findings.append("%s is labelled by %s, which does not show its name"
                            % (field, ", ".join(repr(label.name) for label in shown)))
        # The helper or error line: a label beside the field, under it, that is not its label.
        x, y, w, h = field.box
        lines = [n for n in (field.parent.children if field.parent else [])
                 if n.role in LABEL_ROLES and n.accessible not in labels and n.box[1] >= y + h - 1 and n.name]
        expected = lines[0].name if lines else ""
        if field.description != expected:
            findings.append("%s: the line under it shows %r, but its description is %r"
                            % (field, expected, field.description))
    return findings


def check_title(nodes, title):
    if title is None:
        return []
    same = [n for n in nodes if n.name == title and n.role not in CONTROL_ROLES]
    if any(n.role == "heading" for n in same):
        return []
    if same:
        return ["the page title %r is a %s, not a heading" % (title, same[0].role)]
    return ["the page title %r is not shown" % title]


# ---- large text and other themes ----

TEXT_ROLES = {"label", "heading", "push button", "toggle button", "check box", "list item", "link"}
SCROLLING_ROLES = {"viewport", "scroll pane"}


def inside(inner, outer, slack=1):
    ix, iy, iw, ih = inner
    ox, oy, ow, oh = outer
    return ix >= ox - slack and iy >= oy - slack and ix + iw <= ox + ow + slack and iy + ih <= oy + oh + slack


def text_box(node):
    """Where the characters of a text node are drawn; None when it does not tell."""
    try:
        text = node.accessible.queryText()
        count = text.characterCount
        if count == 0:
            return None
        extents = text.getRangeExtents(0, count, pyatspi.DESKTOP_COORDS)
        box = tuple(extents)
        return box if box[2] > 0 and box[3] > 0 else None
    except Exception:
        return None


def check_fit(content, size):
    """The window's content keeps its fixed `size`, and every text lies inside the widgets that
    hold it (until a scrolling view, inside which it may scroll) with its characters inside its
    own box: nothing is cut off at an edge."""
    findings = []
    if tuple(content.box[2:]) != tuple(size):
        findings.append("the window's content is %dx%d, not %dx%d" % (content.box[2], content.box[3], *size))
    for node in content.descendants():
        if node.role not in TEXT_ROLES or not node.name.strip() or node.box[2] <= 0:
            continue
        for holder in node.ancestors():
            if holder.role in SCROLLING_ROLES:
                break
            if holder.box[2] > 0 and not inside(node.box, holder.box):
                findings.append("%s at %s sticks out of %s at %s" % (node, node.box, holder, holder.box))
                break
            if holder is content:
                break
        drawn = text_box(node) if node.role in ("label", "heading") else None
        if drawn and not inside(drawn, node.box, slack=2):
            findings.append("%s draws its text at %s, outside its box %s" % (node, drawn, node.box))
    return findings


# ---- contrast of what GTK drew ----

# Headings are large text; icons are graphics: 3:1 for both. Other texts: 4.5:1.
LARGE_TEXT_ROLES = {"heading"}
GRAPHIC_ROLES = {"icon", "image"}
CONTRAST_ROLES = TEXT_ROLES | GRAPHIC_ROLES


class Picture:
    """A screenshot's pixels and where on the desktop its top left corner lies: from a PNG file
    (through ImageMagick) or from the bytes of a PPM."""

    def __init__(self, path, origin, ppm=None):
        data = ppm if ppm is not None else subprocess.run(["convert", path, "-depth", "8", "ppm:-"],
                                                          capture_output=True, check=True).stdout
        fields = []
        at = 0
        while len(fields) < 4:  # P6, width, height, maximum: white space between, comments possible
            while data[at:at + 1].isspace():
                at += 1
            if data[at:at + 1] == b"#":
                at = data.index(b"\n", at)
                continue
            end = at
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[at:end])
            at = end
        self.width, self.height = int(fields[1]), int(fields[2])
        self.pixels = data[at + 1:]
        self.origin = origin

    def colours(self, box):
        """How often each colour is drawn inside the desktop box (clipped to the picture)."""
        x, y, w, h = box
        ox, oy = self.origin
        left, top = max(0, x - ox), max(0, y - oy)
        right, bottom = min(self.width, x - ox + w), min(self.height, y - oy + h)
        counts = collections.Counter()
        for row in range(top, bottom):
            line = self.pixels[(row * self.width + left) * 3:(row * self.width + right) * 3]
            counts.update(line[i:i + 3] for i in range(0, len(line), 3))
        return counts

    def pixel(self, x, y):
        """The colour at a desktop point; None outside the picture."""
        px, py = x - self.origin[0], y - self.origin[1]
        if not (0 <= px < self.width and 0 <= py < self.height):
            return None
        at = (py * self.width + px) * 3
        return self.pixels[at:at + 3]


@functools.lru_cache(maxsize=65536)
def luminance(colour):
    def channel(value):
        c = value / 255
        return c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (channel(v) for v in colour)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


def drawn_contrast(counts):
    """The text's (or mark's) contrast to its background in an area: the background is the
    colour drawn most, the text the colour, among those drawn at least twice (the full strokes,
    not a lone edge pixel of the smoothing), that stands out most against it. None for an area
    of one colour."""
    if len(counts) < 2:
        return None
    background = counts.most_common(1)[0][0]
    strokes = [c for c, n in counts.items() if n >= 2 and c != background]
    if not strokes:
        return None
    text = max(strokes, key=lambda c: contrast(c, background))
    return contrast(text, background), text, background


def hex_colour(colour):
    return "#%02x%02x%02x" % tuple(colour)


def lower(lowest, kind, ratio, what):
    """Keeps in `lowest` the lowest ratio of each kind ("texts", "marks") with what it was."""
    if kind not in lowest or ratio < lowest[kind][0]:
        lowest[kind] = (ratio, what)


def check_contrast(root, picture, rtl=False):
    """Findings for every shown text and mark below its threshold, and the lowest ratio of the
    page for texts and for marks ({"texts": (ratio, what), "marks": ...}). `rtl`: the page is laid
    out right to left (a check box's indicator is at its right)."""
    nodes = list(all_nodes(root))
    findings = []
    lowest = {}
    for node in nodes:
        if not node.sensitive or node.box[2] < 4 or node.box[3] < 4:
            continue
        if node.role in CONTRAST_ROLES and not (node.role in TEXT_ROLES and not node.name.strip()):
            measured = None if covered(node, nodes) else text_contrast(node, picture)
            need = 3.0 if node.role in LARGE_TEXT_ROLES | GRAPHIC_ROLES else 4.5
            what = str(node)
        elif is_mark(node):
            measured = None if covered(node, nodes) else mark_contrast(picture, node.box)
            need, what = 3.0, "the mark %s at %s" % (node, node.box)
        else:
            measured = None
        # (The focused one's focus ring would be taken for its indicator's edge.)
        if node.role == "check box" and not node.focused and not covered(node, nodes):
            indicator = indicator_contrast(picture, node.box, node.checked, rtl)
            if indicator:
                ratio, fore, back, part = indicator
                lower(lowest, "marks", ratio, "the %s of %s" % (part, node))
                if ratio < 3.0 - 0.005:
                    findings.append("%s: its %s, contrast %.2f:1 (%s on %s), below 3.0:1"
                                    % (node, part, ratio, hex_colour(fore), hex_colour(back)))
        if measured is None:
            continue
        ratio, text, background = measured
        lower(lowest, "marks" if need == 3.0 and node.role not in LARGE_TEXT_ROLES else "texts", ratio, what)
        if ratio < need - 0.005:
            findings.append("%s: contrast %.2f:1 (%s on %s), below %.1f:1"
                            % (what, ratio, hex_colour(text), hex_colour(background), need))
    return findings, lowest


def text_contrast(node, picture):
    # Where a label tells where its characters are, only there (not the empty rest of its box).
    box = (text_box(node) if node.role in ("label", "heading") else None) or node.box
    return drawn_contrast(picture.colours(box))


# ---- contrast of drawn marks and of check boxes' indicators ----

# What a drawing area or an animation is as AT-SPI gives it: up to an icon's size a mark (the
# success mark, a spinner) that must stand out 3:1; larger, a picture (a slide's illustration,
# the splash's) that need not.
MARK_ROLES = {"drawing area", "animation"}
MARK_SIZE = 64


def is_mark(node):
    return node.role in MARK_ROLES and min(node.box[2], node.box[3]) <= MARK_SIZE


def edge_colour(picture, box):
    """The colour drawn most along the outermost pixels of a box: what a mark drawn inside it
    sits on (a round mark touches its box's edges only at four points)."""
    x, y, w, h = box
    counts = collections.Counter()
    for px in range(x, x + w):
        counts.update(c for c in (picture.pixel(px, y), picture.pixel(px, y + h - 1)) if c)
    for py in range(y + 1, y + h - 1):
        counts.update(c for c in (picture.pixel(x, py), picture.pixel(x + w - 1, py)) if c)
    return counts.most_common(1)[0][0] if counts else None


def mark_contrast(picture, box):
    """A mark's contrast to what it sits on (the colour of the box's edge): the contrast that at
    least three of its pixels reach, so that neither a lone pixel of an edge's smoothing counts
    nor a mark drawn in a gradient (a spinner's head) is missed. None for a box of one colour."""
    background = edge_colour(picture, box)
    if background is None:
        return None
    drawn = sorted(((contrast(c, background), c) for c, n in picture.colours(box).items() if c != background
                    for _ in range(min(n, 3))), reverse=True)
    if len(drawn) < 3:
        return None
    ratio, mark = drawn[2]
    return ratio, mark, background


def indicator_box(picture, box, background, rtl=False, reach=40):
    """Where a check box's indicator is drawn: GTK puts it at the start edge of the check box,
    vertically centred. Found along the middle row as the first run of at least six pixels
    unlike the window (a focus ring crossing the row is one pixel wide), then up and down its
    middle column; None if there is none within `reach` pixels of the edge."""
    x, y, w, h = box
    middle = y + h // 2
    step, first = (-1, x + w - 1) if rtl else (1, x)
    run = []
    for i in range(min(w, reach)):
        px = first + step * i
        if picture.pixel(px, middle) not in (background, None):
            run.append(px)
        elif len(run) >= 6:
            break
        else:
            run = []
    if len(run) < 6:
        return None
    left, right = min(run), max(run)
    centre = (left + right) // 2
    top = bottom = middle
    while top - 1 >= y and picture.pixel(centre, top - 1) not in (background, None):
        top -= 1
    while bottom + 1 < y + h and picture.pixel(centre, bottom + 1) not in (background, None):
        bottom += 1
    return left, top, right - left + 1, bottom - top + 1


def indicator_contrast(picture, box, checked, rtl=False):
    """The contrast of a check box's indicator, as (ratio, colour, against, which part): when
    checked its tick on the box's fill, when not its border on the window. None when no
    indicator is found."""
    background = picture.colours(box).most_common(1)[0][0]
    found = indicator_box(picture, box, background, rtl)
    if found is None or found[2] < 6 or found[3] < 6:
        return None
    x, y, w, h = found
    if checked:
        # Inside the border (and the shadow some themes draw under the box).
        measured = drawn_contrast(picture.colours((x + 2, y + 2, w - 4, h - 4)))
        if measured is None:
            return None
        ratio, tick, fill = measured
        return ratio, tick, fill, "tick"
    # The border along the start edge, over the middle half of its height (clear of the
    # rounded corners and of a shadow below).
    edge = x if not rtl else x + w - 1
    counts = collections.Counter(picture.pixel(edge, py) for py in range(y + h // 4, y + h - h // 4))
    border = counts.most_common(1)[0][0]
    return contrast(border, background), border, background, "border"


# ---- the focus chain ----

class Stop:
    """A place of the focus chain: a control, or a whole list (its items share one stop)."""

    def __init__(self, node):
        owner = node.list_ancestor() or node
        self.node = owner
        self.key = owner.accessible
        # Where it is on the page: GTK gives a label's links no place of their own.
        self.box = next((n.box for n in [owner, *owner.ancestors()] if n.box[2] > 0 and n.box[3] > 0), owner.box)
        # A scrolled list reports the whole of itself, rows above the view included: what counts
        # for reading order is the part in view.
        view = next((a for a in owner.ancestors() if a.role in ("scroll pane", "viewport") and a.box[2] > 0), None)
        if view:
            x, y = max(self.box[0], view.box[0]), max(self.box[1], view.box[1])
            right = min(self.box[0] + self.box[2], view.box[0] + view.box[2])
            bottom = min(self.box[1] + self.box[3], view.box[1] + view.box[3])
            if right > x and bottom > y:
                self.box = (x, y, right - x, bottom - y)

    def __eq__(self, other):
        return isinstance(other, Stop) and self.key == other.key

    def __hash__(self):
        return hash(self.key)

    def __str__(self):
        return str(self.node)


def covered(node, nodes):
    """Whether a layer drawn over the node hides it: a node after it in the tree, neither its
    ancestor nor its descendant, whose box holds the node's (side by side, boxes do not overlap;
    only layers do)."""
    if node.box[2] <= 0 or node.box[3] <= 0:
        node = next((a for a in node.ancestors() if a.box[2] > 0 and a.box[3] > 0), node)
    index = nodes.index(node)
    family = set(map(id, node.ancestors())) | set(map(id, node.descendants()))
    return any(id(other) not in family and other.box[2] > 0 and inside(node.box, other.box, slack=0)
               for other in nodes[index + 1:])


def precedes(a, b):
    """Whether the box `a` comes before the box `b` when a page is read left to right, top to
    bottom."""
    ax, ay, aw, ah = a
    bx, by, bw, bh = b
    if ay + ah <= by + 2:
        return True
    overlap = min(ay + ah, by + bh) - max(ay, by)
    return overlap > 0 and ax + aw <= bx + 2


def press_and_read(key, candidates, previous, settle=1.0):
    """Presses `key` and returns the accessible that has the focus afterwards."""
    if key.startswith("<"):
        rawinput.keyCombo(key)
    else:
        rawinput.pressKey(key)
    deadline = time.time() + settle
    focused = None
    while time.time() < deadline:
        focused = focused_accessible(candidates)
        if focused is not None and focused != previous:
            return focused
        time.sleep(0.05)
    return focused


def walk_focus(nodes, limit=40, on_focus=None):
    """Goes round the focus chain with Tab, then back with Shift+Tab. Returns the Tab cycle (as
    Stops) and the findings. `on_focus` is called with the node of each control that Tab gives
    the focus to, until it comes round."""
    by_accessible = {n.accessible: n for n in nodes}
    candidates = [n.accessible for n in nodes if n.focusable]
    findings = []
    sequence = []
    focused = focused_accessible(candidates)
    start = Stop(by_accessible[focused]) if focused in by_accessible else None
    cycle = None
    for _ in range(limit):
        focused = press_and_read("Tab", candidates, focused)
        if focused is None:
            sequence.append(None)
            if len(sequence) >= 2 and sequence[-2] is None:
                findings.append("Tab leaves the focus nowhere")
                return [], findings
            continue
        stop = Stop(by_accessible[focused])
        if stop in sequence:
            cycle = sequence[sequence.index(stop):]
            break
        sequence.append(stop)
        if on_focus:
            on_focus(by_accessible[focused])
    if cycle is None:
        findings.append("Tab does not come round within %d presses" % limit)
        return [], findings
    if None in cycle:
        findings.append("Tab passes a place where nothing has the focus")
        cycle = [s for s in cycle if s is not None]

    required = []
    for node in nodes:
        if node.focusable and node.sensitive and not has_links(node) and not covered(node, nodes):
            stop = Stop(node)
            if stop not in required:
                required.append(stop)
    for stop in required:
        if stop not in cycle:
            findings.append("Tab never reaches %s" % stop)
    for stop in cycle:
        if stop not in required:
            findings.append("Tab stops on %s, which is not one of the page's controls" % stop)

    # Natural order: from the stop that comes first on the page, Tab never goes back up.
    first = min(range(len(cycle)), key=lambda i: (cycle[i].box[1], cycle[i].box[0]))
    ordered = cycle[first:] + cycle[:first]
    for a, b in zip(ordered, ordered[1:]):
        if precedes(b.box, a.box):
            findings.append("Tab goes from %s back to %s, which comes before it on the page (%s)"
                            % (a, b, " > ".join("%s at %s" % (s, s.box) for s in ordered)))

    # Shift+Tab goes the same way back. The focus is on the cycle's first stop now.
    back = []
    focused = focused_accessible(candidates)
    for _ in range(len(cycle)):
        focused = press_and_read("<Shift>Tab", candidates, focused)
        back.append(Stop(by_accessible[focused]) if focused in by_accessible else None)
    expected = [cycle[(-i) % len(cycle)] for i in range(1, len(cycle) + 1)]
    if back != expected:
        findings.append("Shift+Tab goes %s, not back the way Tab came (%s)"
                        % (" > ".join(map(str, back)), " > ".join(map(str, expected))))
    elif start in cycle and start != cycle[0]:
        press_and_read("<Shift>Tab", candidates, focused)  # back where the walk began
    return cycle, findings


def audit_page(frame, title=None, stops=(), content_size=None, root=None, on_focus=None):
    """Every finding on the page the window shows. `title` is the page's title as shown;
    `stops` the (role, name) of the controls that Tab must reach, at least; `content_size` the
    fixed size of the window's content, to check that nothing is cut off; `root` the page as
    read_tree read it, if it has been read already; `on_focus` as for walk_focus. The focus ends
    where it was (Tab went once round and Shift+Tab back)."""
    root = root or read_tree(frame)
    nodes = list(all_nodes(root))
    findings = check_controls(nodes) + check_fields(nodes) + check_title(nodes, title)
    if content_size:
        findings += check_fit(root.children[-1], content_size)
    if any(n.focusable and n.sensitive for n in nodes) or stops:
        cycle, walked = walk_focus(nodes, on_focus=on_focus)
        findings += walked
        reached = {(s.node.role, s.node.name) for s in cycle}
        # A list is reached with any of its items.
        reached |= {(d.role, d.name) for s in cycle for d in s.node.descendants() if s.node.role in LIST_ROLES}
        findings += ["Tab never reaches the %s %r" % stop for stop in stops if tuple(stop) not in reached]
    return findings


# ---- focus rings ----

# The kinds of control whose focus ring is measured, one control of each kind per page.
FOCUS_KINDS = {"push button": "button", "toggle button": "button", "text": "entry", "password text": "entry",
               "entry": "entry", "check box": "check box", "list item": "list row", "link": "link"}
# Entries animate their border into the focused colour (200 ms in Adwaita); the other kinds
# only gain an outline, drawn with the next frame.
FOCUS_SETTLE = {"entry": 0.25}
DEFAULT_SETTLE = 0.06


def kind_of(node):
    return FOCUS_KINDS.get(node.role, node.role)


class FocusRings:
    """Pictures of the window with the focus on one control of each kind the page has, and the
    contrast of each one's focus ring: where the picture with the focus differs from one without
    it, the colours drawn with the focus against those drawn there without. The picture of the
    page taken before the focus moved is the one without, except for the control that had the
    focus then, which is compared with another control's picture.

        rings = FocusRings(nodes, picture, grab)    # grab() takes a Picture of the window now
        walk_focus(nodes, on_focus=rings.visit)     # or tour_focus(nodes, rings)
        findings, lowest = rings.findings()
    """

    def __init__(self, nodes, picture, grab):
        self.base = picture
        self.grab = grab
        by_accessible = {n.accessible: n for n in nodes}
        self.start = by_accessible.get(focused_accessible([n.accessible for n in nodes if n.focusable]))
        controls = [n for n in nodes if n.focusable and n.sensitive and not has_links(n) and not covered(n, nodes)]
        self.kinds = {kind_of(n) for n in controls}
        # With one control alone the focus cannot leave it: there is nothing to compare with.
        self.alone = len(controls) < 2
        self.shots = {}  # kind: (node, picture with the focus on it)

    def wanted(self):
        """Whether a kind of control is still to be pictured."""
        return not self.alone and bool(self.kinds - set(self.shots))

    def visit(self, node):
        kind = kind_of(node)
        if kind in self.shots:
            return
        # The control that had the focus in the page's picture needs another picture to be
        # compared with: it is taken last, when Tab comes back to it.
        if node.accessible == (self.start.accessible if self.start else None) and not self.shots:
            return
        time.sleep(FOCUS_SETTLE.get(kind, DEFAULT_SETTLE))
        self.shots[kind] = (node, self.grab())

    def findings(self):
        """Each ring below 3:1 (or a control that shows no focus at all) as a finding, and the
        lowest ring of the page as (ratio, what)."""
        findings = []
        lowest = None
        for kind, (node, focused) in self.shots.items():
            if self.start is not None and node.accessible == self.start.accessible:
                unfocused = next(p for n, p in self.shots.values() if n is not node)
            else:
                unfocused = self.base
            measured = ring_contrast(focused, unfocused, ring_box(node), band=None if kind == "link" else 8)
            if measured is None:
                findings.append("%s shows no focus: nothing is drawn differently when it has it" % node)
                continue
            ratio, ring, under = measured
            what = "the focus ring of %s" % node
            if lowest is None or ratio < lowest[0]:
                lowest = (ratio, what)
            if ratio < 3.0 - 0.005:
                findings.append("%s: contrast %.2f:1 (%s where %s is drawn without the focus), below 3.0:1"
                                % (what, ratio, hex_colour(ring), hex_colour(under)))
        return findings, lowest


def ring_box(node):
    """Where a control's focus ring may be drawn: its box, or for a link (which GTK gives no
    place of its own) the label that holds it; a few pixels more all round, as a ring drawn at
    the control's edge may lie outside."""
    box = next((n.box for n in [node, *node.ancestors()] if n.box[2] > 0 and n.box[3] > 0), node.box)
    x, y, w, h = box
    return x - 3, y - 3, w + 6, h + 6


# A change of colour too small to be seen: not part of a ring.
NOT_DRAWN = 1.1


def ring_contrast(focused, unfocused, box, band=8):
    """The contrast of what differs between two pictures inside a box, within `band` pixels of
    its edge (a focus ring runs along the edge; inside, an entry selects its text), or all over
    the box when `band` is None. The colour drawn most where they differ is the ring's, and so
    is each colour drawn at least half as often (an entry's border and the line inside it may
    differ); rarer colours are the smoothing of corners and of dashes' ends. A colour's contrast
    is the one that a quarter of its pixels stay below (against what each has without the
    focus: a ring may run over a gradient); the lowest colour's is the ring's, as (ratio, colour
    with, colour without). A change below 1.1:1 is no drawing (rounding, or a fade that is
    still settling). None when nothing differs."""
    x, y, w, h = box
    under = collections.defaultdict(collections.Counter)  # colour with the focus: colours without
    for py in range(y, y + h):
        edge_row = band is None or py < y + band or py >= y + h - band
        columns = range(x, x + w) if edge_row else [*range(x, x + band), *range(x + w - band, x + w)]
        for px in columns:
            a, b = focused.pixel(px, py), unfocused.pixel(px, py)
            if a is not None and b is not None and a != b and contrast(a, b) >= NOT_DRAWN:
                under[a][b] += 1
    if not under:
        return None
    most = max(sum(c.values()) for c in under.values())
    parts = []
    for ring, beneath in under.items():
        count = sum(beneath.values())
        if count * 2 < most:
            continue
        ratios = sorted((contrast(ring, b), b) for b, n in beneath.items() for _ in range(n))
        ratio, b = ratios[len(ratios) // 4]
        parts.append((ratio, ring, b))
    return min(parts)


def tour_focus(nodes, rings, limit=40):
    """Tab along the focus chain until `rings` has a picture of each kind of control (or Tab
    has come round), then Shift+Tab as many times: the focus ends where it was."""
    by_accessible = {n.accessible: n for n in nodes}
    candidates = [n.accessible for n in nodes if n.focusable]
    start = focused = focused_accessible(candidates)
    presses = 0
    while rings.wanted() and presses < limit:
        focused = press_and_read("Tab", candidates, focused)
        presses += 1
        if focused in by_accessible:
            rings.visit(by_accessible[focused])
        if focused == start:
            return
    for _ in range(presses):
        focused = press_and_read("<Shift>Tab", candidates, focused)


def audit_fit(frame, content_size):
    """Only whether the page keeps within the window's fixed size, without a walk of its focus."""
    return check_fit(read_tree(frame).children[-1], content_size)


def report(findings_by_page):
    """All findings of all pages, page by page, as one message."""
    lines = []
    for page, findings in findings_by_page:
        if findings:
            lines.append(page + ":")
            lines += ["  - " + f for f in findings]
    return "\n".join(lines)
