"""What a user does to the running player, and the checks made after each step: X keys
and clicks at the parts read through AT-SPI, AT-SPI actions and values, the player's
other top-level windows, and whether the player lives, its window answers and its files
(Setting/Setting.ini, Playlist/*.snl) are whole. Shared by the tour and the UI soak."""

import json
import os
import re
import subprocess
import time

import pyatspi

from desktop import PlayerWindow, wait_until

# ASan, LSan and UBSan findings as they begin in the player's stderr.
SANITIZER_REPORT = re.compile(r"ERROR: (AddressSanitizer|LeakSanitizer)|runtime error: |SUMMARY: UndefinedBehavior")
YES_NAMES = ("Yes", "&Yes", "是", "是(&Y)", "是(Y)")
NO_NAMES = ("No", "&No", "否", "否(&N)", "否(N)")


def key(*chords, delay=120):
    """X key chords, one after another, as a user types them."""
    for chord in chords:
        subprocess.run(["xdotool", "key", "--delay", str(delay), chord], check=True)
        time.sleep(delay / 1000.0)


def type_text(text):
    subprocess.run(["xdotool", "type", "--delay", "30", text], check=True)


def centre(accessible):
    box = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x + box.width // 2, box.y + box.height // 2


def move_to(x, y):
    """Moves the pointer and waits until it is there. A pointer already there would make
    `mousemove --sync` wait for a move that never comes, so it steps aside first."""
    return ["xdotool", "mousemove", str(x + 1), str(y + 1), "mousemove", "--sync", str(x), str(y)]


def click_at(x, y, button=1, repeat=1):
    subprocess.run(move_to(x, y) + ["click", "--repeat", str(repeat), "--delay", "80", str(button)], check=True)


