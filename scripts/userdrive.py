"""Uses the installed Velkaro programs as a person would, inside the harness (scripts/harness.sh): finds their
windows, clicks at the controls' positions computed from our layouts (skin/), types text and checks that it shows,
keeps screenshots, and reads what the programs leave behind (the local service's request log and state, the
stand-ins' call logs and state file, the client's log2.log, the registry, the installation folder).

Shared by the main job's demo (scripts/demo.py) and the end-to-end test (tests/e2e/journeys.py), so that the two
use the programs the same way. Runs with Debian's /usr/bin/python3 and nothing beyond its standard library.
"""

import ctypes
import hashlib
import itertools
import json
import os
import re
import shutil
import signal
import subprocess
import threading
import time
import urllib.error
import urllib.parse
import urllib.request
import xml.etree.ElementTree as ET

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SKIN = os.path.join(TOP, "skin")
MAIN_TITLE = "Korvessa"

# Every wait polls for its condition; a condition that does not come true in time fails the run with its name.
POLL_SECONDS = 0.2


class WaitTimeout(AssertionError):
    pass


def wait_for(what, condition, timeout=30, poll=POLL_SECONDS):
    """Polls condition() until it returns a true value, which is returned; fails after timeout seconds."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise WaitTimeout(f"timed out after {timeout} s waiting for {what}")
        time.sleep(poll)


def log(text):
    print(text, flush=True)


# ---- layouts -------------------------------------------------------------------------------------------------------

# The layout solver follows the UI library's rules for the elements our layouts use: linear layouts share the room
# left by fixed sizes among the children without one (the last takes the remainder), padding and inset, child
# alignment across the axis, tab pages covering the tab's area, floating children at their "pos".
_UNBOUNDED = 9999
_LINEAR = {"VerticalLayout": True, "HorizontalLayout": False}
# Controls whose height a vertical layout measures from their font when the layout gives them none: the solver has no
# fonts, so such a layout is refused rather than solved wrongly.
_TEXT_MEASURED = {"Label", "Button", "Option", "Text"}


def _four(text):
    values = [int(v) for v in text.split(",")]
    return tuple(values + [0] * (4 - len(values)))


class _Node:
    def __init__(self, element, defaults, visibility):
        attrs = dict(defaults.get(element.tag, {}))
        attrs.update(element.attrib)
        self.tag = element.tag
        self.attrs = attrs
        self.name = attrs.get("name", "")
        self.width = int(attrs.get("width", 0))
        self.height = int(attrs.get("height", 0))
        self.padding = _four(attrs.get("padding", "0,0,0,0"))
        self.inset = _four(attrs.get("inset", "0,0,0,0"))
        self.pos = _four(attrs.get("pos", "0,0,0,0"))
        self.floating = attrs.get("float", "false") == "true"
        self.child_padding = int(attrs.get("childpadding", 0))
        self.centre = attrs.get("childalign" if _LINEAR.get(self.tag) else "childvalign") in ("center", "vcenter")
        self.visible = attrs.get("visible", "true") != "false"
        self.children = [_Node(c, defaults, visibility) for c in element if c.tag not in ("Font", "Default", "Image")]
        for child in self.children:
            # "parent:NAME" stands for the unnamed container of NAME, as the programs show and hide such groups.
            if "parent:" + child.name in visibility:
                self.visible = visibility["parent:" + child.name]
        if self.name in visibility:
            self.visible = visibility[self.name]
        self.rect = None


def _place(node, rect, out):
    node.rect = rect
    if node.name:
        out[node.name] = rect
        out.attrs[node.name] = node.attrs
    for child in node.children:
        if child.name:
            out["parent:" + child.name] = rect
    left, top, right, bottom = rect
    area = (left + node.inset[0], top + node.inset[1], right - node.inset[2], bottom - node.inset[3])
    for child in node.children:
        if child.floating:
            p = child.pos
            _place(child, (left + p[0], top + p[1], left + p[2], top + p[3]), out)
    if node.tag in _LINEAR:
        _place_linear(node, area, _LINEAR[node.tag], out)
    elif node.tag == "TabLayout":
        # Only the selected page is placed, and every page would be placed the same way.
        for page in node.children:
            pad = page.padding
            _place(page, (area[0] + pad[0], area[1] + pad[1], area[2] - pad[2], area[3] - pad[3]), out)


def _place_linear(node, area, vertical, out):
    def along(r):
        return (r[1], r[3]) if vertical else (r[0], r[2])

    def across(r):
        return (r[0], r[2]) if vertical else (r[1], r[3])

    children = [c for c in node.children if c.visible and not c.floating]
    lead_of = lambda c: along(c.padding)[0]
    trail_of = lambda c: along(c.padding)[1]
    main_of = lambda c: c.height if vertical else c.width
    cross_of = lambda c: c.width if vertical else c.height
    for child in children:
        if vertical and main_of(child) == 0 and child.tag in _TEXT_MEASURED:
            raise ValueError(f"{child.tag} {child.name!r} has no height: its font would decide it")
    start, end = along(area)
    cross_start, cross_end = across(area)
    available = end - start
    available_cross = cross_end - cross_start
    fixed_total = sum(main_of(c) + lead_of(c) + trail_of(c) for c in children)
    adjustable = sum(1 for c in children if main_of(c) == 0)
    fixed_total += max(len(children) - 1, 0) * node.child_padding
    share = max((available - fixed_total) // adjustable, 0) if adjustable else 0
    remaining, remaining_fixed, position, adjusted = available, fixed_total, start, 0
    for index, child in enumerate(children):
        remaining -= lead_of(child)
        remaining_fixed -= lead_of(child) + trail_of(child) + (node.child_padding if index else 0)
        main = main_of(child)
        if main:
            remaining_fixed -= main
        else:
            adjusted += 1
            main = max(remaining - trail_of(child) - remaining_fixed, 0) if adjusted == adjustable else share
        cross_lead_pad, cross_trail_pad = across(child.padding)
        cross = min(available_cross - cross_lead_pad - cross_trail_pad, cross_of(child) or _UNBOUNDED)
        cross = max(cross, 0)
        if node.centre:
            cross_lead = (cross_start + cross_end) // 2 - cross // 2
        else:
            cross_lead = cross_start + cross_lead_pad
        lead = position + lead_of(child)
        if vertical:
            child_rect = (cross_lead, lead, cross_lead + cross, lead + main)
        else:
            child_rect = (lead, cross_lead, lead + main, cross_lead + cross)
        _place(child, child_rect, out)
        position += main + node.child_padding + lead_of(child) + trail_of(child)
        remaining -= main + node.child_padding + trail_of(child)


def _parse_defaults(root):
    defaults = {}
    for element in root.iter("Default"):
        # The value is an attribute list in XML syntax.
        defaults[element.get("name")] = ET.fromstring("<d " + element.get("value", "") + " />").attrib
    return defaults


class _Rects(dict):
    """Rectangles by control name, with each named control's attributes (its layout's defaults included)."""

    def __init__(self):
        super().__init__()
        self.attrs = {}


class Layout:
    """The control rectangles (client coordinates) of one window's layout."""

    def __init__(self, xml_text, visibility=None):
        root = ET.fromstring(xml_text)
        self.size = tuple(int(v) for v in root.get("size").split(","))
        self.rects = _Rects()
        defaults = _parse_defaults(root)
        for element in root:
            if element.tag in ("Font", "Default", "Image"):
                continue
            _place(_Node(element, defaults, visibility or {}), (0, 0) + self.size, self.rects)

    @classmethod
    def from_skin(cls, relative_path, visibility=None):
        with open(os.path.join(SKIN, relative_path), encoding="utf-8") as f:
            return cls(f.read(), visibility)

    def rect(self, name):
        if name not in self.rects:
            raise KeyError(f"no control {name!r} in the layout")
        return self.rects[name]

    def attribute(self, name, attribute, default=""):
        self.rect(name)
        return self.rects.attrs[name].get(attribute, default)


