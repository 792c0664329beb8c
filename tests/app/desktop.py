"""The player as a user meets it under a private X server: started as a process, read
through the accessibility bus (AT-SPI), driven with real X input (xdotool), and its
recording measured. Used by the whole-program window tests."""

import math
import os
import shutil
import signal
import struct
import subprocess
import tempfile
import time
import wave

import pyatspi

BUILD = None  # set by the test runner: the build folder


def wait_until(condition, timeout=30.0, step=0.05):
    """Polls `condition` until it gives a true value (returned) or the time is up (None).
    The bounds are generous: they only stop a hung test on a loaded machine."""
    end = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > end:
            return None
        time.sleep(step)


def start_accessibility_bus():
    """A session's AT-SPI bus, started once (it lives as long as the session bus)."""
    launcher = "/usr/libexec/at-spi-bus-launcher"
    proc = subprocess.Popen([launcher, "--launch-immediately"], stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    time.sleep(0.5)
    return proc


def start_tray():
    """A tray host (trayer) in a corner of the screen, given a moment to take its place;
    the caller terminates it."""
    tray = subprocess.Popen(["trayer", "--edge", "bottom", "--align", "right", "--widthtype", "pixel",
                             "--width", "64", "--height", "24"], stderr=subprocess.DEVNULL)
    time.sleep(1.0)
    return tray


_module_bus = None


def setUpModule():
    """For a window test module to import: skips it without an X display, else starts the
    accessibility bus the module's windows are read through."""
    import unittest
    if not os.environ.get("DISPLAY"):
        raise unittest.SkipTest("no X display")
    global _module_bus
    _module_bus = start_accessibility_bus()


def tearDownModule():
    if _module_bus is not None:
        _module_bus.terminate()


def read_setting(home, key):
    """A key of [Setting] in the player's Setting.ini (UTF-16) under `home`; None when missing."""
    with open(os.path.join(home, "Setting", "Setting.ini"), encoding="utf-16") as f:
        for line in f:
            k, _, v = line.strip().partition("=")
            if k.lower() == key.lower():
                return v
    return None


def write_store(build, path, title, songs, marked=0):
    """A playlist store file through the companion: songs are (file, title, seconds), stored
    as songs whose tags were read (Tag 1), so the player shows these titles rather than
    reading the files' own; or dicts of song fields as `sonelle-tool store dump` gives them."""
    import json
    doc = {"Title": title, "Marked": marked,
           "Songs": [s if isinstance(s, dict) else {"File": s[0], "Title": s[1], "Time": s[2], "Tag": 1}
                     for s in songs]}
    subprocess.run([os.path.join(build, "sonelle-tool"), "store", "write", path],
                   input=json.dumps(doc).encode(), check=True)


class Recording:
    """A mono view of a 16-bit WAV and tone levels by time."""

    def __init__(self, path):
        with wave.open(path, "rb") as f:
            self.rate = f.getframerate()
            channels = f.getnchannels()
            raw = f.readframes(f.getnframes())
        samples = struct.unpack("<%dh" % (len(raw) // 2), raw)
        self.left = samples[::channels]

    def seconds(self):
        return len(self.left) / self.rate

    def level(self, frequency, start, length=0.05):
        """Amplitude (0..1 of full scale) of a sine at `frequency` in [start, start+length)."""
        a = int(start * self.rate)
        b = min(len(self.left), a + int(length * self.rate))
        if b <= a:
            return 0.0
        w = 2 * math.pi * frequency / self.rate
        c = s = 0.0
        for n in range(a, b):
            x = self.left[n]
            c += x * math.cos(w * n)
            s += x * math.sin(w * n)
        return 2 * math.hypot(c, s) / (b - a) / 32768.0

    def rms(self, start, length=0.05):
        a = int(start * self.rate)
        b = min(len(self.left), a + int(length * self.rate))
        if b <= a:
            return 0.0
        return math.sqrt(sum(x * x for x in self.left[a:b]) / (b - a)) / 32768.0

    def first_time(self, predicate, start=0.0, step=0.05):
        t = start
        while t < self.seconds():
            if predicate(t):
                return t
            t += step
        return None


class PlayerWindow:
    """One running player with its own home, runtime folder and recording."""

    def __init__(self, build, home, recording=None, extra_env=None, accessible=True, args=()):
        self.build = build
        self.home = home
        self.runtime = tempfile.mkdtemp(prefix="sonelle-run-")
        os.chmod(self.runtime, 0o700)
        env = dict(os.environ)
        env.update({
            "XDG_RUNTIME_DIR": self.runtime,
            "QT_QPA_PLATFORM": "xcb",
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "QT_ACCESSIBILITY": "1",
            "SONELLE_AUDIO_OUT": "wav:" + recording if recording else "null",
        })
        env.pop("SONELLE_HOME", None)
        env.update(extra_env or {})
        self.stderr_path = os.path.join(self.runtime, "stderr.txt")
        self._stderr = open(self.stderr_path, "wb")
        self.proc = subprocess.Popen([os.path.join(build, "sonelle"), "--home", home] + list(args), env=env,
                                     stderr=self._stderr)
        self.window_id = wait_until(self._find_window_id, 60)
        if self.window_id is None:
            raise AssertionError("the player's window never showed (exit status %s): %s"
                                 % (self.proc.poll(), self.stderr()))
        if accessible:
            self.app = wait_until(self._find_app, timeout=60)
            if self.app is None:
                raise AssertionError("the player never showed on the accessibility bus")
            self.frame = wait_until(lambda: self._find(self.app, lambda a: a.getRoleName() == "frame"), 30)

    def _find_app(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app is not None and app.get_process_id() == self.proc.pid:
                    return app
            except Exception:
                continue
        return None

    def mapped(self):
        """The main window is on screen (not hidden to the tray)."""
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.proc.pid)],
                             capture_output=True, text=True).stdout.split()
        return self.window_id in out

    def _find_window_id(self):
        """The main window: the player's mapped window captioned with the title (its tray
        icon, menus and tooltips are windows of the same process)."""
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.proc.pid),
                              "--name", "^Sonelle Ver "], capture_output=True, text=True).stdout.split()
        return out[0] if out else None

    @staticmethod
    def _find(root, predicate):
        """Breadth first; parts that vanish while being read are skipped."""
        queue = [root] if root is not None else []
        while queue:
            node = queue.pop(0)
            try:
                for i in range(node.childCount):
                    child = node.getChildAtIndex(i)
                    if child is None:
                        continue
                    if predicate(child):
                        return child
                    queue.append(child)
            except Exception:
                continue
        return None

    def find(self, role, name=None, showing=True):
        """A part of the window by role and name; by default only one on screen."""
        def match(a):
            if a.getRoleName() != role or (name is not None and a.name != name):
                return False
            return not showing or a.getState().contains(pyatspi.STATE_SHOWING)
        return self._find(self.frame, match)

    def text_of(self, accessible):
        try:
            t = accessible.queryText()
            return t.getText(0, t.characterCount)
        except NotImplementedError:
            return accessible.name

    def status(self):
        bar = self.find("status bar")
        return self.text_of(bar) if bar else None

    def caption(self):
        if not self.window_id:
            return None
        return subprocess.run(["xdotool", "getwindowname", self.window_id],
                              capture_output=True, text=True).stdout.strip()

    def click(self, role, name, button=1):
        """A real X click at the middle of a widget."""
        target = wait_until(lambda: self.find(role, name), 10)
        if target is None:
            raise AssertionError("no %s named %r" % (role, name))
        box = target.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        x, y = box.x + box.width // 2, box.y + box.height // 2
        subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y), "click", str(button)], check=True)
        return x, y

    def screenshot(self, path):
        subprocess.run(["import", "-window", self.window_id, path], check=True)
        return path

    def geometry(self):
        out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", self.window_id],
                             capture_output=True, text=True).stdout
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return int(values["WIDTH"]), int(values["HEIGHT"])

    def terminate(self, timeout=30):
        self.proc.send_signal(signal.SIGTERM)
        return self.proc.wait(timeout)

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self._stderr.close()
        shutil.rmtree(self.runtime, ignore_errors=True)

    def stderr(self):
        with open(self.stderr_path, "rb") as f:
            return f.read().decode("utf-8", "replace")


