#!/usr/bin/python3
"""The main window as a user meets it: the real player under the test's X server, read
through the accessibility bus and driven by real X clicks.

    main_window_test.py BUILD_DIR [unittest arguments]
"""

import os
import re
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402
from desktop import PlayerWindow, Recording, setUpModule, tearDownModule, wait_until  # noqa: E402,F401

BUILD = None


class WindowCase(unittest.TestCase):
    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="sonelle-home-")
        os.makedirs(os.path.join(self.home, "Playlist"))
        self.music = os.path.join(self.home, "music")
        os.makedirs(self.music)
        self.windows = []

    def tearDown(self):
        for w in self.windows:
            w.close()
        subprocess.run(["rm", "-rf", self.home])

    def songs(self, frequencies, seconds):
        songs = []
        for i, f in enumerate(frequencies, 1):
            path = os.path.join(self.music, "song%d.wav" % i)
            desktop.make_tone_file(path, f, seconds)
            songs.append((path, "Song %d" % i, int(seconds)))
        return songs

    def playlist(self, songs, marked=0):
        desktop.write_store(BUILD, os.path.join(self.home, "Playlist", "PlayList0.snl"), "測試", songs, marked)

    def start(self, recording=None, accessible=True, **env):
        w = PlayerWindow(BUILD, self.home, recording, env, accessible)
        self.windows.append(w)
        return w

    def setting(self, key):
        return desktop.read_setting(self.home, key)


class Transport(WindowCase):
    def test_toolbar_plays_the_playlist_with_fades_and_the_window_follows(self):
        self.playlist(self.songs([440, 1000, 1500], 30))
        out = os.path.join(self.home, "out.wav")
        w = self.start(out)
        self.assertEqual(w.status(), "已停止 ...")

        w.click("push button", "播放")
        self.assertTrue(wait_until(lambda: w.caption() == "Song 1"), w.caption())
        status = wait_until(lambda: re.match(r"^\d+:\d\d / 0:30 \| Wave PCM \| 立體聲 \| 44100 Hz \| \d+ kbps",
                                             w.status() or ""))
        self.assertTrue(status, w.status())
        # The spectrum shows bars while a tone plays.
        shot = w.screenshot(os.path.join(self.home, "playing.png"))
        width, height = w.geometry()
        self.assertGreater(desktop.black_pixels(shot, width - 263, height - 16, 250, 16), 20)

        time.sleep(1.5)
        w.click("push button", "下一首")
        self.assertTrue(wait_until(lambda: w.caption() == "Song 2"), w.caption())
        time.sleep(2.0)
        w.click("push button", "暫停")
        self.assertTrue(wait_until(lambda: w.find("push button", "播放")))
        time.sleep(1.5)
        w.click("push button", "播放")
        time.sleep(2.0)
        w.click("push button", "停止")
        self.assertTrue(wait_until(lambda: w.status() == "已停止 ..."))
        self.assertTrue(wait_until(lambda: w.caption() == "Sonelle Ver 1.31.0.4 Beta"), w.caption())
        time.sleep(1.0)
        self.assertEqual(w.terminate(), 0)

        rec = Recording(out)
        # Levels relative to the tone as heard (the default volume is 15 %).
        full = 0.125 * 0.15
        heard = lambda f: (lambda t: rec.level(f, t) > full / 3)  # noqa: E731
        silent = lambda t: rec.rms(t) < full / 100  # noqa: E731
        first = rec.first_time(heard(440))
        self.assertIsNotNone(first, "the first song was never heard")
        second = rec.first_time(heard(1000), first)
        self.assertIsNotNone(second, "the second song was never heard")
        # Cross-fade: the first song fades out over a second while the second fades in.
        self.assertGreater(rec.level(440, second + 0.1), full / 20)
        self.assertLess(rec.level(440, second + 1.3), full / 100)
        self.assertGreater(rec.level(1000, second + 1.3), rec.level(1000, second + 0.1))
        # Pause: the second song ramps down to silence, then resumes.
        paused = rec.first_time(silent, second + 1.2)
        self.assertIsNotNone(paused, "the pause was never silent")
        resumed = rec.first_time(heard(1000), paused)
        self.assertIsNotNone(resumed, "playing again after the pause was never heard")
        self.assertGreater(resumed - paused, 0.5)
        # Stop fades out and stays silent.
        stopped = rec.first_time(silent, resumed + 0.5)
        self.assertIsNotNone(stopped)
        self.assertTrue(all(silent(t) for t in frange(stopped, rec.seconds() - 0.1, 0.1)))

    def test_auto_player_starts_the_marked_row_once_the_window_is_up(self):
        self.playlist(self.songs([440, 1000], 30), marked=1)
        os.makedirs(os.path.join(self.home, "Setting"))
        w = self.start()
        self.assertEqual(w.terminate(), 0)
        self.windows.remove(w)
        w.close()
        path = os.path.join(self.home, "Setting", "Setting.ini")
        with open(path, encoding="utf-16") as f:
            text = f.read().replace("AutoPlayer=0", "AutoPlayer=1")
        with open(path, "w", encoding="utf-16") as f:
            f.write(text)
        w = self.start()
        self.assertTrue(wait_until(lambda: w.caption() == "Song 2"), w.caption())
        self.assertEqual(w.terminate(), 0)

    def test_a_station_that_never_answers_leaves_the_window_alive_and_stop_ends_it(self):
        server = socket.socket()
        server.bind(("127.0.0.1", 0))
        server.listen(4)
        accepted = []
        threading.Thread(target=lambda: accepted.append(server.accept()), daemon=True).start()
        address = "http://127.0.0.1:%d/stream" % server.getsockname()[1]
        self.playlist([(address, "電台", 0)])
        w = self.start()
        w.click("push button", "播放")
        self.assertTrue(wait_until(lambda: (w.status() or "").startswith("連線中")), w.status())
        # While it connects the window answers: every query comes back at once.
        for _ in range(10):
            begin = time.monotonic()
            self.assertTrue(w.status().startswith("連線中"))
            self.assertLess(time.monotonic() - begin, 2.0)
            time.sleep(0.2)
        begin = time.monotonic()
        w.click("push button", "停止")
        self.assertTrue(wait_until(lambda: w.status() == "已停止 ...", timeout=5))
        self.assertLess(time.monotonic() - begin, 5.0)
        self.assertEqual(w.terminate(), 0)
        server.close()


