#!/usr/bin/python3
"""The user's playlists through what happens to a running player: a settings file reset or
emptied, a damaged store file, kill -9, quit signals, the display or the session bus going
away. The real player under the test's X server and a private session bus; songs are added
through MPRIS OpenUri and the store files read back with `sonelle-tool store dump`.

    dbus-run-session -- user_data_test.py BUILD_DIR [unittest arguments]
"""

import glob
import json
import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402
from desktop import PlayerWindow, wait_until  # noqa: E402

BUILD = None
NAME = "org.mpris.MediaPlayer2.sonelle"
PATH = "/org/mpris/MediaPlayer2"
PLAYER = "org.mpris.MediaPlayer2.Player"


def setUpModule():
    if not os.environ.get("DISPLAY"):
        raise unittest.SkipTest("no X display")
    if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        raise unittest.SkipTest("no session bus (run under dbus-run-session)")
    global _music
    _music = tempfile.mkdtemp(prefix="sonelle-data-music-")
    for i in range(1, 4):
        desktop.make_tone_file(os.path.join(_music, "new%d.wav" % i), 440 * i, 2)


def tearDownModule():
    subprocess.run(["rm", "-rf", _music])


def open_uri(path, env=None):
    """OpenUri of a local file through the bus; true when the player took it."""
    r = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=" + NAME, PATH, PLAYER + ".OpenUri",
                        "string:file://" + path], capture_output=True, text=True, timeout=20, env=env)
    return r.returncode == 0


def on_bus(env=None):
    r = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=" + NAME, PATH,
                        "org.freedesktop.DBus.Peer.Ping"], capture_output=True, timeout=20, env=env)
    return r.returncode == 0


class UserDataCase(unittest.TestCase):
    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="sonelle-home-")
        self.folder = os.path.join(self.home, "Playlist")
        os.makedirs(self.folder)
        self.windows = []
        self.helpers = []

    def tearDown(self):
        for w in self.windows:
            w.close()
        for p in self.helpers:
            if p.poll() is None:
                p.kill()
                p.wait()
        subprocess.run(["rm", "-rf", self.home])

    def store(self, n):
        return os.path.join(self.folder, "PlayList%d.snl" % n)

    def write_playlists(self, count):
        """`count` store files: playlist n is named "清單n" and holds n + 1 songs."""
        for n in range(count):
            desktop.write_store(BUILD, self.store(n), "清單%d" % n,
                                [("/music/%d-%d.mp3" % (n, i), "歌 %d-%d" % (n, i), 60) for i in range(n + 1)])

    def dump(self, n):
        """The playlist in store file n as {"Title", "Marked", "Songs"}; None when it does not read."""
        r = subprocess.run([os.path.join(BUILD, "sonelle-tool"), "store", "dump", self.store(n)],
                           capture_output=True)
        return json.loads(r.stdout) if r.returncode == 0 else None

    def files_of(self, n):
        doc = self.dump(n)
        return [s["File"] for s in doc["Songs"]] if doc else None

    def start(self, env=None, wait_for_bus=True):
        w = PlayerWindow(BUILD, self.home, None, env, accessible=False)
        self.windows.append(w)
        bus_env = dict(os.environ, **env) if env else None
        if wait_for_bus:
            self.assertTrue(wait_until(lambda: on_bus(bus_env), 30), "the player never showed on the bus: " + w.stderr())
        return w

    def add_song(self, w, name, env=None):
        song = os.path.join(_music, name)
        self.assertTrue(open_uri(song, env), w.stderr())
        return song

    def assertKeptFourPlaylists(self, added):
        self.assertEqual(desktop.read_setting(self.home, "PlayListCount"), "4")
        for n in range(4):
            doc = self.dump(n)
            self.assertIsNotNone(doc, "PlayList%d.snl" % n)
            self.assertEqual(doc["Title"], "清單%d" % n)
            expected = ["/music/%d-%d.mp3" % (n, i) for i in range(n + 1)] + (added if n == 0 else [])
            self.assertEqual([s["File"] for s in doc["Songs"]], expected)


class SettingsReset(UserDataCase):
    def test_a_settings_file_deleted_or_emptied_loses_no_playlist(self):
        for how in ("deleted", "emptied"):
            with self.subTest(how=how):
                self.write_playlists(4)
                settings = os.path.join(self.home, "Setting", "Setting.ini")
                os.makedirs(os.path.dirname(settings), exist_ok=True)
                if how == "emptied":
                    open(settings, "wb").close()
                elif os.path.exists(settings):
                    os.remove(settings)
                w = self.start()
                song = self.add_song(w, "new1.wav")
                self.assertEqual(w.terminate(), 0, w.stderr())
                self.assertKeptFourPlaylists([song])
                # And once more, now with the settings the player wrote.
                w = self.start()
                self.assertEqual(w.terminate(), 0, w.stderr())
                self.assertKeptFourPlaylists([song])


