#!/usr/bin/python3
"""A tour of the whole player as a new user makes it: the real binary under the run's X
server with a tray host and a session bus, every window, menu, dialog and button visited
with the mouse, with keys and through AT-SPI actions, in both modes. After each step the
player must live, its window must answer on the accessibility bus, and Setting.ini and
every Playlist/*.snl must be whole (store files read back through sonelle-tool).

Popup menus are driven by keys: Qt keeps them out of the accessibility tree.

    tour_test.py BUILD_DIR [unittest arguments]

Each test class visits one area with one player; a player that died is started again
for the next area, so one fault does not hide the others.
"""

import os
import stat
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402
import user  # noqa: E402
from desktop import PlayerWindow, wait_until  # noqa: E402
from user import act, click, find_all, find_in, key, set_value, value_of  # noqa: E402

import pyatspi  # noqa: E402

BUILD = None

# Steps that meet faults being mended elsewhere; each is skipped while its flag is set.
KNOWN_FAULT_TRAY_SHOW_WINDOW = False      # the tray menu's 顯示視窗 ends the player
KNOWN_FAULT_HOTKEY_BOX_MOUSE = False      # 開啟快速鍵 cannot be ticked with the mouse
KNOWN_FAULT_ENTER_DEFAULT_BUTTON = False  # Enter presses 歸 零 / 瀏 覽
KNOWN_FAULT_ATSPI_CHECK_BOX = False       # a box ticked through AT-SPI leaves its setting
KNOWN_FAULT_TRAY_QUIT = False             # the tray menu's 結束 ends the player with SIGSEGV

SONGS = [("晴天", 440), ("Blue Sky", 660), ("夜曲", 880), ("Rain", 1100), ("Last", 1320)]
_session = {}


def setUpModule():
    if not os.environ.get("DISPLAY"):
        raise unittest.SkipTest("no X display")
    _session["bus"] = desktop.start_accessibility_bus()
    _session["tray"] = desktop.start_tray()


def tearDownModule():
    for name in ("tray", "bus"):
        _session[name].terminate()
        _session[name].wait()


def make_home():
    """A home with two playlists of tagged tone files, a lyrics file, a folder for folder
    mode, and an `xdg-open` on the PATH that only notes what it was asked to open."""
    home = tempfile.mkdtemp(prefix="sonelle-tour-")
    music = os.path.join(home, "music")
    os.makedirs(music)
    os.makedirs(os.path.join(home, "Playlist"))
    os.makedirs(os.path.join(home, "Setting"))
    files = []
    for title, frequency in SONGS:
        path = os.path.join(music, "%s.wav" % title)
        subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                        "sine=frequency=%d:duration=30" % frequency, "-ac", "2", "-ar", "44100",
                        "-metadata", "title=%s" % title, "-metadata", "artist=Tour", path], check=True)
        files.append(path)
    with open(os.path.join(music, "晴天.lrc"), "w", encoding="utf-8") as f:
        f.write("[00:00.00]第一行\n[00:02.00]第二行\n[00:04.00]第三行\n")
    desktop.write_store(BUILD, os.path.join(home, "Playlist", "PlayList0.snl"), "巡覽",
                        [(p, t, 30) for p, (t, _) in zip(files, SONGS)], 0)
    desktop.write_store(BUILD, os.path.join(home, "Playlist", "PlayList1.snl"), "第二", [(files[0], SONGS[0][0], 30)], 0)
    with open(os.path.join(home, "Setting", "Setting.ini"), "w", encoding="utf-16") as f:
        f.write("[Setting]\r\nPlayListCount=2\r\nPlatListItem=0\r\nFolderMode=1\r\nPIDL=%s\r\nLyric=1\r\n"
                "LeftMainBar=200\r\nLeftFolderBar=200\r\n[Windows]\r\nWidth=900\r\nHeight=600\r\n" % music)
    stub = os.path.join(home, "bin")
    os.makedirs(stub)
    with open(os.path.join(stub, "xdg-open"), "w") as f:
        f.write("#!/bin/sh\nprintf '%%s\\n' \"$*\" >> %s/opened.txt\n" % home)
    os.chmod(os.path.join(stub, "xdg-open"), stat.S_IRWXU)
    return home, music, files


