#!/usr/bin/python3
"""Global hotkeys and the options window in the real player: key chords sent with xdotool
through the X server (the player grabs them on the root window), another X client holding a
chord first, the options window's close-box option, and a Wayland session without X.

    hotkeys_test.py BUILD_DIR [unittest arguments]
"""

import ctypes
import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402
import main_window_test  # noqa: E402
from desktop import Recording, wait_until  # noqa: E402
from main_window_test import WindowCase  # noqa: E402

BUILD = None


def setUpModule():
    main_window_test.setUpModule()


def tearDownModule():
    main_window_test.tearDownModule()


class OtherXClient:
    """Another program holding key chords: root-window grabs through libX11."""

    CTRL = 0x4
    ALT = 0x8
    LOCKS = (0, 0x2, 0x10, 0x12)
    BAD_ACCESS = 10

    class ErrorEvent(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("display", ctypes.c_void_p), ("resourceid", ctypes.c_ulong),
                    ("serial", ctypes.c_ulong), ("error_code", ctypes.c_ubyte),
                    ("request_code", ctypes.c_ubyte), ("minor_code", ctypes.c_ubyte)]

    def __init__(self):
        self.x = ctypes.CDLL("libX11.so.6")
        # A refused grab is an X error; recorded rather than ending this process.
        self.errors = []
        handler_type = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.POINTER(self.ErrorEvent))
        self.handler = handler_type(lambda _display, event: self.errors.append(event.contents.error_code) or 0)
        self.x.XSetErrorHandler.argtypes = [handler_type]
        self.x.XSetErrorHandler.restype = ctypes.c_void_p
        self.x.XSetErrorHandler(self.handler)
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XStringToKeysym.restype = ctypes.c_ulong
        self.x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x.XGrabKey.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_uint, ctypes.c_ulong,
                                    ctypes.c_int, ctypes.c_int, ctypes.c_int]
        self.x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        # Xvfb refuses connections while it resets after its last client left.
        self.display = wait_until(lambda: self.x.XOpenDisplay(None), timeout=10)
        if not self.display:
            raise AssertionError("cannot open the X display")
        self.root = self.x.XDefaultRootWindow(self.display)

    def grab(self, keysym_name, modifiers):
        """True when every lock variant of the chord was granted (none held by another client)."""
        code = self.x.XKeysymToKeycode(self.display, self.x.XStringToKeysym(keysym_name.encode()))
        del self.errors[:]
        for lock in self.LOCKS:
            self.x.XGrabKey(self.display, code, modifiers | lock, self.root, 0, 1, 1)
        self.x.XSync(self.display, 0)
        return self.BAD_ACCESS not in self.errors

    def close(self):
        self.x.XCloseDisplay(self.display)


def key(*chords):
    for chord in chords:
        subprocess.run(["xdotool", "key", chord], check=True)


class HotKeyCase(WindowCase):
    def setUp(self):
        super().setUp()
        main_window_test.BUILD = BUILD

    def settings_with(self, **keys):
        """The default settings file (written by a first run), with some keys changed."""
        w = self.start(accessible=False)
        self.assertEqual(w.terminate(), 0)
        self.windows.remove(w)
        w.close()
        path = os.path.join(self.home, "Setting", "Setting.ini")
        with open(path, encoding="utf-16") as f:
            lines = f.read().splitlines()
        for i, line in enumerate(lines):
            name = line.partition("=")[0]
            if name in keys:
                lines[i] = "%s=%s" % (name, keys.pop(name))
        self.assertEqual(keys, {}, "keys not in the default file")
        with open(path, "w", encoding="utf-16") as f:
            f.write("\r\n".join(lines) + "\r\n")

    def focus(self, w):
        """The player's window takes the keyboard, as a click on it would (no window
        manager here to activate it)."""
        subprocess.run(["xdotool", "windowfocus", "--sync", w.window_id], check=True)
        time.sleep(0.5)

    def volume(self, w):
        return w.find("slider", "音量").queryValue().currentValue

    def selected_rows(self, w):
        table = w.find("table", "播放清單", showing=False)
        return table.queryTable().nSelectedRows if table else None


