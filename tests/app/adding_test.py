#!/usr/bin/python3
"""Adding songs as a user does it in the real player: the open menu's folder chooser
answered with real keys, the songs appearing in the playlist with the first one marked,
and the chosen folder kept as FolderPath across a restart.

    adding_test.py BUILD_DIR [unittest arguments]
"""

import os
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402
from desktop import PlayerWindow, setUpModule, tearDownModule, wait_until  # noqa: E402,F401

BUILD = None


def visible_windows(pid):
    return subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                          capture_output=True, text=True).stdout.split()


class AddFolder(unittest.TestCase):
    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="sonelle-home-")
        self.windows = []

    def tearDown(self):
        for w in self.windows:
            w.close()
        subprocess.run(["rm", "-rf", self.home])

    def setting(self, key):
        return desktop.read_setting(self.home, key)

    def rows(self, w):
        table = w.find("table", "播放清單")
        if table is None:
            return None
        t = table.queryTable()
        return [[t.getAccessibleAt(r, c).name for c in range(1, t.nColumns)] for r in range(t.nRows)]

    def test_the_folder_chooser_adds_the_folder_in_order_and_keeps_it(self):
        music = os.path.join(self.home, "Music")
        os.makedirs(os.path.join(music, "Sub"))
        # The chooser starts in FolderPath, where the user types the name of the folder.
        os.makedirs(os.path.join(self.home, "Setting"))
        with open(os.path.join(self.home, "Setting", "Setting.ini"), "w", encoding="utf-16", newline="\r\n") as f:
            f.write("[Setting]\nFolderPath=%s/\n" % self.home.rstrip("/"))
        for name in ("b.mp3", "A.mp3", "Sub/c.ogg", "cover.jpg"):
            with open(os.path.join(music, name), "wb") as f:
                f.write(b"x")
        w = PlayerWindow(BUILD, self.home)
        self.windows.append(w)
        before = set(visible_windows(w.proc.pid))

        w.click("push button", "開啟")
        time.sleep(0.5)
        subprocess.run(["xdotool", "key", "Down", "Down", "Return"], check=True)  # 加入資料夾
        chooser = wait_until(lambda: set(visible_windows(w.proc.pid)) - before, 10)
        self.assertTrue(chooser, "no folder chooser came up")
        # Typed once the chooser has the keyboard (its name field takes the focus when it
        # is shown; without a window manager, once it is mapped).
        subprocess.run(["xdotool", "windowfocus", "--sync", sorted(chooser)[0]], check=False)
        time.sleep(0.5)
        subprocess.run(["xdotool", "type", "--delay", "50", "Music"], check=True)
        subprocess.run(["xdotool", "key", "Return"], check=True)

        expected = [["A", "", "", "0:00"], ["b", "", "", "0:00"], ["c", "", "", "0:00"]]
        self.assertTrue(wait_until(lambda: self.rows(w) == expected, 20), self.rows(w))
        self.assertFalse(set(visible_windows(w.proc.pid)) - before - {w.window_id}, "the chooser stayed open")
        self.assertEqual(w.terminate(), 0)
        self.assertEqual(self.setting("FolderPath"), music + "/")
        # The marked first row and the songs come back with the store file.
        w2 = PlayerWindow(BUILD, self.home)
        self.windows.append(w2)
        self.assertTrue(wait_until(lambda: self.rows(w2) == expected, 20), self.rows(w2))
        self.assertEqual(w2.terminate(), 0)


if __name__ == "__main__":
    BUILD = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2)