class DamagedStoreFile(UserDataCase):
    def test_a_damaged_store_file_keeps_its_bytes_and_is_reported_once(self):
        self.write_playlists(3)
        with open(self.store(1), "rb") as f:
            damaged = b"\xff\xff" + f.read()[2:]
        with open(self.store(1), "wb") as f:
            f.write(damaged)
        w = self.start()
        self.add_song(w, "new1.wav")
        self.assertEqual(w.terminate(), 0, w.stderr())
        reports = [line for line in w.stderr().splitlines() if "PlayList1.snl" in line]
        self.assertEqual(len(reports), 1, w.stderr())
        aside = glob.glob(self.store(1) + ".unreadable-*")
        self.assertEqual(len(aside), 1, os.listdir(self.folder))
        self.assertIn(os.path.basename(aside[0]), reports[0])
        with open(aside[0], "rb") as f:
            self.assertEqual(f.read(), damaged)
        # The other playlists kept their places and songs.
        self.assertEqual(self.files_of(2), ["/music/2-%d.mp3" % i for i in range(3)])
        self.assertEqual(self.files_of(0)[:1], ["/music/0-0.mp3"])

        # The next start finds nothing to report, and the copy set aside stays.
        w = self.start()
        self.assertEqual(w.terminate(), 0, w.stderr())
        self.assertNotIn("PlayList1.snl", w.stderr())
        self.assertEqual(glob.glob(self.store(1) + ".unreadable-*"), aside)


class Exits(UserDataCase):
    def test_kill_9_three_seconds_after_a_change_keeps_it(self):
        self.write_playlists(2)
        w = self.start()
        song = self.add_song(w, "new1.wav")
        time.sleep(3)
        w.proc.kill()
        w.proc.wait()
        self.assertEqual(self.files_of(0), ["/music/0-0.mp3", song])
        self.assertEqual(self.files_of(1), ["/music/1-0.mp3", "/music/1-1.mp3"])
        # The settings follow as soon: there was no settings file.
        self.assertEqual(desktop.read_setting(self.home, "PlayListCount"), "2")

    def test_quit_signals_save_what_changed_just_before(self):
        for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
            with self.subTest(signal=sig.name):
                self.write_playlists(1)
                w = self.start()
                song = self.add_song(w, "new2.wav")
                w.proc.send_signal(sig)  # well within the save delay
                started = time.monotonic()
                self.assertEqual(w.proc.wait(30), 0, w.stderr())
                self.assertLess(time.monotonic() - started, 10)
                self.assertEqual(self.files_of(0), ["/music/0-0.mp3", song])

    def test_losing_the_display_saves_what_changed_just_before(self):
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.helpers.append(xvfb)
        display = xvfb.stdout.readline().decode().strip()
        self.assertTrue(display, "Xvfb gave no display")
        self.write_playlists(1)
        # The window is looked for on that display too.
        shared_display = os.environ["DISPLAY"]
        os.environ["DISPLAY"] = ":" + display
        try:
            w = self.start()
        finally:
            os.environ["DISPLAY"] = shared_display
        song = self.add_song(w, "new3.wav")
        xvfb.kill()
        xvfb.wait()
        # Ended by the lost display with status 1, never by a crash on the way out.
        self.assertEqual(w.proc.wait(30), 1, w.stderr())
        self.assertEqual(self.files_of(0), ["/music/0-0.mp3", song], w.stderr())

    def test_losing_the_session_bus_loses_no_change(self):
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.helpers.append(bus)
        address = bus.stdout.readline().decode().strip()
        self.assertTrue(address, "dbus-daemon gave no address")
        env = {"DBUS_SESSION_BUS_ADDRESS": address}
        self.write_playlists(1)
        w = self.start(env=env)
        song = self.add_song(w, "new1.wav", dict(os.environ, **env))
        bus.kill()
        bus.wait()
        # Running on without the bus, the change is written with the next save; ended by
        # it, on the way out.
        self.assertTrue(wait_until(lambda: self.files_of(0) == ["/music/0-0.mp3", song], 10),
                        "%s\n%s" % (self.files_of(0), w.stderr()))
        if w.proc.poll() is None:
            self.assertEqual(w.terminate(), 0, w.stderr())
        self.assertEqual(self.files_of(0), ["/music/0-0.mp3", song])


if __name__ == "__main__":
    BUILD = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2)