class GlobalKeys(HotKeyCase):
    def test_default_chords_run_their_commands_in_the_running_player(self):
        self.playlist(self.songs([440, 1000, 1500], 30))
        self.settings_with(HotKey=1, SavedVolume=88)
        out = os.path.join(self.home, "out.wav")
        w = self.start(out)

        key("alt+F1")  # play
        self.assertTrue(wait_until(lambda: w.caption() == "Song 1"), w.caption())
        time.sleep(1.0)
        key("alt+F5")  # next
        self.assertTrue(wait_until(lambda: w.caption() == "Song 2"), w.caption())
        key("F6")  # volume up
        self.assertTrue(wait_until(lambda: self.volume(w) == 93), self.volume(w))
        key("F6", "F6")  # 98, then 100 rather than 103
        self.assertTrue(wait_until(lambda: self.volume(w) == 100), self.volume(w))
        key("F7")
        self.assertTrue(wait_until(lambda: self.volume(w) == 95), self.volume(w))
        self.assertTrue(wait_until(lambda: self.setting("SavedVolume") == "95"))
        time.sleep(1.5)
        key("F10")  # mute
        self.assertTrue(wait_until(lambda: w.find("push button", "解除靜音")))
        time.sleep(2.0)
        key("F10")  # and back
        self.assertTrue(wait_until(lambda: w.find("push button", "靜音")))
        time.sleep(1.5)
        key("alt+F3")  # stop
        self.assertTrue(wait_until(lambda: w.status() == "已停止 ..."), w.status())

        # In the window, Ctrl+A selects every row, Ctrl+N none, whatever was selected
        # before.
        self.focus(w)
        key("ctrl+a")
        self.assertTrue(wait_until(lambda: self.selected_rows(w) == 3), self.selected_rows(w))
        key("ctrl+n")
        self.assertTrue(wait_until(lambda: self.selected_rows(w) == 0), self.selected_rows(w))
        # Folder mode: the playlist commands do nothing there.
        key("ctrl+F1")
        self.assertTrue(wait_until(lambda: w.find("table", "播放清單") is None), "the playlist still shows")
        windows_before = self.player_windows(w)
        key("ctrl+a", "ctrl+F3", "F3")
        time.sleep(1.0)
        self.assertEqual(self.player_windows(w), windows_before)
        self.assertEqual(self.selected_rows(w), 0)
        # The play-mode chords change the mode in memory only.
        key("ctrl+F8")
        time.sleep(1.5)
        self.assertEqual(self.setting("LoopIndex"), "1")

        key("F11")  # exit
        self.assertEqual(w.proc.wait(30), 0)

        rec = Recording(out)
        full = 0.125 * 0.88
        first = rec.first_time(lambda t: rec.level(440, t) > full / 3)
        self.assertIsNotNone(first, "play was never heard")
        second = rec.first_time(lambda t: rec.level(1000, t) > full / 3, first)
        self.assertIsNotNone(second, "next was never heard")
        # Muted: silence for a while after the ramp, then the tone again.
        silent = rec.first_time(lambda t: rec.rms(t) < full / 200, second + 1.0)
        self.assertIsNotNone(silent, "mute was never silent")
        back = rec.first_time(lambda t: rec.level(1000, t) > full / 3, silent)
        self.assertIsNotNone(back, "unmute was never heard")
        self.assertGreater(back - silent, 1.0)

    def test_a_chord_another_client_holds_is_refused_and_the_others_work(self):
        self.playlist(self.songs([440, 1000, 1500], 30))
        self.settings_with(HotKey=1)
        other = OtherXClient()
        try:
            other.grab("F4", OtherXClient.ALT)  # the default play-previous chord
            w = self.start()
            key("alt+F1")
            self.assertTrue(wait_until(lambda: w.caption() == "Song 1"), w.caption())
            key("alt+F5")
            self.assertTrue(wait_until(lambda: w.caption() == "Song 2"), w.caption())
            key("alt+F4")  # goes to the other client
            time.sleep(1.5)
            self.assertEqual(w.caption(), "Song 2")
            key("alt+F5")
            self.assertTrue(wait_until(lambda: w.caption() == "Song 3"), w.caption())
            self.assertNotIn("global hotkeys", w.stderr())
            self.assertEqual(w.terminate(), 0)
        finally:
            other.close()

    def test_the_list_chords_are_window_keys_other_programs_can_grab(self):
        self.playlist(self.songs([440, 1000, 1500], 30))
        self.settings_with(HotKey=1)
        w = self.start()
        before = self.selected_rows(w)
        self.assertNotEqual(before, 3)
        other = OtherXClient()
        try:
            # Clear, search, search next, select all, select none, and Ctrl+F (add files):
            # editing keys of every program, never taken from the desktop.
            for name, modifiers in (("a", other.CTRL), ("x", other.CTRL), ("n", other.CTRL),
                                    ("f", other.CTRL), ("F3", 0), ("F3", other.CTRL),
                                    ("o", other.CTRL), ("h", other.CTRL)):
                self.assertTrue(other.grab(name, modifiers), "held by the player: %s %d" % (name, modifiers))
            # The transport chords stay the player's.
            self.assertFalse(other.grab("F1", other.ALT))
            key("alt+F1")
            self.assertTrue(wait_until(lambda: w.caption() == "Song 1"), w.caption())
            key("ctrl+a")  # the other client's now
            time.sleep(1.0)
            self.assertEqual(self.selected_rows(w), before)
        finally:
            other.close()
        # Released there, the chords act in the player's active window again.
        self.focus(w)
        key("ctrl+a")
        self.assertTrue(wait_until(lambda: self.selected_rows(w) == 3), self.selected_rows(w))
        key("ctrl+n")
        self.assertTrue(wait_until(lambda: self.selected_rows(w) == 0), self.selected_rows(w))
        self.assertEqual(w.terminate(), 0)

    def player_windows(self, w):
        return subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(w.proc.pid)],
                              capture_output=True, text=True).stdout.split()


