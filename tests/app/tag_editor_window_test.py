#!/usr/bin/python3
"""The tag editor as a user meets it in the real player: opened from the song menu of the
playlist, typed into with the keyboard, saved, closed; the playlist then shows the new
tags, and what was saved reads back the same through the companion and mutagen.

    tag_editor_window_test.py BUILD_DIR [unittest arguments]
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

import mutagen.apev2  # noqa: E402
import pyatspi  # noqa: E402

BUILD = None
IN_USE = "此音樂正在播放中，若要儲存 ID3 標籤請先停止播放"


def setUpModule():
    if not os.environ.get("DISPLAY"):
        raise unittest.SkipTest("no X display")
    global _bus
    _bus = desktop.start_accessibility_bus()


def tearDownModule():
    _bus.terminate()


def ape_with_title(path):
    """The file's APE tag once it has a title; None while the save is still on its way
    (the file has no APE tag until then)."""
    try:
        ape = mutagen.apev2.APEv2(path)
    except mutagen.apev2.APENoHeaderError:
        return None
    return ape if ape.get("Title") is not None else None


class TagEditor(unittest.TestCase):
    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="sonelle-home-")
        os.makedirs(os.path.join(self.home, "Playlist"))
        os.makedirs(os.path.join(self.home, "Setting"))
        with open(os.path.join(self.home, "Setting", "Setting.ini"), "w", encoding="utf-16", newline="\r\n") as f:
            f.write("[Setting]\nPlayListCount=1\nPlatListItem=0\nSavedVolume=15\nTagWriteType=2\n")
        self.files = []
        for name in ("a", "b"):
            path = os.path.join(self.home, name + ".mp3")
            subprocess.run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=30",
                            "-ac", "2", "-metadata", "title=Old " + name.upper(), "-c:a", "libmp3lame", path],
                           check=True)
            self.files.append(path)
        # Rows whose tags were read already (Tag 1).
        doc = {"Title": "測試", "Marked": 0,
               "Songs": [{"File": f, "Title": "Old " + n, "Time": 30, "Tag": 1} for f, n in zip(self.files, "AB")]}
        subprocess.run([os.path.join(BUILD, "sonelle-tool"), "store", "write",
                        os.path.join(self.home, "Playlist", "PlayList0.snl")], input=json.dumps(doc).encode(),
                       check=True)
        self.w = None

    def tearDown(self):
        if self.w:
            self.w.close()
        subprocess.run(["rm", "-rf", self.home])

    def find_anywhere(self, predicate):
        return PlayerWindow._find(self.w.app, predicate)

    def dialog(self, name):
        return wait_until(lambda: self.find_anywhere(
            lambda a: a.getRoleName() == "dialog" and a.name == name
            and a.getState().contains(pyatspi.STATE_SHOWING)), 15)

    @staticmethod
    def part(root, role, name):
        return wait_until(lambda: PlayerWindow._find(root, lambda a: a.getRoleName() == role and a.name == name), 10)

    @staticmethod
    def click(accessible, button=1):
        box = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        subprocess.run(["xdotool", "mousemove", "--sync", str(box.x + box.width // 2),
                        str(box.y + box.height // 2), "click", str(button)], check=True)

    def type_into(self, box, text):
        self.click(box)
        subprocess.run(["xdotool", "key", "ctrl+a", "BackSpace"], check=True)
        subprocess.run(["xdotool", "type", "--delay", "20", text], check=True)

    def text_of(self, box):
        t = box.queryText()
        return t.getText(0, t.characterCount)

    def test_song_menu_editor_saves_refuses_the_playing_file_and_the_list_follows(self):
        self.w = w = self.start()
        w.click("push button", "播放")
        self.assertTrue(wait_until(lambda: w.caption() == "Old A"), w.caption())
        before_a = open(self.files[0], "rb").read()

        # Both rows selected, then the song menu's first item.
        cell = self.part(w.frame, "table cell", "Old A")
        self.click(cell)
        subprocess.run(["xdotool", "key", "ctrl+a"], check=True)
        self.click(cell, 3)
        time.sleep(0.8)
        subprocess.run(["xdotool", "key", "Down", "Return"], check=True)
        editor = self.dialog("多媒體音樂資訊")
        self.assertIsNotNone(editor, "the tag editor never showed")
        title = self.part(editor, "text", "標題")
        self.assertTrue(wait_until(lambda: self.text_of(title) == "Old A"))
        self.assertFalse(self.part(editor, "push button", "上一首").getState().contains(pyatspi.STATE_ENABLED))
        self.assertTrue(self.part(editor, "push button", "下一首").getState().contains(pyatspi.STATE_ENABLED))

        # The file that plays cannot be saved: the message, and the box keeps its text.
        self.type_into(title, "New A")
        self.click(self.part(editor, "push button", "儲 存"))
        message = wait_until(lambda: self.find_anywhere(
            lambda a: a.getRoleName() == "label" and a.name == IN_USE
            and a.getState().contains(pyatspi.STATE_SHOWING)), 15)
        self.assertIsNotNone(message, "no message for the playing file")
        subprocess.run(["xdotool", "key", "Return"], check=True)
        self.assertTrue(wait_until(lambda: not message.getState().contains(pyatspi.STATE_SHOWING)))
        self.assertEqual(self.text_of(title), "New A")
        self.assertEqual(open(self.files[0], "rb").read(), before_a)

        # The next file saves.
        self.click(self.part(editor, "push button", "下一首"))
        self.assertTrue(wait_until(lambda: self.text_of(title) == "Old B"))
        self.type_into(title, "New B")
        self.type_into(self.part(editor, "text", "年份"), "2024")
        self.click(self.part(editor, "push button", "儲 存"))
        ape = wait_until(lambda: ape_with_title(self.files[1]))
        self.assertIsNotNone(ape, "the save never wrote an APE tag with a title")
        self.assertEqual(str(ape["Title"]), "New B")
        self.assertEqual(str(ape["Year"]), "2024")
        read = json.loads(subprocess.run([os.path.join(BUILD, "sonelle-tool"), "tags", "read", self.files[1],
                                          "--json"], capture_output=True, text=True, check=True).stdout)
        self.assertEqual(read["Title"], "New B")
        self.assertEqual(read["Year"], "2024")

        # Closed in playlist mode: the selected rows are to read their tags again, as the
        # playlist stored at exit shows (still waiting, or read anew once drawn).
        self.click(self.part(editor, "push button", "關 閉"))
        self.assertTrue(wait_until(lambda: not editor.getState().contains(pyatspi.STATE_SHOWING)))
        self.assertEqual(w.terminate(), 0)
        store = os.path.join(self.home, "Playlist", "PlayList0.snl")
        songs = json.loads(subprocess.run([os.path.join(BUILD, "sonelle-tool"), "store", "dump", store],
                                          capture_output=True, text=True, check=True).stdout)["Songs"]
        self.assertEqual(len(songs), 2)
        self.assertTrue(songs[1]["Tag"] == 0 or songs[1]["Title"] == "New B", songs[1])
        self.assertTrue(songs[0]["Tag"] == 0 or songs[0]["Title"] == "Old A", songs[0])

    def start(self):
        return PlayerWindow(BUILD, self.home)


if __name__ == "__main__":
    BUILD = desktop.BUILD = sys.argv.pop(1)
    unittest.main(verbosity=2)
