#!/usr/bin/python3
"""What the player is handed from outside: files another program opens through MPRIS
OpenUri or names on the command line (only songs it can play and streams are taken), and
a CUE sheet whose audio file is a named pipe (refused at once, and quit never waits on
it). The real player under the test's X server and a private session bus.

    dbus-run-session -- foreign_files_test.py BUILD_DIR [unittest arguments]
"""

import json
import os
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
    if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        raise unittest.SkipTest("no session bus (run under dbus-run-session)")
    desktop.setUpModule()


def tearDownModule():
    desktop.tearDownModule()


def open_uri(uri):
    """MPRIS OpenUri through dbus-send; gives (exit status, stderr)."""
    r = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=" + NAME, PATH, PLAYER + ".OpenUri",
                        "string:" + uri], capture_output=True, text=True, timeout=20)
    return r.returncode, r.stderr


def on_bus():
    r = subprocess.run(["playerctl", "-p", "sonelle", "status"], capture_output=True, text=True, timeout=20)
    return r.returncode == 0


class Foreign(unittest.TestCase):
    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="sonelle-home-")
        self.files = tempfile.mkdtemp(prefix="sonelle-foreign-")
        self.windows = []

    def tearDown(self):
        for w in self.windows:
            w.close()
        subprocess.run(["rm", "-rf", self.home, self.files])

    def start(self, accessible=False, args=()):
        w = PlayerWindow(BUILD, self.home, accessible=accessible, args=args)
        self.windows.append(w)
        return w

    def stored(self):
        """(marked row, files) of the first playlist's store file."""
        dump = subprocess.run([os.path.join(BUILD, "sonelle-tool"), "store", "dump",
                               os.path.join(self.home, "Playlist", "PlayList0.snl")],
                              capture_output=True, text=True, check=True)
        doc = json.loads(dump.stdout)
        return doc["Marked"], [s["File"] for s in doc["Songs"]]

    def song_and_text(self):
        """A short song the player plays and a text file beside it."""
        song = os.path.join(self.files, "song.wav")
        desktop.make_tone_file(song, 440, 5)
        text = os.path.join(self.files, "notes.txt")
        with open(text, "w") as f:
            f.write("not a song\n")
        return song, text

    def test_open_uri_takes_songs_and_streams_and_refuses_everything_else(self):
        song, text = self.song_and_text()
        no_extension = os.path.join(self.files, "song")
        with open(song, "rb") as src, open(no_extension, "wb") as dst:
            dst.write(src.read())
        os.mkfifo(os.path.join(self.files, "pipe.mp3"))
        os.makedirs(os.path.join(self.files, "folder.mp3"))
        w = self.start()
        self.assertTrue(wait_until(on_bus, 30), w.stderr())

        refused = ["file:///etc/passwd", "file://" + text, "file://" + no_extension,
                   "file://" + os.path.join(self.files, "pipe.mp3"), "file://" + os.path.join(self.files, "folder.mp3"),
                   "file:///dev/zero", "ftp://127.0.0.1/x.mp3", "smb://127.0.0.1/x.mp3"]
        for uri in refused:
            status, err = open_uri(uri)
            self.assertNotEqual(status, 0, uri)
            self.assertIn("org.freedesktop.DBus.Error.NotSupported", err, uri)
        # A song is taken, marked and plays; a stream address is taken too (it answers
        # nothing here, and is left to fail to connect).
        self.assertEqual(open_uri("file://" + song)[0], 0)
        self.assertTrue(wait_until(lambda: subprocess.run(
            ["playerctl", "-p", "sonelle", "status"], capture_output=True, text=True,
            timeout=20).stdout.strip() == "Playing", 30), w.stderr())
        self.assertEqual(open_uri("http://127.0.0.1:9/live")[0], 0)
        self.assertIsNone(w.proc.poll())
        self.assertEqual(w.terminate(), 0)
        self.assertEqual(self.stored()[1], [song, "http://127.0.0.1:9/live"])

    def test_files_on_the_command_line_that_cannot_play_are_refused(self):
        song, text = self.song_and_text()
        w = self.start(args=[text, song, "/etc/passwd"])
        self.assertTrue(wait_until(lambda: "cannot open file://" + text in w.stderr(), 30), w.stderr())
        self.assertTrue(wait_until(lambda: "cannot open file:///etc/passwd" in w.stderr(), 30), w.stderr())
        self.assertEqual(w.terminate(), 0)
        self.assertEqual(self.stored()[1], [song])

    def add_playlist_file(self, w, path):
        """開啟 > 加入播放清單, then the file's name typed into the chooser."""
        def windows():
            return set(subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(w.proc.pid)],
                                      capture_output=True, text=True).stdout.split())
        before = windows()
        w.click("push button", "開啟")
        time.sleep(0.5)
        subprocess.run(["xdotool", "key", "Down", "Down", "Down", "Down", "Return"], check=True)
        opened = wait_until(lambda: windows() - before, 10)
        self.assertTrue(opened, "no file chooser came up")
        subprocess.run(["xdotool", "windowfocus", "--sync", sorted(opened)[0]], check=False)
        time.sleep(0.5)
        subprocess.run(["xdotool", "type", "--delay", "30", path], check=True)
        subprocess.run(["xdotool", "key", "Return"], check=True)
        self.assertTrue(wait_until(lambda: not (windows() - before), 10), "the chooser stayed open")

    def rows(self, w):
        table = w.find("table", "播放清單")
        return table.queryTable().nRows if table is not None else None

    def test_a_sheet_naming_a_pipe_adds_nothing_and_quit_is_prompt(self):
        song = os.path.join(self.files, "disc.wav")
        desktop.make_tone_file(song, 440, 5)
        os.mkfifo(os.path.join(self.files, "pipe.wav"))
        for name, target in (("good.cue", "disc.wav"), ("pipe.cue", "pipe.wav")):
            with open(os.path.join(self.files, name), "w") as f:
                f.write('FILE "%s" WAVE\r\nTRACK 01 AUDIO\r\nINDEX 01 00:00:00\r\n' % target)
        w = self.start(accessible=True)
        # The way in works: a sheet naming a real file adds its track.
        self.add_playlist_file(w, os.path.join(self.files, "good.cue"))
        self.assertTrue(wait_until(lambda: self.rows(w) == 1, 20), self.rows(w))
        # The sheet naming a pipe adds nothing and holds nothing up.
        self.add_playlist_file(w, os.path.join(self.files, "pipe.cue"))
        time.sleep(1.0)  # the add runs on its worker
        self.assertEqual(self.rows(w), 1)
        self.assertIsNone(w.proc.poll())
        started = time.monotonic()
        self.assertEqual(w.terminate(), 0)
        took = time.monotonic() - started
        # Quit waits on no worker for more than a second; the rest of the bound is the
        # process's own teardown on a loaded machine.
        self.assertLess(took, 3.0)
        self.assertEqual(self.stored()[1], [song])

if __name__ == "__main__":
    BUILD = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2)
