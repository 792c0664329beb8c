#!/usr/bin/python3
"""The info panel and the song popup as a user meets them: the real player under the
test's X server plays a song with Chinese lyrics and a cover, read through the
accessibility bus and looked at in a screenshot.

    info_panel_test.py BUILD_DIR [unittest arguments]

With SONELLE_SHOT_DIR set, the screenshot is also kept there as info_panel.png.
"""

import os
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402
import main_window_test as base  # noqa: E402
from desktop import wait_until  # noqa: E402
from main_window_test import setUpModule, tearDownModule  # noqa: E402,F401  (the accessibility bus)

LYRICS = ["晨光照進窗台", "咖啡還冒著熱氣", "城市慢慢醒來", "我們走在雨後的街",
          "路燈一盞一盞熄滅", "風把昨天吹遠", "你說今天會晴", "我相信你的眼睛"]


class InfoPanel(base.WindowCase):
    def line(self, which):
        """A lyric line by what it is ("上一句歌詞", "目前歌詞", "下一句歌詞"): its text."""
        w = self.window
        found = w._find(w.frame, lambda a: a.getRoleName() == "label" and a.description == which)
        return w.text_of(found) if found else None

    def test_lyrics_lines_and_the_song_popup(self):
        song = os.path.join(self.music, "song.wav")
        desktop.make_tone_file(song, 440, 30)
        with open(os.path.join(self.music, "song.lrc"), "wb") as f:
            f.write(b"\xef\xbb\xbf[ti:\xe6\xb8\xac\xe8\xa9\xa6]\r\n")
            for i, text in enumerate(LYRICS):
                f.write(("[00:%02d.00]%s\r\n" % (i, text)).encode("utf-8"))
        subprocess.run(["convert", "-size", "200x200", "gradient:red-blue", os.path.join(self.music, "cover.jpg")],
                       check=True)
        desktop.write_store(base.BUILD, os.path.join(self.home, "Playlist", "PlayList0.snl"), "測試",
                            [(song, "晨光", 30)], 0)
        os.makedirs(os.path.join(self.home, "Setting"))
        with open(os.path.join(self.home, "Setting", "Setting.ini"), "w", encoding="utf-16") as f:
            f.write("[Setting]\nSavedVolume=50\nLoopIndex=1\nAutoPlayer=1\nLyric=1\nPicture=1\n"
                    "PlayListCount=1\nPlatListItem=0\n[Windows]\nWidth=12000\nHeight=8000\nLeft=0\nTop=0\n")
        self.window = w = self.start()

        # The lines follow the song: each current line has its neighbours around it.
        current = wait_until(lambda: self.line("目前歌詞") if self.line("目前歌詞") in
                             [" " + t for t in LYRICS[1:]] else None, 30)
        self.assertIsNotNone(current, "no lyric line became current")
        index = [" " + t for t in LYRICS].index(current)
        previous, after = self.line("上一句歌詞"), self.line("下一句歌詞")
        self.assertIn(previous, [" " + LYRICS[index - 1], " " + LYRICS[index]])  # a tick may fall in between
        self.assertIn(after, [" " + t for t in LYRICS[index:index + 3]])

        # The popup (shown for about four seconds from the start) sits in the bottom-right
        # corner of the screen, with its text.
        popup = wait_until(lambda: w._find(w.app, lambda a: a.name == "歌曲資訊"), 10)
        self.assertIsNotNone(popup, "the song popup did not show")
        shot = os.path.join(self.home, "info_panel.png")
        subprocess.run(["import", "-window", "root", shot], check=True)
        if os.environ.get("SONELLE_SHOT_DIR"):
            shutil.copy(shot, os.path.join(os.environ["SONELLE_SHOT_DIR"], "info_panel.png"))
        import pyatspi
        box = popup.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        screen = subprocess.run(["xdotool", "getdisplaygeometry"], capture_output=True, text=True).stdout.split()
        # 305 x 215, taller where three lines of the Han face need more than 40 px.
        self.assertEqual(box.width, 305)
        self.assertGreaterEqual(box.height, 215)
        self.assertLess(box.height, 215 + 40)
        self.assertEqual((box.x + box.width, box.y + box.height), (int(screen[0]) - 1, int(screen[1]) - 1))
        self.assertIn("晨光", popup.description)

        # The panel under the toolbar is black with light text on its middle line.
        x, y = self.window_origin()
        width, _ = w.geometry()
        self.assertGreater(desktop.black_pixels(shot, x, y + 29, width, 66), width * 66 // 2)
        light = width * 22 - desktop.dark_pixels(shot, x, y + 29 + 22, width, 22)
        self.assertGreater(light, 20)
        self.assertEqual(w.terminate(), 0)
        self.windows.remove(w)
        w.close()

    def window_origin(self):
        out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", self.window.window_id],
                             capture_output=True, text=True).stdout
        v = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return int(v["X"]), int(v["Y"])


if __name__ == "__main__":
    base.BUILD = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2)