class Accessibility(WindowCase):
    def test_every_part_of_the_window_has_a_name(self):
        w = self.start()
        named_roles = {"push button", "slider", "page tab", "page tab list", "status bar", "tool bar",
                       "label", "animation", "frame"}
        unnamed = []

        def walk(node, path):
            for i in range(node.childCount):
                child = node.getChildAtIndex(i)
                if child is None or not child.getState().contains(desktop.pyatspi.STATE_SHOWING):
                    continue
                role = child.getRoleName()
                # Toolbar separators are the only parts without a name.
                if not child.name and (role in named_roles or child.childCount > 0):
                    unnamed.append("%s/%s" % (path, role))
                walk(child, path + "/" + (child.name or role))

        walk(w.frame, "")
        self.assertEqual(unnamed, [])
        self.assertEqual(w.terminate(), 0)


class BadInput(WindowCase):
    """Each starts a working window, loses nothing, and says what it could not do."""

    def started_and_stopped_cleanly(self, w):
        self.assertEqual(w.status(), "已停止 ...")
        self.assertEqual(w.terminate(), 0)

    def test_garbage_settings(self):
        os.makedirs(os.path.join(self.home, "Setting"))
        with open(os.path.join(self.home, "Setting", "Setting.ini"), "w", encoding="utf-16") as f:
            f.write("[Setting]\nSavedVolume=abc\nLoopIndex=999\nFolderMode=7\nLeftMainBar=99999\n"
                    "LeftFolderBar=-40\nPlayListCount=-3\nPlatListItem=55\nXCancel=x\n"
                    "[Windows]\nWidth=-5\nHeight=999999999\nLeft=abc\nTop=-99999\nState=12\n")
        w = self.start()
        volume = w.find("slider", "音量").queryValue().currentValue
        self.assertTrue(0 <= volume <= 100, volume)
        self.assertIsNotNone(w.find("page tab", "目錄播放"))
        self.started_and_stopped_cleanly(w)
        self.assertEqual(self.setting("PlayListCount"), "1")

    def test_an_absurd_stored_size_gives_a_window_that_fits_the_screen_and_is_not_saved(self):
        os.makedirs(os.path.join(self.home, "Setting"))
        with open(os.path.join(self.home, "Setting", "Setting.ini"), "w", encoding="utf-16") as f:
            f.write("[Windows]\nWidth=2147483647\nHeight=2147483647\nLeft=2147483647\nTop=690\nState=0\n")
        w = self.start(accessible=False)
        screen = [int(v) for v in subprocess.run(["xdotool", "getdisplaygeometry"], capture_output=True,
                                                 text=True).stdout.split()]
        out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", w.window_id],
                             capture_output=True, text=True).stdout
        g = {k: int(v) for k, v in (line.split("=", 1) for line in out.split() if "=" in line)}
        self.assertEqual((g["WIDTH"], g["HEIGHT"]), tuple(screen), g)  # a screen without panels
        self.assertEqual((g["X"], g["Y"]), (0, 0), g)
        w.screenshot(os.path.join(self.home, "fitted.png"))
        self.assertEqual(w.terminate(), 0)
        for key, pixels in (("Width", screen[0]), ("Height", screen[1])):
            self.assertTrue(0 < int(self.setting(key)) <= pixels * 15, (key, self.setting(key)))

    def test_no_sound_device_falls_back_to_silence_with_a_notice(self):
        w = self.start(SONELLE_AUDIO_OUT="sdl", SDL_AUDIODRIVER="no-such-driver")
        self.started_and_stopped_cleanly(w)
        self.assertIn("no sound device", w.stderr())

    def test_no_icon_theme_still_draws_every_button(self):
        w = self.start(SONELLE_NO_ICON_THEME="1", XDG_DATA_DIRS="/nonexistent")
        shot = w.screenshot(os.path.join(self.home, "icons.png"))
        for name in ("開啟", "播放", "停止", "上一首", "下一首", "亂數播放", "播放模式", "音場均衡器", "選項", "離開"):
            button = w.find("push button", name)
            box = button.queryComponent().getExtents(desktop.pyatspi.WINDOW_COORDS)
            self.assertGreater(desktop.dark_pixels(shot, box.x + 2, box.y + 2, box.width - 4, box.height - 4),
                               10, name)
        self.started_and_stopped_cleanly(w)

    def test_no_plugin_folder(self):
        alone = os.path.join(self.home, "bin")
        os.makedirs(alone)
        subprocess.run(["cp", os.path.join(BUILD, "sonelle"), alone], check=True)
        w = PlayerWindow(alone, self.home, None, {}, True)
        self.windows.append(w)
        self.started_and_stopped_cleanly(w)
        self.assertIn("plug-in", w.stderr())

    @unittest.skipIf(os.geteuid() == 0, "root writes into read-only folders")
    def test_read_only_home(self):
        w = self.start()
        self.assertEqual(w.terminate(), 0)
        self.windows.remove(w)
        w.close()
        subprocess.run(["chmod", "-R", "a-w", self.home], check=True)
        try:
            w = self.start()
            self.started_and_stopped_cleanly(w)
            self.assertIn("could not", w.stderr())
        finally:
            subprocess.run(["chmod", "-R", "u+w", self.home], check=True)