# ---- windows, mouse and keyboard -----------------------------------------------------------------------------------


def _xdotool(*args):
    result = subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=20)
    return result.stdout if result.returncode == 0 else ""


# The programs create their windows shown at (0,0) and centre them a little later (some on their first paint), so a
# window seen at first may still move, and a click read from its first position lands beside it. A window is taken
# once its position has held this long, across several reads, and it has painted.
SETTLED_SECONDS = 0.3
SETTLE_POLL_SECONDS = 0.1
# A click that must start something shows its first effect (a window opening or closing, a page changing, a request
# reaching the service) within a second or two on a loaded machine; one that has shown none after this long was not
# taken, and the step fails at once with what the window showed instead of waiting a minute for a later sign.
EFFECT_SECONDS = 10


class Window:
    def __init__(self, xid, layout, what="the window", logs=None):
        """what names the window in failures; logs is the installation folder whose log2.log tells what the window's
        program did."""
        self.xid = xid
        self.layout = layout
        self.what = what
        self.logs = logs
        # The geometry at which the window was taken (settled and painted): every click checks it still stands there.
        self.taken = None

    def geometry(self):
        values = dict(re.findall(r"^(\w+)=(\d+)$", _xdotool("getwindowgeometry", "--shell", self.xid), re.M))
        return tuple(int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT")) if len(values) >= 4 else None

    def exists(self):
        return self.xid in shown_windows()

    def pid(self):
        return int(_xdotool("getwindowpid", self.xid).strip() or 0)

    def screen_rect(self, name):
        x, y, _, _ = self.geometry()
        left, top, right, bottom = self.layout.rect(name)
        return (x + left, y + top, x + right, y + bottom)

    def settle(self, timeout, program=None):
        """Waits until the window's position has held for SETTLED_SECONDS and it has painted there; takes it. With the
        program whose window it is, a program that has ended fails the wait at once (Program.fail_if_ended)."""
        seen = {"at": None, "since": 0.0, "painted": None}

        def settled():
            at, now = self.geometry(), time.monotonic()
            if at is None and program is not None:
                program.fail_if_ended(self.what, self.logs)
            if at != seen["at"]:
                seen.update(at=at, since=now, painted=None)
                return None
            if at is None or now - seen["since"] < SETTLED_SECONDS:
                return None
            seen["painted"] = painted(at)
            return at if seen["painted"] else None

        try:
            self.taken = wait_for(f"{self.what} to settle", settled, timeout, SETTLE_POLL_SECONDS)
        except WaitTimeout as failure:
            state = "gone" if seen["at"] is None else \
                f"at {seen['at']} for {time.monotonic() - seen['since']:.1f} s, " + \
                ("not painted" if seen["painted"] is False else "still moving")
            raise WaitTimeout(f"{failure}: {state}") from None


def shown_windows(title="."):
    """The shown windows (xdotool's ids) whose title matches the regular expression."""
    return _xdotool("search", "--onlyvisible", "--name", title).split()


def find_windows(title, size):
    """The shown windows whose title matches the regular expression and whose size is size."""
    found = []
    for xid in shown_windows(title):
        window = Window(xid, None)
        geometry = window.geometry()
        if geometry and geometry[2:] == tuple(size):
            found.append(xid)
    return found


def wait_window(what, title, layout, timeout=30, logs=None, program=None):
    """Waits for a shown window of this title and the layout's size, and takes it once it has settled (its position
    holds and it has painted); logs: the installation folder whose log2.log its program writes. program: the started
    Program whose window it is; once that start has ended with no such window, the wait fails at once, saying how it
    ended (Program.fail_if_ended), instead of at its limit."""
    deadline = time.monotonic() + timeout

    def shown():
        xid = next(iter(find_windows(title, layout.size)), None)
        if xid is None and program is not None:
            program.fail_if_ended(what, logs)
        return xid

    window = Window(wait_for(what, shown, timeout), layout, what, logs)
    window.settle(max(deadline - time.monotonic(), SETTLED_SECONDS * 2), program)
    return window


def wait_window_gone(what, window, timeout=30):
    wait_for(what, lambda: not window.exists(), timeout)


class ClickFailed(AssertionError):
    pass


def click_point(window, x, y, before_press=None):
    """Clicks at a point of the window (client coordinates), as a person would; the window's geometry at the click.
    The window must stand where it was taken, both when the pointer goes there and just before the button goes down:
    a window that has moved fails at once, with no click. before_press runs once the pointer is there."""
    at = window.geometry()
    if at != window.taken:
        raise ClickFailed(f"{window.what} moved since it was taken: it was at {window.taken}, it is at {at}; "
                          f"nothing was clicked")
    _xdotool("mousemove", str(at[0] + x), str(at[1] + y))
    # A short pause lets the program see the pointer arrive (hot state) before the button goes down; the outcome is
    # always checked by polling, never by this pause.
    time.sleep(0.15)
    if before_press:
        before_press()
    now = window.geometry()
    if now != at:
        raise ClickFailed(f"{window.what} moved while the pointer went to it: from {at} to {now}; the button did not "
                          f"go down")
    _xdotool("click", "1")
    return at


def _centre(window, name):
    left, top, right, bottom = window.layout.rect(name)
    return (left + right) // 2, (top + bottom) // 2


def click_control(window, name):
    """Clicks the middle of a control whose effect the caller checks by itself (an input field to type into)."""
    click_point(window, *_centre(window, name))


def click_expecting(window, control, what, effect, timeout=EFFECT_SECONDS):
    """Clicks a control (its name, or a point of the window in client coordinates) that must start something, and
    waits for effect() (opens, closes, Changes, Either, Service.asked) to tell its first visible sign, what; it is
    never clicked again. Without that sign within timeout the step fails at once, saying where the window stood at
    the click and at the end of the wait, what it showed then, with a picture of each and of the screen at the end of
    the wait, what the program did after the wait (the sign coming late, the window moving or changing), and the end
    of its program's log."""
    point = _centre(window, control) if isinstance(control, str) else control
    label = control if isinstance(control, str) else f"point-{point[0]}-{point[1]}"
    shown = {}

    def armed():
        # One picture of the window serves the effect's "before" and the failure's "what it showed".
        geometry = window.geometry()
        shown["at the click"] = _grab_ppm(_rect_of(geometry))
        getattr(effect, "arm", lambda *_: None)(geometry, shown["at the click"])

    at = click_point(window, *point, before_press=armed)
    try:
        return wait_for(what, effect, timeout)
    except WaitTimeout:
        pass
    # The moment the wait ended, read at once and in one picture of the screen: keeping the pictures takes a while,
    # and the program may go on meanwhile.
    end = "at the end of the wait"
    now = window.geometry()
    screen = _ppm(["import", "-window", "root"])
    lines = [f"clicked {label} of {window.what} at {point}: no sign of {what} within {timeout} s",
             f"the window stood at {at} at the click, and {'was gone' if now is None else f'stood at {now}'} {end}"]
    if now is not None:
        shown[end] = _crop_ppm(screen, _rect_of(now))
        lines.append(f"what it showed {end} was " +
                     ("unchanged since the click" if _same_picture(shown[end], shown["at the click"]) else
                      "changed since the click"))
    for moment, ppm in shown.items():
        kept = _keep(ppm, f"{label}-{moment.replace(' ', '-')}")
        lines.append(f"{moment} it showed {_describe(ppm)}: {kept}")
    lines.append(f"the screen {end}: {_keep(screen, f'{label}-no-effect')}")
    # What the program did after the wait, seen now that the pictures are kept: a late sign is told as late, never
    # shown as if it had come within the wait.
    later = window.geometry()
    went_on = [f"the sign of {what} came"] if effect() else []
    if later != now:
        went_on.append("the window went" if later is None else f"the window stands at {later}")
    elif now is not None:
        picture = _grab_ppm(_rect_of(later))
        if not _same_picture(picture, shown[end]):
            went_on.append(f"what it shows changed: {_keep(picture, f'{label}-after-the-wait')}")
    if went_on:
        lines.append("after the wait the program went on: " + "; ".join(went_on))
    if window.logs:
        lines.append("log2.log ends:\n      " + "\n      ".join(client_log(window.logs).splitlines()[-12:]))
    raise ClickFailed("\n    ".join(lines))


def opens(title, layout):
    """An effect: a window of this title and the layout's size shows."""
    return lambda: find_windows(title, layout.size)


def closes(window):
    """An effect: the window goes."""
    return lambda: not window.exists()


class Changes:
    """An effect: an area of the window (a control's name, or a rectangle in client coordinates) looks otherwise
    than just before the button went down (with the pointer over the clicked control), or the window has gone. The
    area must hold nothing that changes by itself (a caret, a clock)."""

    def __init__(self, window, area):
        self.window = window
        self.area = area
        self.rect = self.before = None

    def arm(self, geometry, picture):
        """Takes the area's look from the picture of the whole window at geometry."""
        x, y, _, _ = geometry
        left, top, right, bottom = self.window.layout.rect(self.area) if isinstance(self.area, str) else self.area
        self.rect = (x + left, y + top, x + right, y + bottom)
        self.before = _pixels(picture, (left, top, right, bottom))

    def __call__(self):
        return not self.window.exists() or grab(self.rect) != self.before


class Either:
    """An effect: any of these effects."""

    def __init__(self, *effects):
        self.effects = effects

    def arm(self, geometry, picture):
        for effect in self.effects:
            getattr(effect, "arm", lambda *_: None)(geometry, picture)

    def __call__(self):
        return any(effect() for effect in self.effects)


def press_keys(keys):
    """Presses keys (xdotool's names, e.g. "alt+F4") in the window that has the keyboard."""
    _xdotool("key", keys)


# ---- screen pixels -------------------------------------------------------------------------------------------------


class Shots:
    """Numbered screenshots of every step, kept in one folder; a click without effect keeps its pictures in the
    folder of the run's latest Shots."""

    latest = None

    def __init__(self, folder):
        self.folder = folder
        self.count = 0
        Shots.latest = self
        os.makedirs(folder, exist_ok=True)
        for old in os.listdir(folder):
            if old.endswith(".png"):
                os.remove(os.path.join(folder, old))

    def take(self, step):
        self.count += 1
        path = os.path.join(self.folder, f"{self.count:02d}-{step}.png")
        subprocess.run(["import", "-window", "root", path], check=True, timeout=30)
        log(f"screenshot {path}")
        return path


def grab(rect):
    """The screen's pixels inside rect (left, top, right, bottom) as rows of (r, g, b)."""
    return _pixels(_grab_ppm(rect))


def _grab_ppm(rect):
    """The screen inside rect as a binary PPM picture."""
    left, top, right, bottom = rect
    return _ppm(["import", "-window", "root", "-crop", f"{right - left}x{bottom - top}+{left}+{top}"])


def _rect_of(geometry):
    x, y, width, height = geometry
    return (x, y, x + width, y + height)


def _ppm(command):
    """The picture an ImageMagick command writes, as binary PPM."""
    return subprocess.run(command + ["-depth", "8", "ppm:-"], capture_output=True, check=True, timeout=30).stdout


def _ppm_body(data):
    """A binary PPM's width, height and pixel bytes."""
    # "P6", width, height, maximum, one white-space byte, then the pixels (one byte per channel up to a maximum of
    # 255).
    fields = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
    if int(fields.group(3)) != 255:
        raise ValueError(f"screen grab with {int(fields.group(3))} levels per channel, not 256")
    return int(fields.group(1)), int(fields.group(2)), data[fields.end():]


def _crop_ppm(data, rect):
    """The part of a binary PPM picture of the screen inside rect (left, top, right, bottom), as a binary PPM; a rect
    that reaches past the picture's edges is cut at them, as a grab of it would be."""
    width, height, body = _ppm_body(data)
    left, top, right, bottom = max(rect[0], 0), max(rect[1], 0), min(rect[2], width), min(rect[3], height)
    rows = [body[(y * width + left) * 3:(y * width + right) * 3] for y in range(top, bottom)]
    return b"P6\n%d %d\n255\n" % (max(right - left, 0), max(bottom - top, 0)) + b"".join(rows)


def _same_picture(first, second):
    """Whether two binary PPM pictures hold the same pixels."""
    return _ppm_body(first) == _ppm_body(second)


def _pixels(data, area=None):
    """A binary PPM's pixels as rows of (r, g, b); those inside area (left, top, right, bottom) alone if given."""
    width, height, body = _ppm_body(data)
    left, top, right, bottom = area or (0, 0, width, height)
    return [[tuple(body[(y * width + x) * 3:(y * width + x) * 3 + 3]) for x in range(left, right)]
            for y in range(top, bottom)]


# WINE: a window gets no background of its own on the X side: until its program paints it, the window shows what the
# screen showed there, the root's black where no other window was (a window first shows at (0,0), where none of
# ours stands once centred). Our skins have no pure black.
_UNPAINTED = b"\0\0\0"
# Past the round corners, which show the screen behind.
_CORNER = 8
# Of the window's pixels within, at most this share may be black in a painted window.
_UNPAINTED_SHARE = 0.1


def painted(geometry):
    """Whether the window at geometry (x, y, width, height) has painted: little of its area (every third pixel of
    every third row) is still black."""
    x, y, width, height = geometry
    inner = (x + _CORNER, y + _CORNER, x + width - _CORNER, y + height - _CORNER)
    width, height, body = _ppm_body(_grab_ppm(inner))
    samples = [body[(row * width + column) * 3:(row * width + column) * 3 + 3]
               for row in range(0, height, 3) for column in range(0, width, 3)]
    return sum(sample == _UNPAINTED for sample in samples) <= _UNPAINTED_SHARE * len(samples)


def _describe(ppm):
    """A few words on a picture: its most common colour and its share, and how much of it is black (unpainted)."""
    width, height, body = _ppm_body(ppm)
    counts = {}
    for index in range(0, len(body) - 2, 3):
        counts[body[index:index + 3]] = counts.get(body[index:index + 3], 0) + 1
    top = max(counts, key=counts.get)
    total = width * height
    return (f"{width} x {height} pixels, mostly #{top.hex().upper()} ({100 * counts[top] // total} %), "
            f"{100 * counts.get(_UNPAINTED, 0) // total} % black")


def _evidence_path(name):
    folder = Shots.latest.folder if Shots.latest else os.getcwd()
    return os.path.join(folder, f"{time.strftime('%H%M%S')}-{name}.png")


def _keep(ppm, name):
    """Keeps a picture beside the run's screenshots; where it went."""
    path = _evidence_path(name)
    subprocess.run(["convert", "ppm:-", path], input=ppm, check=True, timeout=30)
    return path


def dominant_colour(pixels):
    counts = {}
    for row in pixels:
        for pixel in row:
            counts[pixel] = counts.get(pixel, 0) + 1
    return max(counts, key=counts.get)


def _ink(pixels, threshold=80):
    """The columns that hold a pixel standing out from the region's most common colour (its background)."""
    background = dominant_colour(pixels)
    columns = set()
    for row in pixels:
        for x, pixel in enumerate(row):
            if sum(abs(a - b) for a, b in zip(pixel, background)) > threshold:
                columns.add(x)
    return columns


def ink_columns(pixels, threshold=80):
    """How many columns hold a pixel that stands out from the region's background."""
    return len(_ink(pixels, threshold))


def ink_extent(pixels):
    """How many columns the ink spans, from its first column to its last (0 without ink)."""
    columns = _ink(pixels)
    return max(columns) - min(columns) + 1 if columns else 0


def shows_text_of_length(pixels, characters, size):
    """Whether pixels show one line of text as wide as that many Latin letters and digits drawn size pixels high: its
    ink spans 0.3 to 0.8 of size per character, whichever face and renderer draw it (a font or renderer update moves
    a name by a few columns, not out of that range). Nothing drawn, "--" or a name of half or twice that length is
    not."""
    return 0.3 * size * characters <= ink_extent(pixels) <= 0.8 * size * characters


def text_area(window, name):
    """A control's screen rectangle less its text padding (left, top, right, bottom)."""
    left, top, right, bottom = window.screen_rect(name)
    padding = _four(window.layout.attribute(name, "textpadding", "0,0,0,0"))
    return (left + padding[0], top + padding[1], right - padding[2], bottom - padding[3])


# Typed characters are drawn at least this many pixel columns wide each (a caret is one or two columns).
MIN_INK_COLUMNS_PER_CHAR = 3


def type_into(window, name, text, on_invisible=None):
    """Clicks into an input field and types text; the text must show: the pixels inside the field's text padding
    change, and the typed characters stand out from the field's background by at least a few columns each. Text that
    does not show fails at once, or, with on_invisible, is reported to it and the journey goes on (the typed text
    still reaches the program)."""
    click_control(window, name)
    area = text_area(window, name)
    before = grab(area)
    _xdotool("type", "--delay", "40", text)
    needed = MIN_INK_COLUMNS_PER_CHAR * len(text)

    def shows():
        after = grab(area)
        return after != before and ink_columns(after) >= needed

    try:
        wait_for(f"the text typed into {name} to show", shows, 5)
    except WaitTimeout:
        problem = f"typed text not visible in {name}: {ink_columns(grab(area))} ink columns, {needed} needed"
        if on_invisible is None:
            raise AssertionError(problem) from None
        on_invisible(problem)


# ---- the local service ---------------------------------------------------------------------------------------------


class Service:
    """The local service's control port."""

    def __init__(self, port=8479):
        self.base = f"http://127.0.0.1:{port}"

    def call(self, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.base + path, data=data, headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=10) as reply:
                answer = json.loads(reply.read())
        except urllib.error.HTTPError as refused:
            answer = {"ok": False, "status": refused.code, "error": refused.read().decode(errors="replace")}
        if not answer.get("ok"):
            raise AssertionError(f"service control {path}: {answer}")
        return answer

    def requests(self, path=None):
        query = "/log" + (f"?path={urllib.parse.quote(path)}" if path else "")
        return self.call(query)["entries"]

    def answered(self, path, code=10001, **form):
        """The logged requests of path that were answered with code and carry the given form fields."""
        found = []
        for entry in self.requests(path):
            reply = entry.get("reply") or {}
            fields = dict(entry.get("form") or [])
            if reply.get("code") == code and all(fields.get(k) == str(v) for k, v in form.items()):
                found.append(entry)
        return found

    def table(self, name):
        return self.call(f"/db/{name}")["rows"]

    def asked(self, path):
        """An effect (click_expecting): a request of path reaches the service, counted from now."""
        before = len(self.requests(path))
        return lambda: len(self.requests(path)) > before


# ---- the installation and what the programs leave behind -----------------------------------------------------------


UNINSTALL_KEY = r"HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Velkaro"
CLIENT_KEY = r"HKCU\Software\Velkaro"


def wine(program, *args, check=False, timeout=120):
    """Runs one of Wine's own programs (reg, ...) by name; its exit code and its output."""
    # WINE: a bare name is not found as a file, so Wine runs start.exe, which finds the program and starts it as a
    # second process; under the journeys' load that child's start failed now and then ("ShellExecuteEx 失败: 内部错误"),
    # before the program ran at all. By its path the program is the one process Wine starts.
    result = subprocess.run(["wine", f"C:\\windows\\system32\\{program}.exe", *args], capture_output=True,
                            timeout=timeout)
    # WINE: console programs write to a pipe in the ANSI code page (936 here); reg.exe writes its errors there too.
    output = result.stdout.decode("gbk", errors="replace")
    if check and result.returncode != 0:
        raise AssertionError(f"wine {program} {' '.join(args)} failed with exit code {result.returncode}: "
                             f"{output.strip()} {result.stderr.decode(errors='replace').strip()}")
    return result.returncode, output


def reg_query(key, view32=False):
    """The text of `reg query`, or None when the key does not exist."""
    code, text = wine("reg", "query", key, *(["/reg:32"] if view32 else []))
    return text if code == 0 else None


def reg_values(key, view32=False):
    """The values of a registry key as {name: data}, or None when the key does not exist."""
    text = reg_query(key, view32)
    if text is None:
        return None
    return {m.group(1): m.group(3) for m in re.finditer(r"^    (\S+)    (REG_\w+)    ?(.*?)\r?$", text, re.M)}


def install_client(build, install_dir):
    """Lays out the installation folder as the installer would (scripts/install-folder.sh), with the setting for
    machines without the "tdx" kernel service, which Wine lacks, and registers the uninstall entry."""
    if os.path.exists(install_dir):
        shutil.rmtree(install_dir)
    subprocess.run(["bash", os.path.join(TOP, "scripts", "install-folder.sh"), build, install_dir], check=True,
                   stdout=subprocess.DEVNULL)
    with open(os.path.join(install_dir, "local.cfg"), "wb") as f:
        f.write(b"[config]\r\ntdx_check=0\r\n")
    # A fresh user: nothing saved by an earlier run.
    wine("reg", "delete", CLIENT_KEY, "/f")
    folder = windows_path(install_dir)
    for name, value in (("DisplayName", "Korvessa"), ("UninstallString", folder + "\\Tamsel.exe")):
        wine("reg", "add", UNINSTALL_KEY, "/v", name, "/t", "REG_SZ", "/d", value, "/f", "/reg:32", check=True)


def windows_path(unix_path):
    prefix_c = os.path.join(os.environ["WINEPREFIX"], "drive_c")
    absolute = os.path.abspath(unix_path)
    if absolute.startswith(prefix_c + os.sep):
        return "C:" + absolute[len(prefix_c):].replace("/", "\\")
    return "Z:" + absolute.replace("/", "\\")


def client_log(install_dir):
    """The client's log2.log (UTF-16), as text; "" before it exists."""
    try:
        with open(os.path.join(install_dir, "log2.log"), "rb") as f:
            data = f.read()
    except FileNotFoundError:
        return ""
    data = data[:len(data) // 2 * 2]
    return data.decode("utf-16-le", errors="replace").lstrip("\ufeff")


# The line the client logs for every message box it shows: "提示框[title]：text".
_BOX_LOGGED = re.compile(r"提示框\[[^\]\r\n]*\]：(.*?)\r?$", re.M)


def box_texts(install_dir):
    """The texts of the message boxes the client has shown, oldest first, as its log2.log tells them."""
    return _BOX_LOGGED.findall(client_log(install_dir))


def call_log(path):
    """A stand-in's call log: one list of fields per line."""
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return [line.rstrip("\r\n").split("\t") for line in f if line.strip()]
    except FileNotFoundError:
        return []


def state_file(path):
    """The driver library stand-in's state file as (key, value) pairs."""
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return [tuple(line.rstrip("\r\n").split("=", 1)) for line in f if "=" in line]
    except FileNotFoundError:
        return []


def _proc_text(pid, name):
    try:
        with open(f"/proc/{pid}/{name}", "rb") as f:
            return f.read()
    except OSError:
        return b""


def _mapped_files(pid):
    """The paths of the files a process maps (its program's image among them); none once it is gone."""
    return {line.split(maxsplit=5)[-1] for line in _proc_text(pid, "maps").decode(errors="replace").splitlines()
            if "/" in line}


def world_commands():
    """{pid: command line} of the processes running in this harness (its mount namespace): those of other test
    worlds on the machine are never seen."""
    world = os.readlink("/proc/self/ns/mnt")
    commands = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            if os.readlink(f"/proc/{entry}/ns/mnt") != world:
                continue
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                commands[int(entry)] = f.read().replace(b"\0", b" ").decode(errors="replace").strip()
        except OSError:
            continue
    return commands


def world_processes(program):
    """The Linux pids of the Windows programs of this name running in this harness."""
    # WINE: the command line need not name the program (the client starts the engine with its arguments alone), but
    # the program's image is mapped from its file.
    return [pid for pid in world_commands()
            if program.lower() in {os.path.basename(path).lower() for path in _mapped_files(pid)}]


def file_digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def adopt_orphans():
    """Makes this process the reaper of the processes its Wine programs start: Wine hands every process it starts
    over to the nearest reaper at once, so that is how their exit codes can be read (exit_code). It holds for
    this process (its children do not inherit it); setting it again changes nothing."""
    pr_set_child_subreaper = 36
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(pr_set_child_subreaper, 1, 0, 0, 0) != 0:
        raise OSError(ctypes.get_errno(), "prctl(PR_SET_CHILD_SUBREAPER)")


def exit_code(pid, timeout=30):
    """Waits for a child process (adopted ones included) to end; its exit code, or -N for a signal N."""
    def ended():
        done, status = os.waitpid(pid, os.WNOHANG)
        return (os.waitstatus_to_exitcode(status),) if done else None

    return wait_for(f"process {pid} to end", ended, timeout)[0]


def _stat_fields(pid):
    """The fields of /proc/PID/stat after the command name (state first), or None once the process is gone."""
    stat = _proc_text(pid, "stat")
    return stat[stat.rfind(b")") + 2:].split() if stat else None


def _running(pid):
    fields = _stat_fields(pid)
    return fields is not None and fields[0] != b"Z"


def _children():
    """The pids of this process's children: those it started and those it adopted (adopt_orphans)."""
    me = str(os.getpid()).encode()
    return [int(entry) for entry in os.listdir("/proc")
            if entry.isdigit() and (_stat_fields(entry) or [b"", b""])[1:2] == [me]]


def _end_status(pid):
    """The exit code (or -N for a signal N) of a child process (adopted ones included) that has ended, without
    reaping it (exit_code still reads it); None while it runs or once it has been reaped."""
    try:
        ended = os.waitid(os.P_PID, pid, os.WEXITED | os.WNOHANG | os.WNOWAIT)
    except ChildProcessError:
        return None
    if ended is None:
        return None
    return ended.si_status if ended.si_code == os.CLD_EXITED else -ended.si_status


def _file_end(path, start=0, lines=15):
    """The last lines of a file from byte start on, as text ("" when there is none)."""
    try:
        with open(path, "rb") as f:
            f.seek(start)
            data = f.read()
    except OSError:
        return ""
    return "\n".join(data.decode(errors="replace").splitlines()[-lines:])


class ProgramEnded(AssertionError):
    pass


class Program:
    """A Windows program started through `wine`, and the program's own process, whose end tells how it ended.

    Where `wine` runs the program itself, that is the process `wine` returned. Where `wine` starts the program as a
    second process and waits for it (a 64-bit program where Wine's 32-bit loader runs, or a program started through
    `start /wait` on any machine), the process `wine` returned is a waiter, and its end says nothing true of the
    program's: a killed program leaves it exiting with 0. The program's own process is then one this process adopted
    (adopt_orphans). It is told apart by a mark this start puts into the environment (Wine hands it on to every
    process the program starts, so of the marked processes only the first to run the program's image counts), and
    watched for from the start, as a process that has ended no longer shows what it ran.

    A wait for the program's window (wait_window) asks whether the whole start has ended: the process `wine` returned
    and every process that carries the start's mark. Not the program's own process alone: a program may go on in
    another process and end its own on purpose (the uninstaller goes on from its copy in the temporary folder and its
    own process ends with 0), and the window is the other's."""

    _MARK = "VELKARO_START"
    _starts = itertools.count(1)
    # How long the program may take to show up after the process `wine` returned has ended (a starter that does not
    # wait for it).
    _LATE_SECONDS = 10

    def __init__(self, command, image, cwd=None, output=None, env=None):
        """Runs command (wine and its arguments) from cwd; image is the program's file (a path on this side), which
        its own process runs."""
        adopt_orphans()
        self.image = os.path.realpath(image)
        mark = f"{os.getpid()}-{next(self._starts)}"
        self._mark = f"{self._MARK}={mark}".encode()
        # Where the program's output goes, and how far that file went before this start.
        self.output_path = getattr(output, "name", None)
        self._output_from = os.path.getsize(self.output_path) if self.output_path else 0
        self._started = time.monotonic()
        self.starter = subprocess.Popen(command, cwd=cwd, stdout=output or subprocess.DEVNULL,
                                        stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                        env=dict(os.environ, **(env or {}), **{self._MARK: mark}))
        self._own = None
        self._code = None
        # The processes of this start seen running, by pid: the program files they ran.
        self._seen = {self.starter.pid: "the process wine returned"}
        self._watched = threading.Event()
        threading.Thread(target=self._watch, name=f"watch {os.path.basename(image)}", daemon=True).start()

    def _runs_image(self, pid):
        if self._mark not in _proc_text(pid, "environ").split(b"\0"):
            return False
        return self.image in _mapped_files(pid)

    def _watch(self):
        late = None
        try:
            while True:
                # Whether the starter had ended is read before the scan, so that a scan follows its end.
                if late is None and not _running(self.starter.pid):
                    late = time.monotonic() + self._LATE_SECONDS
                candidates = [self.starter.pid] + [pid for pid in _children() if pid != self.starter.pid]
                found = [pid for pid in candidates if self._runs_image(pid)]
                if found:
                    # The earliest started of them: a copy of the same file that it started comes later.
                    self._own = min(found, key=lambda pid: int((_stat_fields(pid) or [0] * 20)[19]))
                    return
                if late is not None and time.monotonic() > late:
                    return
                time.sleep(0.05)
        finally:
            self._watched.set()

    def pid(self, timeout=30):
        """The Linux pid of the program's own process."""
        if not self._watched.wait(timeout) or self._own is None:
            ended = "has ended" if not _running(self.starter.pid) else "still runs"
            raise AssertionError(f"no process of {self.image} was seen for this start (the process wine returned, "
                                 f"{self.starter.pid}, {ended})")
        return self._own

    def ended(self):
        """Whether this start has ended: the process `wine` returned and every process that carries the start's mark
        (the program, and what it started). WINE: a process it starts is forked from the starting one, which waits
        until that fork has handed the new process to this one (adopt_orphans), so no process of the start ends
        before what it started is this process's child, with the mark in its environment."""
        running = False
        for pid in [self.starter.pid] + _children():
            if not _running(pid):
                continue
            if pid != self.starter.pid and self._mark not in _proc_text(pid, "environ").split(b"\0"):
                continue
            running = True
            files = sorted(os.path.basename(path) for path in _mapped_files(pid) if path.lower().endswith(".exe"))
            if files:
                self._seen[pid] = ", ".join(files)
        return not running

    def fail_if_ended(self, what, logs=None):
        """Fails at once, with how this start ended, if it has ended while what was awaited: each process of it that
        was seen and its exit code, the end of what the program wrote to its output file since this start (Wine's
        own diagnosis included), and the end of log2.log in the folder logs."""
        if not self.ended():
            return
        codes = []
        for pid, files in self._seen.items():
            code = self.starter.poll() if pid == self.starter.pid else _end_status(pid)
            codes.append(f"{files} (process {pid}): exit code {'unknown' if code is None else code}")
        lines = [f"{os.path.basename(self.image)} ended {time.monotonic() - self._started:.1f} s after its start, "
                 f"while {what} was awaited", *codes]
        if self.output_path:
            output = _file_end(self.output_path, self._output_from) or "(nothing)"
            lines.append(f"its output since the start ({self.output_path}) ends:\n      " +
                         output.replace("\n", "\n      "))
        if logs:
            lines.append("log2.log ends:\n      " + "\n      ".join(client_log(logs).splitlines()[-12:]))
        raise ProgramEnded("\n    ".join(lines))

    def wait(self, timeout=30):
        """Waits for the program's own process to end; its exit code, or -N for a signal N. The process `wine`
        returned is waited for too, so that nothing of the start is left."""
        if self._code is None:
            own = self.pid(timeout)
            if own == self.starter.pid:
                self._code = self.starter.wait(timeout)
            else:
                self._code = exit_code(own, timeout)
                self.starter.wait(timeout)
        return self._code


def start_program(install_dir, program, log_path, env=None):
    """Starts an installed program from its folder, as its shortcut would. What the program starts in turn is
    adopted by this process, so that those exit codes can be read too."""
    with open(log_path, "ab") as out:
        return Program(["wine", "./" + program], os.path.join(install_dir, program), cwd=install_dir, output=out,
                       env=env)


# ---- the programs' windows -----------------------------------------------------------------------------------------

MAIN = Layout.from_skin("client/MainWnd.xml")
# The main window's panel as it shows signed in, and while accelerating ("停止加速" stands where "一键加速" stood).
_SIGNED_IN = {"parent:login_btn": False, "parent:update_time_btn": True}
MAIN_SIGNED_IN = Layout.from_skin("client/MainWnd.xml", _SIGNED_IN)
MAIN_ACCELERATING = Layout.from_skin("client/MainWnd.xml", dict(_SIGNED_IN, acc_btn=False, stop_acc_btn=True))
SIGN_IN = Layout.from_skin("client/RegisterAndLoginWnd.xml")
LINES = Layout.from_skin("client/LineInfoShowWnd.xml")
# The client's message box builds its controls in code (it must work before any layout is read); this is that tree
# as a layout, as it shows a message with one button: a 40-pixel title row, the message, and a 70-pixel button row
# with the button centred.
BOX = Layout("""<Window size="492,352"><VerticalLayout>
                  <HorizontalLayout height="40" />
                  <HorizontalLayout inset="15,0,15,0" />
                  <HorizontalLayout height="70"><Control /><Button name="ok_btn" width="150" height="40" /><Control />
                  </HorizontalLayout></VerticalLayout></Window>""")
UNINSTALLER = Layout.from_skin("uninstaller/main.xml")
UNINSTALLER_DONE = Layout.from_skin("uninstaller/main.xml",
                                    {"parent:unins_btn": False, "parent:ins_new_client_btn": True})


class Client:
    """The installed client as a person uses it: started from its folder, through its main window and the windows
    that open from it."""

    def __init__(self, install_dir, output_path, env, service):
        self.install_dir = install_dir
        self.service = service
        self.output_path = output_path
        self.env = env
        self.process = None
        self.main = None
        # How many of the boxes that log2.log tells of have been checked.
        self.boxes_checked = 0

    def start(self):
        self.boxes_checked = len(box_texts(self.install_dir))
        self.process = start_program(self.install_dir, "Velkaro.exe", self.output_path, self.env)
        self.main = wait_window("the main window", f"^{MAIN_TITLE}$", MAIN, timeout=60, logs=self.install_dir,
                                program=self.process)

    def click(self, name, what, effect=None, layout=MAIN_SIGNED_IN):
        """Clicks a control of the main window as its panel shows now (layout); the click must start what effect
        tells (click_expecting), by default a change of the control's own look."""
        self.main.layout = layout
        click_expecting(self.main, name, what, effect or Changes(self.main, name))

    def accelerating(self):
        """The first sign of a click on "一键加速": the panel turns to starting (the line button disabled) or, started
        already, shows the accelerating status."""
        return Either(Changes(self.main, "line_sel_btn"), Changes(self.main, "acc_status_lab"))

    def stopping(self):
        """The first sign of a click on "停止加速": the button changes (to stopping or back to "一键加速"), or the
        status does."""
        return Either(Changes(self.main, "stop_acc_btn"), Changes(self.main, "acc_status_lab"))

    def click_opening(self, name, caption, opened=SIGN_IN, layout=MAIN_SIGNED_IN):
        """Clicks a control of the main window that opens the window of this caption and layout (opened: a page of the
        sign-in window by default); that window, taken once it has settled."""
        self.click(name, f"the {caption} window", opens(f"^{caption}$", opened), layout)
        return self.window(caption, opened)

    def window(self, caption, layout=SIGN_IN):
        """Waits for a window that opens from the main one (the sign-in window's pages by default)."""
        return wait_window(f"the {caption} window", f"^{caption}$", layout, logs=self.install_dir,
                           program=self.process)

    def press(self, window, name, path):
        """Clicks a button of a window opened from the main one that sends a request of path to the service: the
        request, or the window closing, is its first sign."""
        click_expecting(window, name, f"the request {path} or the window closing",
                        Either(self.service.asked(path), closes(window)))

    def sign_in(self, user, password, on_invisible=None):
        """Signs in through the sign-in window that is open, as typed by hand."""
        window = self.window("注册登录")
        type_into(window, "login_account_edit", user, on_invisible=on_invisible)
        type_into(window, "login_pwd_edit", password, on_invisible=on_invisible)
        self.press(window, "login_btn", "/Speed/User/login")
        wait_window_gone("the sign-in window to close", window)

    def wait_box(self, text):
        """Waits for the program's message box (its native title is the main window's); the box, which must be the
        only one shown since the last, tells text (as the client's log says: the box draws it, it has no window
        text)."""
        box = wait_window(f"the message {text}", f"^{MAIN_TITLE}$", BOX, logs=self.install_dir, program=self.process)
        told = wait_for("log2.log to tell the box's text",
                        lambda: box_texts(self.install_dir)[self.boxes_checked:], 10)
        self.boxes_checked += len(told)
        assert told == [text], f"the boxes told {told}, not [{text!r}]"
        return box

    @staticmethod
    def dismiss(box):
        click_expecting(box, "ok_btn", "the message box closing", closes(box))

    def quit(self):
        """Quits through the main window: the close button quits once the account page says so."""
        self.click("user_opt", "the account page")
        self.click("close_opt", "the close button's choice to quit")
        self.click("close_btn", "the main window closing", closes(self.main))
        code = self.process.wait(timeout=30)
        assert code == 0, f"the client ended with exit code {code}"

    def kill(self):
        """Kills the client as a crash or the task manager would: the process that owns its main window, which must be
        the client started and still running."""
        pid = self.main.pid()
        assert pid in world_processes("Velkaro.exe"), f"the main window's pid {pid} is not the client"
        assert pid == self.process.pid(), f"the main window's pid {pid} is not the client started " \
                                          f"({self.process.pid()})"
        os.kill(pid, signal.SIGKILL)
        code = self.process.wait(timeout=30)
        assert code == -signal.SIGKILL, f"the client ended by itself (exit code {code}) before it was killed"
        wait_window_gone("the killed client's window to go", self.main)


def start_uninstaller(install_dir, output_path):
    """Starts Tamsel.exe from the installation folder (it goes on from a copy in the temporary folder, which this
    process adopts) and waits for its window; returns the process and the window."""
    program = start_program(install_dir, "Tamsel.exe", output_path)
    return program, wait_window("the uninstaller", "卸载向导", UNINSTALLER, timeout=60, logs=install_dir,
                                program=program)


def start_uninstall(wizard):
    """Clicks the wizard's button that starts the uninstall: its start page gives way to the progress bar."""
    wizard.layout = UNINSTALLER
    click_expecting(wizard, "unins_btn", "the start page giving way to the progress bar",
                    Changes(wizard, "no_unins_btn"))


def finish_uninstaller(program, wizard):
    """Closes the uninstaller's finish page with its button; both processes, the one started from the installation
    folder (program) and its copy (the wizard's process, which this process adopted), must end with exit code 0."""
    copy = wizard.pid()
    wizard.layout = UNINSTALLER_DONE
    click_expecting(wizard, "ins_new_client_btn", "the uninstaller closing", closes(wizard))
    codes = {"Tamsel.exe": program.wait(timeout=30)}
    if copy != program.pid():
        codes["its copy"] = exit_code(copy)
    assert set(codes.values()) == {0}, f"the uninstaller's exit codes: {codes}"


def folder_empty(path):
    return not os.path.exists(path) or not os.listdir(path)