class TourCase(unittest.TestCase):
    """One area of the tour, visited with one player in one home."""

    @classmethod
    def setUpClass(cls):
        cls.home, cls.music, cls.files = make_home()
        cls.w = None

    @classmethod
    def tearDownClass(cls):
        if cls.w is not None:
            cls.w.close()
        subprocess.run(["rm", "-rf", cls.home])

    def player(self):
        """The area's player, started again when an earlier step ended it."""
        cls = type(self)
        if cls.w is not None and cls.w.proc.poll() is None:
            return cls.w
        if cls.w is not None:
            cls.w.close()
        env = {"PATH": os.path.join(self.home, "bin") + ":" + os.environ.get("PATH", "")}
        cls.w = PlayerWindow(BUILD, self.home, None, env)
        return cls.w

    def step(self, name, action, *args):
        """Runs one step, then checks the player lives, answers and its files are whole."""
        w = self.player()
        begin = time.monotonic()
        try:
            action(w, *args)
        finally:
            middle = time.monotonic()
            user.check_player(w, BUILD, self.home, name)
            sys.stderr.write("  %s: %.1f s, checks %.1f s\n" % (name, middle - begin, time.monotonic() - middle))

    # Reading the window.

    def setting(self, key, section="Setting"):
        return user.check_settings_file(self.home).get(section, {}).get(key)

    def settings(self):
        return user.check_settings_file(self.home)

    def wait_setting(self, key, value, section="Setting"):
        ok = wait_until(lambda: self.setting(key, section) == value, 15)
        self.assertTrue(ok, "%s stays %r, not %r" % (key, self.setting(key, section), value))

    def changed_settings(self, before, timeout=15):
        """Waits for a change of the settings file against `before`; gives the keys changed."""
        def diff():
            now = self.settings()
            return {(s, k) for s in set(now) | set(before) for k in set(now.get(s, {})) | set(before.get(s, {}))
                    if now.get(s, {}).get(k) != before.get(s, {}).get(k)}
        return wait_until(diff, timeout) or set()

    def rows(self, w):
        table = w.find("table", "播放清單")
        if table is None:
            return []
        t = table.queryTable()
        return [t.getAccessibleAt(r, 1).name for r in range(t.nRows)]

    def names(self, w):
        t = w.find("table", "播放清單名稱").queryTable()
        return [t.getAccessibleAt(r, 0).name for r in range(t.nRows)]

    def cell(self, w, row, column=1, table="播放清單"):
        return w.find("table", table).queryTable().getAccessibleAt(row, column)

    def selected_rows(self, w):
        return w.find("table", "播放清單").queryTable().nSelectedRows

    def button(self, w, name):
        b = wait_until(lambda: w.find("push button", name), 10)
        self.assertIsNotNone(b, "no button %r" % name)
        return b

    def window(self, w, name):
        found = user.window_named(w, name)
        self.assertIsNotNone(found, "the window %r never showed; the player's windows: %s"
                             % (name, [(c.getRoleName(), c.name) for c in user.windows(w)]))
        return found

    def gone(self, w, name):
        self.assertTrue(wait_until(lambda: all(c.name != name for c in user.windows(w)), 15),
                        "the window %r stays" % name)

    def no_new_window(self, w, before, settle=1.0):
        time.sleep(settle)
        now = [(c.getRoleName(), c.name) for c in user.windows(w)]
        self.assertEqual(now, before)

    def menu(self, anchor, downs, button=1, extra=()):
        """Opens the popup menu a part opens (clicked with `button`), walks `downs` items down
        and presses Return; `extra` keys go between (Right into a submenu)."""
        click(anchor, button)
        time.sleep(0.8)
        key(*(["Down"] * downs + list(extra) + ["Return"]))

    def opened(self):
        path = os.path.join(self.home, "opened.txt")
        if not os.path.exists(path):
            return []
        with open(path) as f:
            return f.read().splitlines()