class TrayAndExit(WindowCase):
    def test_close_hides_to_the_tray_and_exit_saves_and_quits(self):
        tray = desktop.start_tray()
        try:
            w = self.start(accessible=False)
            size = w.geometry()
            self.assertTrue(desktop.close_until(w.window_id, lambda: not w.mapped()),
                            "the window did not hide: " + w.stderr())
            self.assertIsNone(w.proc.poll())
            # The icon in the tray brings the window back at its size.
            icon = wait_until(lambda: desktop.tray_icon_position(w))
            self.assertTrue(icon)
            subprocess.run(["xdotool", "mousemove", "--sync", str(icon[0]), str(icon[1]), "click", "1"])
            self.assertTrue(wait_until(w.mapped), "the window did not come back")
            self.assertEqual(w.geometry(), size)
            self.assertEqual(w.terminate(), 0)
            self.assertEqual(self.setting("PlayListCount"), "1")
            self.assertEqual(self.setting("PlatListItem"), "0")
            self.assertIsNotNone(self.setting("Width"))
        finally:
            tray.terminate()
            tray.wait()

    def test_without_a_tray_closing_quits_and_saves(self):
        w = self.start(accessible=False)
        self.assertTrue(desktop.close_until(w.window_id, lambda: w.proc.poll() is not None),
                        "still running; window mapped: %s; stderr: %s" % (w.mapped(), w.stderr()))
        self.assertEqual(w.proc.returncode, 0)
        self.assertEqual(self.setting("PlayListCount"), "1")
        self.assertTrue(os.path.exists(os.path.join(self.home, "Playlist", "PlayList0.snl")))


