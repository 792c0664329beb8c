#!/usr/bin/python3
"""Folder mode as a user meets it: the real player under the test's X server, its folder
list read through the accessibility bus and played with real X double clicks, and the
chosen folder, the mode and the last row coming back after a restart.

    folder_mode_test.py BUILD_DIR [unittest arguments]
"""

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


def setUpModule():
    if not os.environ.get("DISPLAY"):
        raise unittest.SkipTest("no X display")
    global _bus
    _bus = desktop.start_accessibility_bus()


def tearDownModule():
    _bus.terminate()


class FolderMode(unittest.TestCase):
    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="sonelle-home-")
        self.music = os.path.join(self.home, "music")
        os.makedirs(self.music)
        os.makedirs(os.path.join(self.home, "Setting"))
        self.windows = []

    def tearDown(self):
        for w in self.windows:
            w.close()
        subprocess.run(["rm", "-rf", self.home])

    def start(self):
        w = PlayerWindow(BUILD, self.home)
        self.windows.append(w)
        return w

    def ini(self):
        return os.path.join(self.home, "Setting", "Setting.ini")

    def setting(self, key):
        with open(self.ini(), encoding="utf-16") as f:
            for line in f:
                k, _, v = line.strip().partition("=")
                if k.lower() == key.lower():
                    return v
        return None

    def rows(self, w):
        """The titles of the folder list, top to bottom, and the table itself."""
        table = w.find("table", "檔案")
        if table is None:
            return [], None
        cells = []
        for i in range(table.childCount):
            cell = table.getChildAtIndex(i)
            if cell is not None and cell.getRoleName() == "table cell" and cell.name:
                cells.append(cell)
        return cells, table

    def titles(self, w):
        return [c.name for c in self.rows(w)[0]]

    def test_the_folder_the_mode_and_the_last_row_come_back(self):
        tone = os.path.join(self.home, "tone.wav")
        desktop.make_tone_file(tone, 440, 20)
        for i in range(7):
            os.link(tone, os.path.join(self.music, "song%d.wav" % i))
        with open(os.path.join(self.music, "notes.txt"), "w") as f:
            f.write("not a song")
        with open(self.ini(), "w", encoding="utf-16") as f:
            f.write("[Setting]\nSavedVolume=15\nLoopIndex=1\nFolderMode=2\nLastSong=5\nPIDL=%s\n"
                    "LeftFolderBar=200\n" % self.music)

        w = self.start()
        expected = ["song%d" % i for i in range(7)]
        self.assertTrue(wait_until(lambda: self.titles(w) == expected), self.titles(w))
        # Folder mode shows: the file list is on screen (rows above), the playlist is not.
        self.assertIsNone(w.find("table", "播放清單"))
        tree = w.find("tree", "資料夾")
        self.assertIsNotNone(tree)
        # Row 5 played last: it comes back selected.
        cells, _ = self.rows(w)
        self.assertTrue(cells[5].getState().contains(desktop.pyatspi.STATE_SELECTED))
        self.assertEqual(w.status(), "已停止 ...")
        w.screenshot(os.path.join(self.home, "folder-mode.png"))
        if os.environ.get("SONELLE_KEEP_SHOTS"):
            subprocess.run(["cp", os.path.join(self.home, "folder-mode.png"), os.environ["SONELLE_KEEP_SHOTS"]])

        # A double click on row 2 plays it and keeps it as the last row at once.
        box = cells[2].queryComponent().getExtents(desktop.pyatspi.DESKTOP_COORDS)
        x, y = box.x + box.width // 2, box.y + box.height // 2
        subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y), "click", "--repeat", "2",
                        "--delay", "80", "1"], check=True)
        self.assertTrue(wait_until(lambda: w.caption() == "song2"), w.caption())
        self.assertTrue(wait_until(lambda: self.setting("LastSong") == "2"), self.setting("LastSong"))
        self.assertEqual(w.terminate(), 0)
        self.assertEqual(self.setting("PIDL"), self.music + "/")
        self.assertEqual(self.setting("FolderMode"), "2")

        w = self.start()
        self.assertTrue(wait_until(lambda: self.titles(w) == expected), self.titles(w))
        self.assertIsNone(w.find("table", "播放清單"))
        self.assertTrue(wait_until(lambda: self.rows(w)[0][2].getState().contains(desktop.pyatspi.STATE_SELECTED)))
        self.assertEqual(w.terminate(), 0)


if __name__ == "__main__":
    BUILD = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2)