class T1Transport(TourCase):
    """The toolbar, the mute bar and the sliders, clicked, keyed and through AT-SPI."""

    def test_toolbar_by_mouse_and_by_accessible_actions(self):
        def play(w):
            click(self.button(w, "播放"))
            self.assertTrue(wait_until(lambda: w.caption() == SONGS[0][0], 20), w.caption())
            self.assertTrue(wait_until(lambda: w.find("push button", "暫停")))

        def pause_by_action(w):
            act(self.button(w, "暫停"))
            self.assertTrue(wait_until(lambda: w.find("push button", "播放")), "pause did not show play")

        def resume_by_action(w):
            act(self.button(w, "播放"))
            self.assertTrue(wait_until(lambda: w.find("push button", "暫停")))

        def next_prev_random(w):
            click(self.button(w, "下一首"))
            self.assertTrue(wait_until(lambda: w.caption() == SONGS[1][0], 20), w.caption())
            act(self.button(w, "上一首"))
            self.assertTrue(wait_until(lambda: w.caption() == SONGS[0][0], 20), w.caption())
            click(self.button(w, "亂數播放"))
            self.assertTrue(wait_until(lambda: w.caption() in [s for s, _ in SONGS], 20), w.caption())

        def mute(w):
            click(self.button(w, "靜音"))
            act(self.button(w, "解除靜音"))
            self.button(w, "靜音")

        def volume_by_value(w):
            set_value(w.find("slider", "音量"), 40)
            self.wait_setting("SavedVolume", "40")

        def volume_by_keys(w):
            slider = w.find("slider", "音量")
            click(slider)
            before = value_of(slider)
            key("Left", "Left")
            self.assertTrue(wait_until(lambda: value_of(slider) != before), "the volume did not follow the keys")

        def seek_by_value(w):
            slider = w.find("slider", "播放位置")
            set_value(slider, max(1, int(slider.queryValue().maximumValue) // 2))

        def stop(w):
            click(self.button(w, "停止"))
            self.assertTrue(wait_until(lambda: w.status() == "已停止 ...", 20), w.status())

        for name, action in [("播放", play), ("暫停 through AT-SPI", pause_by_action),
                             ("播放 through AT-SPI", resume_by_action), ("下一首, 上一首, 亂數播放", next_prev_random),
                             ("靜音 and 解除靜音", mute), ("音量 through its value", volume_by_value),
                             ("音量 by keys", volume_by_keys), ("播放位置 through its value", seek_by_value),
                             ("停止", stop)]:
            with self.subTest(name):
                self.step(name, action)

    def test_play_mode_menu_by_keys(self):
        w = self.player()
        for mode in (2, 3, 4, 5, 1):
            with self.subTest(mode=mode):
                self.step("播放模式 item %d" % mode, lambda w: self.menu(self.button(w, "播放模式"), mode))
                self.wait_setting("LoopIndex", str(mode))
        self.step("播放模式 closed with Escape",
                  lambda w: (click(self.button(w, "播放模式")), time.sleep(0.8), key("Escape")))
        self.assertEqual(self.setting("LoopIndex"), "1")
        self.assertEqual(w.terminate(), 0)


class T2PlaylistView(TourCase):
    """The rows: keys, the sort, drags, the song menu and the tag editor."""

    def test_rows_by_keys_and_mouse(self):
        w = self.player()
        all_rows = [t for t, _ in SONGS]
        self.assertEqual(self.rows(w), all_rows)

        def enter_plays(w):
            click(self.cell(w, 2))
            key("Return")
            self.assertTrue(wait_until(lambda: w.caption() == SONGS[2][0], 20), w.caption())
            click(self.button(w, "停止"))

        def double_click_plays(w):
            click(self.cell(w, 3), repeat=2)
            self.assertTrue(wait_until(lambda: w.caption() == SONGS[3][0], 20), w.caption())
            click(self.button(w, "停止"))

        def select_all_and_none(w):
            click(self.cell(w, 0))
            key("ctrl+a")
            self.assertTrue(wait_until(lambda: self.selected_rows(w) == len(all_rows)), self.selected_rows(w))
            key("ctrl+n")
            self.assertTrue(wait_until(lambda: self.selected_rows(w) == 0), self.selected_rows(w))

        def search(w):
            click(self.cell(w, 0))
            key("ctrl+f")
            dialog = self.window(w, "搜尋音樂")
            user.type_text("Rain")
            key("Return")
            self.gone(w, dialog.name)
            self.assertTrue(wait_until(lambda: w.find("table", "播放清單").queryTable().isRowSelected(3)),
                            "the search did not select the row it found")
            key("F3")

        def sort_by_title(w):
            header = wait_until(lambda: w.find("table column header", "標題"))
            self.assertIsNotNone(header)
            click(header)
            self.assertTrue(wait_until(lambda: self.rows(w) != all_rows), "the header click sorted nothing")
            self.assertEqual(sorted(self.rows(w)), sorted(all_rows))

        def drag_row_down(w):
            before = self.rows(w)
            start, end = user.centre(self.cell(w, 0)), user.centre(self.cell(w, 3))
            user.drag(start, end)
            self.assertTrue(wait_until(lambda: self.rows(w) != before), "the drag moved nothing")
            self.assertEqual(sorted(self.rows(w)), sorted(before))

        def drag_row_onto_a_name(w):
            names = w.find("table", "播放清單名稱").queryTable()
            click(self.cell(w, 1))
            user.drag(user.centre(self.cell(w, 1)), user.centre(names.getAccessibleAt(1, 0)))
            time.sleep(1.0)
            click(names.getAccessibleAt(1, 0))
            self.assertTrue(wait_until(lambda: len(self.rows(w)) == 2), self.rows(w))
            click(names.getAccessibleAt(0, 0))
            self.assertTrue(wait_until(lambda: len(self.rows(w)) == len(all_rows)), self.rows(w))

        def delete_key(w):
            click(self.cell(w, 4))
            key("Delete")
            self.assertTrue(wait_until(lambda: len(self.rows(w)) == len(all_rows) - 1), self.rows(w))

        for name, action in [("Enter on a row", enter_plays), ("a double click on a row", double_click_plays),
                             ("Ctrl+A and Ctrl+N", select_all_and_none), ("Ctrl+F and F3", search),
                             ("the 標題 header", sort_by_title), ("a row dragged down", drag_row_down),
                             ("a row dragged onto a playlist name", drag_row_onto_a_name),
                             ("Delete on a row", delete_key)]:
            with self.subTest(name):
                self.step(name, action)
        click(self.cell(w, 0, 0, "播放清單名稱"))
        rows = wait_until(lambda: self.rows(w) if len(self.rows(w)) == len(all_rows) - 1 else None)
        self.assertEqual(w.terminate(), 0)
        stored = user.check_store_files(BUILD, self.home)
        self.assertEqual([s["Title"] for s in stored[0]["Songs"]], rows)

    def test_song_menu_and_the_tag_editor(self):
        def tag_editor(w):
            click(self.cell(w, 0))
            self.menu(self.cell(w, 0), 1, button=3)
            editor = self.window(w, "多媒體音樂資訊")
            # The tabs, through AT-SPI and by the mouse.
            tab = find_in(editor, "page tab", "歌詞資訊")
            self.assertIsNotNone(tab)
            click(tab)
            self.assertTrue(wait_until(lambda: find_in(editor, "text", "歌詞") is not None))
            click(find_in(editor, "page tab", "標籤資訊"))
            if not KNOWN_FAULT_ENTER_DEFAULT_BUTTON:
                # Enter in a text box presses no button: no file manager opens.
                box = wait_until(lambda: find_all(editor, "text")[1:] and find_all(editor, "text")[1])
                click(box)
                key("Return")
                time.sleep(1.5)
                self.assertEqual(self.opened(), [], "Enter in a text box opened the file manager")
                self.assertIsNotNone(user.window_named(w, "多媒體音樂資訊", 2), "Enter closed the tag editor")
            click(find_in(editor, "push button", "瀏 覽"))
            self.assertTrue(wait_until(lambda: any(self.music in line for line in self.opened())), self.opened())
            click(find_in(editor, "push button", "關 閉"))
            self.gone(w, "多媒體音樂資訊")

        def tag_editor_by_action(w):
            key("ctrl+a")
            self.menu(self.cell(w, 0), 1, button=3)
            editor = self.window(w, "多媒體音樂資訊")
            act(find_in(editor, "page tab", "歌詞資訊"), ("Switch", "switch", "press", "Press", "click"))
            for name in ("下一首", "上一首"):
                button = find_in(editor, "push button", name)
                if button.getState().contains(pyatspi.STATE_ENABLED):
                    act(button)
            act(find_in(editor, "push button", "關 閉"))
            self.gone(w, "多媒體音樂資訊")
            key("ctrl+n")

        def open_folder(w):
            count = len(self.opened())
            click(self.cell(w, 1))
            self.menu(self.cell(w, 1), 2, button=3)
            self.assertTrue(wait_until(lambda: len(self.opened()) > count), "開啟音樂檔目錄 opened nothing")
            self.assertIn(self.music, self.opened()[-1])

        for name, action in [("多媒體資訊 by the mouse", tag_editor), ("多媒體資訊 through AT-SPI", tag_editor_by_action),
                             ("開啟音樂檔目錄", open_folder)]:
            with self.subTest(name):
                self.step(name, action)


class T3OpenMenu(TourCase):
    """Every item of the 開啟 menu, by keys, and the dialogs they open."""

    def test_open_menu_items(self):
        w = self.player()
        count = len(self.rows(w))

        def file_dialog(item, kind):
            def run(w):
                before = [(c.getRoleName(), c.name) for c in user.windows(w)]
                self.menu(self.button(w, "開啟"), item)
                self.assertTrue(wait_until(lambda: len(user.windows(w)) > len(before), 15),
                                "%s opened no dialog" % kind)
                key("Escape")
                self.assertTrue(wait_until(lambda: len(user.windows(w)) == len(before), 15),
                                "the %s dialog stays after Escape" % kind)
            return run

        def add_a_file(w):
            before = len(user.windows(w))
            self.menu(self.button(w, "開啟"), 1)
            self.assertTrue(wait_until(lambda: len(user.windows(w)) > before, 15), "加入檔案 opened no dialog")
            time.sleep(1.0)
            user.type_text(self.files[4])
            key("Return")
            self.assertTrue(wait_until(lambda: len(self.rows(w)) == count + 1, 20), self.rows(w))

        def add_an_address(w):
            self.menu(self.button(w, "開啟"), 3)
            dialog = self.window(w, "開啟 URL")
            user.type_text("http://127.0.0.1:9/tour.mp3")
            act(find_in(dialog, "push button", "確 定"))
            self.gone(w, "開啟 URL")
            self.assertTrue(wait_until(lambda: len(self.rows(w)) == count + 2, 20), self.rows(w))

        def address_closed(w):
            self.menu(self.button(w, "開啟"), 3)
            dialog = self.window(w, "開啟 URL")
            click(find_in(dialog, "push button", "關 閉"))
            self.gone(w, "開啟 URL")

        def clear_all(w):
            # On the second playlist, so that the songs of the first stay for the others.
            click(w.find("table", "播放清單名稱").queryTable().getAccessibleAt(1, 0))
            self.assertTrue(wait_until(lambda: len(self.rows(w)) == 1), self.rows(w))
            self.menu(self.button(w, "開啟"), 6)
            box = user.message_box(w, 3)
            if box is not None:
                user.answer(box, user.YES_NAMES)
            self.assertTrue(wait_until(lambda: self.rows(w) == []), self.rows(w))
            click(w.find("table", "播放清單名稱").queryTable().getAccessibleAt(0, 0))

        for name, action in [("加入檔案 escaped", file_dialog(1, "加入檔案")), ("加入檔案 with a file", add_a_file),
                             ("加入資料夾", file_dialog(2, "加入資料夾")), ("加入位址", add_an_address),
                             ("加入位址 closed", address_closed), ("加入播放清單", file_dialog(4, "加入播放清單")),
                             ("儲存播放清單", file_dialog(5, "儲存播放清單")), ("全部清除", clear_all)]:
            with self.subTest(name):
                self.step(name, action)

    def test_playlist_names_menu(self):
        w = self.player()

        def new(w):
            before = self.names(w)
            self.menu(w.find("table", "播放清單名稱").queryTable().getAccessibleAt(0, 0), 1, button=3)
            self.assertTrue(wait_until(lambda: len(self.names(w)) == len(before) + 1), self.names(w))

        def rename(w):
            last = len(self.names(w)) - 1
            self.menu(w.find("table", "播放清單名稱").queryTable().getAccessibleAt(last, 0), 3, button=3)
            self.window(w, "變更播放清單名稱")
            key("ctrl+a")
            user.type_text("改名")
            key("Return")
            self.assertTrue(wait_until(lambda: self.names(w)[-1] == "改名"), self.names(w))

        def delete_no_then_yes(w):
            before = self.names(w)
            cell = w.find("table", "播放清單名稱").queryTable().getAccessibleAt(len(before) - 1, 0)
            self.menu(cell, 2, button=3)
            user.answer(user.message_box(w), user.NO_NAMES)
            time.sleep(1.0)
            self.assertEqual(self.names(w), before)
            cell = w.find("table", "播放清單名稱").queryTable().getAccessibleAt(len(before) - 1, 0)
            self.menu(cell, 2, button=3)
            box = user.message_box(w)
            click(find_in(box, "push button", next(n for n in user.YES_NAMES if find_in(box, "push button", n))))
            self.assertTrue(wait_until(lambda: self.names(w) == before[:-1]), self.names(w))

        for name, action in [("新增播放清單", new), ("重新命名", rename), ("刪除播放清單", delete_no_then_yes)]:
            with self.subTest(name):
                self.step(name, action)
        names = self.names(w)
        self.assertEqual(w.terminate(), 0)
        stored = user.check_store_files(BUILD, self.home)
        self.assertEqual([stored[n]["Title"] for n in sorted(stored)], names)


class T4Dialogs(TourCase):
    """The equalizer and the options window: every box, slider and button."""

    def test_equalizer(self):
        def open_it(w):
            click(self.button(w, "音場均衡器"))
            self.window(w, "音效等化器")

        def check_box_by_action(w):
            eq = self.window(w, "音效等化器")
            box = find_in(eq, "check box", "開啟音效等化器")
            before = self.settings()
            act(box)
            self.assertTrue(wait_until(lambda: box.getState().contains(pyatspi.STATE_CHECKED)))
            if not KNOWN_FAULT_ATSPI_CHECK_BOX:
                self.assertTrue(self.changed_settings(before), "ticked through AT-SPI, no setting changed")

        def check_box_by_mouse(w):
            eq = self.window(w, "音效等化器")
            before = self.settings()
            click(find_in(eq, "check box", "開啟音效等化器"))
            self.assertTrue(self.changed_settings(before), "ticked by the mouse, no setting changed")

        def sliders(w):
            eq = self.window(w, "音效等化器")
            for slider in find_all(eq, "slider"):
                v = slider.queryValue()
                set_value(slider, v.minimumValue + (v.maximumValue - v.minimumValue) // 4)
            click(find_all(eq, "slider")[3])
            key("Up", "Up", "Page_Down")

        def enter_in_the_name_box(w):
            eq = self.window(w, "音效等化器")
            values = [value_of(s) for s in find_all(eq, "slider")]
            click(find_in(eq, "text", "音場名稱"))
            key("ctrl+a")
            user.type_text("巡覽")
            key("Return")
            time.sleep(1.0)
            self.assertIsNotNone(user.window_named(w, "音效等化器", 2), "Enter closed the equalizer")
            self.assertEqual([value_of(s) for s in find_all(eq, "slider")], values, "Enter moved the sliders")

        def buttons(w):
            eq = self.window(w, "音效等化器")
            for name in ("儲 存", "刪 除", "還原清單", "歸 零"):
                b = find_in(eq, "push button", name)
                self.assertIsNotNone(b, name)
                click(b)
                box = user.message_box(w, 2)
                if box is not None:
                    user.answer(box, user.NO_NAMES + ("OK", "&OK"))
                self.assertIsNotNone(user.window_named(w, "音效等化器", 2), "the equalizer closed at %s" % name)
            presets = find_in(eq, "list", "音場清單")
            if presets is not None and presets.childCount > 1:
                click(presets.getChildAtIndex(1))

        def close(w):
            eq = self.window(w, "音效等化器")
            click(find_in(eq, "push button", "關 閉"))
            self.gone(w, "音效等化器")

        def by_keys(w):
            click(self.button(w, "音場均衡器"))
            self.window(w, "音效等化器")
            key("Escape")
            self.gone(w, "音效等化器")

        steps = [("音場均衡器", open_it), ("開啟音效等化器 through AT-SPI", check_box_by_action),
                 ("開啟音效等化器 by the mouse", check_box_by_mouse), ("the sliders", sliders)]
        if not KNOWN_FAULT_ENTER_DEFAULT_BUTTON:
            steps.append(("Enter in 音場名稱", enter_in_the_name_box))
        steps += [("the buttons", buttons), ("關 閉", close), ("Escape", by_keys)]
        for name, action in steps:
            with self.subTest(name):
                self.step(name, action)

    def test_options(self):
        def options(w):
            click(self.button(w, "選項"))
            return self.window(w, "選項")

        def boxes(w, by_mouse):
            dialog = options(w)
            for box in find_all(dialog, "check box"):
                if box.name == "開啟快速鍵" and by_mouse and KNOWN_FAULT_HOTKEY_BOX_MOUSE:
                    continue
                if not by_mouse and KNOWN_FAULT_ATSPI_CHECK_BOX:
                    continue
                before = self.settings()
                was = box.getState().contains(pyatspi.STATE_CHECKED)
                if by_mouse:
                    click(box, dy=8)
                else:
                    act(box)
                self.assertTrue(wait_until(lambda: box.getState().contains(pyatspi.STATE_CHECKED) != was),
                                "%r kept its tick" % box.name)
                self.assertTrue(self.changed_settings(before), "%r changed no setting" % box.name)
            click(find_in(dialog, "push button", "關 閉"))
            self.gone(w, "選項")

        def hot_key_buttons(w):
            dialog = options(w)
            keys = find_in(dialog, "table", "快速鍵")
            self.assertIsNotNone(keys)
            click(keys.queryTable().getAccessibleAt(2, 0))
            click(find_in(dialog, "push button", "儲 存"))
            click(find_in(dialog, "push button", "還 原"))
            box = user.message_box(w)
            self.assertIsNotNone(box, "還 原 said nothing")
            user.answer(box, ("OK", "&OK", "確定"))
            act(find_in(dialog, "push button", "關 閉"))
            self.gone(w, "選項")

        for name, action in [("the option boxes by the mouse", lambda w: boxes(w, True)),
                             ("the option boxes through AT-SPI", lambda w: boxes(w, False)),
                             ("the hotkey list and its buttons", hot_key_buttons)]:
            with self.subTest(name):
                self.step(name, action)


class T5FolderMode(TourCase):
    """目錄播放: the tree, the file list, the toolbar there, and the way back."""

    def test_folder_mode(self):
        def to_folder_mode(w):
            click(w.find("page tab", "目錄播放"))
            self.assertTrue(wait_until(lambda: w.find("table", "播放清單") is None), "the playlist still shows")
            self.assertTrue(wait_until(lambda: w.find("tree", "資料夾")))

        def files(w):
            self.assertTrue(wait_until(lambda: len(find_all(w.find("table", "檔案"), "table cell")) >= len(SONGS), 20))

        def double_click_plays(w):
            cells = [c for c in find_all(w.find("table", "檔案"), "table cell") if c.name]
            click(cells[1], repeat=2)
            self.assertTrue(wait_until(lambda: w.caption() not in ("", None) and not w.caption().startswith("Sonelle"),
                                       20), w.caption())

        def toolbar_here(w):
            before = [(c.getRoleName(), c.name) for c in user.windows(w)]
            click(self.button(w, "開啟"))
            self.no_new_window(w, before)
            key("Escape")
            click(self.button(w, "下一首"))
            act(self.button(w, "暫停"))
            self.assertTrue(wait_until(lambda: w.find("push button", "播放")))
            click(self.button(w, "停止"))
            self.assertTrue(wait_until(lambda: w.status() == "已停止 ...", 20), w.status())

        def tree(w):
            tree = w.find("tree", "資料夾")
            items = [c for c in find_all(tree, "tree item") if c.name][:3] or \
                [c for c in find_all(tree, "table cell") if c.name][:3]
            self.assertTrue(items, "the tree shows no folder")
            for item in items:
                click(item)
                time.sleep(0.5)
            key("Down", "Right", "Up")

        def back_by_action(w):
            # The first tab carries the active playlist's name.
            act(find_all(w.frame, "page tab")[0], ("Switch", "switch", "press", "Press", "click"))
            self.assertTrue(wait_until(lambda: w.find("table", "播放清單")), "the playlist did not come back")

        for name, action in [("目錄播放 by the mouse", to_folder_mode), ("the folder's files", files),
                             ("a double click on a file", double_click_plays), ("the toolbar there", toolbar_here),
                             ("the tree", tree), ("音樂清單 through AT-SPI", back_by_action)]:
            with self.subTest(name):
                self.step(name, action)


class T6TrayAndExit(TourCase):
    """The close box to the tray and back, the tray menu by keys, and quitting."""

    def test_tray(self):
        w = self.player()
        from desktop import tray_icon_position

        def to_tray(w):
            self.assertTrue(desktop.close_until(w.window_id, lambda: not w.mapped()), "the window did not hide")

        def icon_back(w):
            icon = wait_until(lambda: tray_icon_position(w))
            self.assertTrue(icon, "no icon in the tray")
            user.click_at(*icon)
            self.assertTrue(wait_until(w.mapped), "the icon did not bring the window back")

        def tray_menu(downs, extra=()):
            def run(w):
                if w.mapped():
                    to_tray(w)
                icon = wait_until(lambda: tray_icon_position(w))
                self.assertTrue(icon, "no icon in the tray")
                user.click_at(*icon, button=3)
                time.sleep(0.8)
                key(*["Down"] * downs)
                for chord in extra:
                    key(chord)
                    time.sleep(0.5 if chord == "Right" else 0)
                key("Return")
            return run

        def volume_item(w):
            tray_menu(1, ["Right"] + ["Down"] * 3)(w)  # 設定音量 > "30 %"
            self.wait_setting("SavedVolume", "30")

        def show_window(w):
            tray_menu(8)(w)
            self.assertTrue(wait_until(w.mapped), "顯示視窗 did not bring the window back")

        steps = [("the close box", to_tray), ("the tray icon", icon_back), ("設定音量 30 %", volume_item),
                 ("播放 from the tray", tray_menu(4)), ("下一首 from the tray", tray_menu(6)),
                 ("上一首 from the tray", tray_menu(5)), ("暫停 from the tray", tray_menu(3)),
                 ("停止 from the tray", tray_menu(2)), ("隨機 from the tray", tray_menu(7)),
                 ("停止 again", tray_menu(2))]
        if not KNOWN_FAULT_TRAY_SHOW_WINDOW:
            steps.append(("顯示視窗", show_window))
        else:
            steps.append(("the tray icon again", icon_back))
        for name, action in steps:
            with self.subTest(name):
                self.step(name, action)
        w = self.player()
        if KNOWN_FAULT_TRAY_QUIT:
            click(self.button(w, "離開"))
        else:
            tray_menu(9)(w)  # 結束
        self.assertEqual(w.proc.wait(30), 0, w.stderr()[-3000:])
        self.assertIsNone(user.sanitizer_report(w.stderr()))
        user.check_settings_file(self.home)
        self.assertEqual(len(user.check_store_files(BUILD, self.home)), 2)

    def test_exit_button(self):
        w = self.player()
        click(self.button(w, "離開"))
        self.assertEqual(w.proc.wait(30), 0, w.stderr()[-3000:])
        self.assertIsNone(user.sanitizer_report(w.stderr()))
        user.check_settings_file(self.home)
        self.assertEqual(len(user.check_store_files(BUILD, self.home)), 2)


if __name__ == "__main__":
    BUILD = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2)