class PlaylistHome(WindowCase):
    """A home with four stored playlists of every kind of song."""

    TITLES = ["播放清單", "華語 精選 2004", "Radio & CUE 測試清單名稱二十二字元以上的名稱", "空的"]

    def make_playlists(self, active):
        songs = [
            [{"File": os.path.join(self.music, "晴天.flac"), "Title": "晴天", "Artist": "周杰倫", "Album": "葉惠美",
              "Track": "3/11", "Year": "2003", "Time": 269, "Tag": 1, "Ranking": 5},
             {"File": "/mnt/音樂/a b/c.mp3", "Title": "C", "Artist": "", "Album": "", "Track": "", "Year": "",
              "Time": 61, "Tag": 1, "Ranking": -7}],
            [{"File": os.path.join(self.music, "live%d.ogg" % i), "Title": "Live %d" % i, "Artist": "五月天",
              "Album": "Best (2004)", "Track": str(i), "Year": "2004-05-01", "Time": 100 + i, "Tag": 1}
             for i in range(1, 40)],
            [{"File": "http://127.0.0.1:9/stream.mp3", "Title": "http://127.0.0.1:9/stream.mp3", "Tag": 1,
              "Http": 1},
             {"File": os.path.join(self.music, "album.wav"), "Title": "Track 02", "Artist": "A", "Album": "CUE",
              "Track": "02", "Time": 240, "Tag": 1, "Cue": 1, "Offset": 300, "Length": 540, "Ranking": 2}],
            [],
        ]
        marked = [1, 38, 0, -1]
        folder = os.path.join(self.home, "Playlist")
        for i, (title, rows, mark) in enumerate(zip(self.TITLES, songs, marked)):
            desktop.write_store(BUILD, os.path.join(folder, "PlayList%d.snl" % i), title, rows, mark)
        # A store file past the stored count (a playlist the settings do not know of): the
        # files present decide, so it is a playlist too.
        desktop.write_store(BUILD, os.path.join(folder, "PlayList%d.snl" % len(songs)), "舊", [], -1)
        os.makedirs(os.path.join(self.home, "Setting"))
        with open(os.path.join(self.home, "Setting", "Setting.ini"), "w", encoding="utf-16") as f:
            f.write("[Setting]\r\nPlayListCount=%d\r\nPlatListItem=%d\r\nLeftMainBar=200\r\n"
                    "[Windows]\r\nWidth=12000\r\nHeight=9000\r\n" % (len(songs), active))
        return {i: self.store_bytes(i) for i in range(len(songs) + 1)}

    def store_bytes(self, i):
        path = os.path.join(self.home, "Playlist", "PlayList%d.snl" % i)
        if not os.path.exists(path):
            return None
        with open(path, "rb") as f:
            return f.read()

    def name_rows(self, w):
        names = w.find("table", "播放清單名稱")
        table = names.queryTable()
        return [table.getAccessibleAt(r, 0).name for r in range(table.nRows)]