def click(accessible, button=1, repeat=1, dy=None):
    """A real X click in the middle of a part (or `dy` pixels below its top)."""
    box = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    y = box.y + (box.height // 2 if dy is None else dy)
    click_at(box.x + box.width // 2, y, button, repeat)


def drag(start, end, steps=8):
    """Presses the left button at `start`, moves in steps to `end` and lets go there. A
    pause first, so that a click just before does not make the press a double click."""
    time.sleep(0.7)
    subprocess.run(move_to(*start) + ["mousedown", "1"], check=True)
    for i in range(1, steps + 1):
        x = start[0] + (end[0] - start[0]) * i // steps
        y = start[1] + (end[1] - start[1]) * i // steps
        subprocess.run(move_to(x, y), check=True)
        time.sleep(0.05)
    time.sleep(0.3)
    subprocess.run(["xdotool", "mouseup", "1"], check=True)


def act(accessible, names=("click", "press", "Press", "Toggle", "toggle", "SetFocus")):
    """Runs a part's AT-SPI action as a screen reader does: the first of `names` it offers."""
    action = accessible.queryAction()
    offered = [action.getName(i) for i in range(action.nActions)]
    for name in names:
        if name in offered:
            return action.doAction(offered.index(name))
    enabled = accessible.getState().contains(pyatspi.STATE_ENABLED)
    raise AssertionError("%s %r (%s) offers no action of %s (it has %s)"
                         % (accessible.getRoleName(), accessible.name, "enabled" if enabled else "disabled", names,
                            offered))


def set_value(accessible, value):
    accessible.queryValue().currentValue = value


def value_of(accessible):
    return accessible.queryValue().currentValue


def find_in(root, role, name=None, showing=True):
    def match(a):
        if a.getRoleName() != role or (name is not None and a.name != name):
            return False
        return not showing or a.getState().contains(pyatspi.STATE_SHOWING)
    return PlayerWindow._find(root, match)


def find_all(root, role, showing=True):
    found = []

    def match(a):
        if a.getRoleName() == role and (not showing or a.getState().contains(pyatspi.STATE_SHOWING)):
            found.append(a)
        return False
    PlayerWindow._find(root, match)
    return found


def windows(w):
    """The player's top-level windows on screen (the main one, dialogs, tool windows)."""
    shown = []
    try:
        for i in range(w.app.childCount):
            child = w.app.getChildAtIndex(i)
            if child is not None and child.getState().contains(pyatspi.STATE_SHOWING):
                shown.append(child)
    except Exception:
        pass
    return shown


def window_named(w, name, timeout=15.0):
    """A top-level window of the player (dialog, message box) by its name, once shown."""
    def find():
        for child in windows(w):
            if child.name == name and child.getRoleName() != "frame" or (
                    name is None and child.getRoleName() in ("dialog", "alert")):
                return child
        return None
    return wait_until(find, timeout)


def dialogs(w):
    return [c for c in windows(w) if c.getRoleName() in ("dialog", "alert", "file chooser")
            or (c.getRoleName() == "frame" and c.name != (w.frame.name if w.frame else None))]


def message_box(w, timeout=15.0):
    """The player's message box (captioned with the title) once it shows."""
    def find():
        for c in windows(w):
            if c.getRoleName() in ("alert", "dialog") and c.name.startswith("Sonelle Ver "):
                return c
        return None
    return wait_until(find, timeout)


def answer(box, names):
    """Presses one of the buttons `names` of a message box through its AT-SPI action."""
    for name in names:
        button = find_in(box, "push button", name)
        if button is not None:
            act(button)
            return name
    buttons = [b.name for b in find_all(box, "push button")]
    raise AssertionError("no button %s in %r (it has %s)" % (names, box.name, buttons))


def answers(w, timeout=10.0):
    """The window answers: an AT-SPI question about it comes back, and quickly."""
    begin = time.monotonic()
    try:
        ok = w.frame is not None and w.frame.getState() is not None and w.app.childCount >= 1
    except Exception as e:
        raise AssertionError("the window does not answer on the accessibility bus: %s" % e)
    spent = time.monotonic() - begin
    if not ok or spent > timeout:
        raise AssertionError("the window answered in %.1f s" % spent)
    return spent


def sanitizer_report(text):
    m = SANITIZER_REPORT.search(text)
    return text[max(0, m.start() - 200):m.start() + 3000] if m else None


def check_settings_file(home):
    """Setting/Setting.ini is whole: UTF-16LE with a byte-order mark, sections and key=value
    lines only. Gives the [section] -> {key: value} it holds."""
    path = os.path.join(home, "Setting", "Setting.ini")
    with open(path, "rb") as f:
        data = f.read()
    if not data.startswith(b"\xff\xfe"):
        raise AssertionError("Setting.ini does not begin with the UTF-16LE mark: %r" % data[:16])
    text = data[2:].decode("utf-16-le")  # raises on a torn code unit
    sections = {}
    current = None
    for number, line in enumerate(text.splitlines(), 1):
        line = line.strip()
        if not line or line.startswith(";"):
            continue
        if line.startswith("[") and line.endswith("]"):
            current = sections.setdefault(line[1:-1], {})
        elif "=" in line and current is not None:
            k, _, v = line.partition("=")
            current[k] = v
        else:
            raise AssertionError("Setting.ini line %d is neither a section nor a key: %r" % (number, line))
    if "Setting" not in sections:
        raise AssertionError("Setting.ini has no [Setting] section")
    return sections


def dump_store(build, path):
    """A store file as `sonelle-tool store dump` reads it; AssertionError when it does not read."""
    out = subprocess.run([os.path.join(build, "sonelle-tool"), "store", "dump", path], capture_output=True, text=True)
    if out.returncode != 0:
        raise AssertionError("%s does not read (%d): %s" % (os.path.basename(path), out.returncode, out.stderr))
    return json.loads(out.stdout)


def store_files(home):
    folder = os.path.join(home, "Playlist")
    found = {}
    for name in os.listdir(folder) if os.path.isdir(folder) else []:
        m = re.fullmatch(r"PlayList(\d+)\.snl", name)
        if m:
            found[int(m.group(1))] = os.path.join(folder, name)
    return found


def check_store_files(build, home):
    """Every Playlist/PlayListN.snl reads; gives {N: dump}. The player saves on a worker a
    moment after each change, so a file listed may be gone by the time it is read (the
    file of a playlist just deleted): such a file is left out, never taken for a damaged one."""
    dumps = {}
    for n, path in sorted(store_files(home).items()):
        try:
            dumps[n] = dump_store(build, path)
        except AssertionError:
            if os.path.exists(path):
                raise
    return dumps


def check_player(w, build, home, step):
    """After each step: the player lives, its window answers, its files are whole."""
    if w.proc.poll() is not None:
        raise AssertionError("after %s the player ended with status %s:\n%s" % (step, w.proc.returncode,
                                                                                w.stderr()[-4000:]))
    answers(w)
    report = sanitizer_report(w.stderr())
    if report:
        raise AssertionError("after %s a sanitizer reported:\n%s" % (step, report))
    check_settings_file(home)
    check_store_files(build, home)