def window_geometry(wid):
    """X, Y, WIDTH and HEIGHT of an X window; None when it is gone."""
    out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", wid], capture_output=True, text=True).stdout
    v = dict(line.split("=", 1) for line in out.split() if "=" in line)
    try:
        return {k: int(v[k]) for k in ("X", "Y", "WIDTH", "HEIGHT")}
    except (KeyError, ValueError):
        return None


def tray_icon_position(window):
    """The middle of the player's icon docked in the tray: its other small mapped window
    (a menu or a dialog is larger)."""
    ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(window.proc.pid)],
                         capture_output=True, text=True).stdout.split()
    for wid in ids:
        if wid == window.window_id:
            continue
        v = window_geometry(wid)
        if v and v["WIDTH"] <= 64 and v["HEIGHT"] <= 64:
            return v["X"] + v["WIDTH"] // 2, v["Y"] + v["HEIGHT"] // 2
    return None


def dark_pixels(png, x, y, width, height):
    """Pixels of a region darker than mid grey: something is drawn there."""
    out = subprocess.run(["convert", png, "-crop", "%dx%d+%d+%d" % (width, height, x, y), "+repage",
                          "-colorspace", "gray", "-threshold", "50%", "-format", "%[fx:mean]", "info:"],
                         capture_output=True, text=True, check=True).stdout
    return round((1.0 - float(out)) * width * height)


def black_pixels(png, x, y, width, height):
    """Black pixels of a region of a screenshot (ImageMagick)."""
    out = subprocess.run(["convert", png, "-crop", "%dx%d+%d+%d" % (width, height, x, y), "+repage",
                          "-fill", "white", "+opaque", "black", "-format", "%[fx:mean]", "info:"],
                         capture_output=True, text=True, check=True).stdout
    return round((1.0 - float(out)) * width * height)


def close_window(window_id):
    """What a window manager's close box does: WM_DELETE_WINDOW to the client. A window
    manager sends it again when the first click brings nothing; so do the tests
    (close_until), since a message sent in the first instants after the window maps has
    been seen to go unanswered."""
    from Xlib import X, display, protocol
    d = display.Display()
    window = d.create_resource_object("window", int(window_id))
    protocols = d.intern_atom("WM_PROTOCOLS")
    delete = d.intern_atom("WM_DELETE_WINDOW")
    event = protocol.event.ClientMessage(window=window, client_type=protocols,
                                         data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    window.send_event(event, event_mask=X.NoEventMask)
    d.flush()
    d.close()


def close_until(window_id, done, timeout=30.0):
    """Closes like a user who clicks the close box again after a few seconds without
    effect; gives whether `done` came true."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        close_window(window_id)
        if wait_until(done, timeout=5.0):
            return True
    return False


def make_tone_file(path, frequency, seconds):
    """A stereo 44.1 kHz WAV of a sine, made by ffmpeg."""
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                    "sine=frequency=%d:duration=%g" % (frequency, seconds), "-ac", "2", "-ar", "44100",
                    path], check=True)