class PlaylistsBetweenRuns(PlaylistHome):
    """What the playlists were when the player quit is what it starts with next time."""

    def test_quit_and_restart_gives_back_every_playlist_byte_for_byte(self):
        before = self.make_playlists(active=2)
        for run in range(2):
            w = self.start()
            self.assertEqual(self.name_rows(w), self.TITLES + ["舊"])
            # The first tab names the active playlist, cut to 22 characters.
            self.assertIsNotNone(w.find("page tab", self.TITLES[2][:22]), "run %d" % run)
            self.assertEqual(w.terminate(), 0)
            self.windows.remove(w)
            w.close()
            for i, data in before.items():
                self.assertEqual(self.store_bytes(i), data, "PlayList%d.snl after run %d" % (i, run))
            self.assertEqual(self.setting("PlayListCount"), "5")
            self.assertEqual(self.setting("PlatListItem"), "2")

    def test_a_playlist_deleted_in_the_window_takes_the_highest_store_file_with_it(self):
        before = self.make_playlists(active=3)
        os.remove(os.path.join(self.home, "Playlist", "PlayList4.snl"))
        w = self.start()
        cell = w.find("table cell", self.TITLES[1], showing=False)
        self.assertIsNotNone(cell)
        box = cell.queryComponent().getExtents(desktop.pyatspi.DESKTOP_COORDS)
        subprocess.run(["xdotool", "mousemove", "--sync", str(box.x + box.width // 2), str(box.y + box.height // 2),
                        "click", "3"], check=True)
        # The menu and the question answer keys: the second item, then Yes (the default).
        time.sleep(1.0)
        subprocess.run(["xdotool", "key", "--delay", "200", "Down", "Down", "Return"], check=True)
        time.sleep(1.0)
        self.assertEqual(len(self.name_rows(w)), 4, "deleted without asking")
        subprocess.run(["xdotool", "key", "Return"], check=True)
        self.assertTrue(wait_until(lambda: len(self.name_rows(w)) == 3))
        self.assertEqual(self.name_rows(w), [self.TITLES[0], self.TITLES[2], self.TITLES[3]])
        self.assertEqual(w.terminate(), 0)
        self.assertEqual(self.store_bytes(0), before[0])
        self.assertEqual(self.store_bytes(1), before[2])
        self.assertEqual(self.store_bytes(2), before[3])
        self.assertIsNone(self.store_bytes(3))
        self.assertEqual(self.setting("PlayListCount"), "3")
        self.assertEqual(self.setting("PlatListItem"), "2")


class LocationDialog(PlaylistHome):
    def right_click_name(self, w, title):
        cell = w.find("table cell", title, showing=False)
        self.assertIsNotNone(cell, title)
        box = cell.queryComponent().getExtents(desktop.pyatspi.DESKTOP_COORDS)
        subprocess.run(["xdotool", "mousemove", "--sync", str(box.x + box.width // 2), str(box.y + box.height // 2),
                        "click", "3"], check=True)
        time.sleep(1.0)

    def test_rename_by_keyboard_then_the_window_answers_the_mouse_again(self):
        self.make_playlists(active=0)
        w = self.start()
        self.right_click_name(w, self.TITLES[1])
        subprocess.run(["xdotool", "key", "--delay", "200", "Down", "Down", "Down", "Return"], check=True)
        dialog = wait_until(lambda: w._find(w.app, lambda a: a.getRoleName() == "dialog"), 10)
        self.assertIsNotNone(dialog, "no rename dialog")
        self.assertEqual(dialog.name, "變更播放清單名稱")
        subprocess.run(["xdotool", "key", "ctrl+a"], check=True)
        subprocess.run(["xdotool", "type", "--delay", "30", "Twenty-five characters ok"], check=True)
        subprocess.run(["xdotool", "key", "Return"], check=True)
        renamed = "Twenty-five characters ok"[:22]
        self.assertTrue(wait_until(lambda: self.name_rows(w)[1] == renamed), self.name_rows(w))
        self.assertIsNotNone(wait_until(lambda: w.find("page tab", renamed)))
        # The window takes clicks again: a new playlist from the names' menu.
        self.right_click_name(w, renamed)
        subprocess.run(["xdotool", "key", "--delay", "200", "Down", "Return"], check=True)
        self.assertTrue(wait_until(lambda: len(self.name_rows(w)) == 6), self.name_rows(w))
        self.assertEqual(self.name_rows(w)[5], "播放清單")
        self.assertEqual(w.terminate(), 0)
        dump = subprocess.run([os.path.join(BUILD, "sonelle-tool"), "store", "dump",
                               os.path.join(self.home, "Playlist", "PlayList1.snl")], capture_output=True, text=True)
        self.assertIn('"Title": "%s"' % renamed, dump.stdout.replace('":"', '": "'))
        self.assertEqual(self.setting("PlayListCount"), "6")


def frange(a, b, step):
    while a < b:
        yield a
        a += step


if __name__ == "__main__":
    BUILD = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2)