class OptionsWindow(HotKeyCase):
    def test_the_close_box_option_writes_at_once_and_quits_on_the_next_close(self):
        w = self.start()
        w.click("push button", "選項")
        dialog = wait_until(lambda: self.options_window(w))
        self.assertTrue(dialog, "the options window never showed")
        shot = os.path.join(self.home, "options.png")
        subprocess.run(["import", "-window", "root", shot], check=True)
        if os.environ.get("SONELLE_KEEP_SCREENSHOTS"):
            subprocess.run(["cp", shot, os.environ["SONELLE_KEEP_SCREENSHOTS"]])

        self.assertEqual(self.setting("XCancel"), "0")
        self.click_in(dialog, "check box", "按右上角 X 直接關閉程式")
        self.assertTrue(wait_until(lambda: self.setting("XCancel") == "1"))
        self.click_in(dialog, "push button", "關 閉")
        self.assertTrue(wait_until(lambda: not self.options_window(w)))
        # The close box now ends the player, saving as it goes.
        self.assertTrue(desktop.close_until(w.window_id, lambda: w.proc.poll() is not None),
                        "still running: " + w.stderr())
        self.assertEqual(w.proc.returncode, 0)
        self.assertEqual(self.setting("XCancel"), "1")

    def options_window(self, w):
        for i in range(w.app.childCount):
            child = w.app.getChildAtIndex(i)
            if child is not None and child.name == "選項" and child.getState().contains(
                    desktop.pyatspi.STATE_SHOWING):
                return child
        return None

    def click_in(self, root, role, name):
        target = desktop.PlayerWindow._find(root, lambda a: a.getRoleName() == role and a.name == name)
        self.assertIsNotNone(target, "no %s %r" % (role, name))
        box = target.queryComponent().getExtents(desktop.pyatspi.DESKTOP_COORDS)
        subprocess.run(["xdotool", "mousemove", "--sync", str(box.x + box.width // 2),
                        str(box.y + 8), "click", "1"], check=True)


class WithoutX(HotKeyCase):
    def test_a_wayland_session_starts_and_plays_with_hotkeys_refused(self):
        self.playlist(self.songs([440], 30), marked=0)
        self.settings_with(HotKey=1, AutoPlayer=1)
        out = os.path.join(self.home, "out.wav")
        runtime = tempfile.mkdtemp(prefix="sonelle-run-")
        env = dict(os.environ)
        env.pop("DISPLAY", None)
        env.update({"WAYLAND_DISPLAY": "wayland-sonelle-test", "XDG_SESSION_TYPE": "wayland",
                    "XDG_RUNTIME_DIR": runtime, "SONELLE_AUDIO_OUT": "wav:" + out,
                    # No Wayland platform plug-in on the test machine: Qt draws off screen,
                    # and there is no X connection either way.
                    "QT_QPA_PLATFORM": "offscreen"})
        proc = subprocess.Popen([os.path.join(BUILD, "sonelle"), "--home", self.home], env=env,
                                stderr=subprocess.PIPE)
        try:
            time.sleep(4.0)
            self.assertIsNone(proc.poll(), "the player ended")
            proc.send_signal(signal.SIGTERM)
            _, err = proc.communicate(timeout=30)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
            subprocess.run(["rm", "-rf", runtime])
        self.assertEqual(proc.returncode, 0)
        lines = [line for line in err.decode("utf-8", "replace").splitlines() if "global hotkeys" in line]
        self.assertEqual(len(lines), 1, err)
        rec = Recording(out)
        self.assertIsNotNone(rec.first_time(lambda t: rec.level(440, t) > 0.125 * 0.15 / 3),
                             "the song never played")
        self.assertEqual(self.setting("HotKey"), "1")


if __name__ == "__main__":
    BUILD = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2)
