#!/usr/bin/python3
"""Every control as a user meets it, three ways: real X clicks and keys (xdotool) and the
actions a screen reader uses (AT-SPI), on the real player under the test's X server; the
tray menu under a tray host; and how the window, the tabs and the song popup look at
100 % and 200 % scale.

    window_controls_test.py BUILD_DIR [unittest arguments]
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402
from desktop import PlayerWindow, setUpModule, tearDownModule, wait_until  # noqa: E402,F401

import pyatspi  # noqa: E402

BUILD = None


def write_settings(home, text):
    os.makedirs(os.path.join(home, "Setting"), exist_ok=True)
    with open(os.path.join(home, "Setting", "Setting.ini"), "w", encoding="utf-16", newline="\r\n") as f:
        f.write(text)


def extents(accessible):
    return accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)


class Box:
    def __init__(self, x, y, width, height):
        self.x, self.y, self.width, self.height = x, y, width, height


def popup_window(window, width):
    """The song popup's X window (device pixels): the player's mapped window `width` wide."""
    ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(window.proc.pid)],
                         capture_output=True, text=True).stdout.split()
    for wid in ids:
        v = desktop.window_geometry(wid)
        if wid != window.window_id and v and v["WIDTH"] == width:
            return Box(v["X"], v["Y"], v["WIDTH"], v["HEIGHT"])
    return None


def centre(accessible):
    box = extents(accessible)
    return box.x + box.width // 2, box.y + box.height // 2


def key(*names):
    subprocess.run(["xdotool", "key", "--delay", "120"] + list(names), check=True)


def mouse_click(x, y, button=1):
    subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y), "click", str(button)], check=True)


def state(accessible, which):
    return accessible.getState().contains(which)


def blue_pixels_right_edge(png, x, y, width, height):
    """The rightmost column of a region holding a blue text pixel; None without one."""
    out = subprocess.run(["convert", png, "-crop", "%dx%d+%d+%d" % (width, height, x, y), "+repage",
                          "txt:-"], capture_output=True, text=True, check=True).stdout
    right = None
    for line in out.splitlines()[1:]:
        where, _, rest = line.partition(":")
        colour = rest.split("(")[1].split(")")[0].split(",")
        r, g, b = (float(c.rstrip("%")) for c in colour[:3])
        scale = 100.0 if "%" in colour[0] else 255.0
        if b / scale > 0.75 and r / scale < 0.6 and g / scale < 0.6:
            px = int(where.split(",")[0])
            right = px if right is None else max(right, px)
    return right


class WindowCase(unittest.TestCase):
    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="sonelle-home-")
        os.makedirs(os.path.join(self.home, "Playlist"))
        self.windows = []

    def tearDown(self):
        for w in self.windows:
            w.close()
        shutil.rmtree(self.home, ignore_errors=True)

    def start(self, accessible=True, **env):
        w = PlayerWindow(BUILD, self.home, None, env, accessible)
        self.windows.append(w)
        return w

    def setting(self, key_name):
        return desktop.read_setting(self.home, key_name)

    def dialog(self, w, name):
        return wait_until(lambda: w._find(w.app, lambda a: a.getRoleName() == "dialog" and a.name == name
                                          and state(a, pyatspi.STATE_SHOWING)), 15)

    @staticmethod
    def part(root, role, name):
        return PlayerWindow._find(root, lambda a: a.getRoleName() == role and a.name == name)

    def alive(self, w):
        self.assertIsNone(w.proc.poll(), "the player ended: " + w.stderr())


class TrayMenu(WindowCase):
    def test_show_window_from_the_tray_menu_brings_the_window_back_every_time(self):
        tray = desktop.start_tray()
        try:
            w = self.start(accessible=False)
            size = w.geometry()
            for attempt in range(3):
                self.assertTrue(desktop.close_until(w.window_id, lambda: not w.mapped()),
                                "the window did not hide: " + w.stderr())
                icon = wait_until(lambda: desktop.tray_icon_position(w))
                self.assertTrue(icon, "no tray icon")
                mouse_click(icon[0], icon[1], 3)
                menu = wait_until(lambda: popup_menu(w), 10)
                self.assertTrue(menu, "the tray menu did not open")
                # From the bottom: "結束", then "顯示視窗".
                key("Up", "Up", "Return")
                self.assertTrue(wait_until(w.mapped, 15), "attempt %d: the window did not come back" % attempt)
                time.sleep(0.5)
                self.alive(w)
                self.assertEqual(w.geometry(), size)
            self.assertEqual(w.terminate(), 0)
        finally:
            tray.terminate()
            tray.wait()


class OptionsWindow(WindowCase):
    def open_options(self, w):
        w.click("push button", "選項")
        options = self.dialog(w, "選項")
        self.assertIsNotNone(options, "the options window never showed")
        return options

    def test_a_real_click_ticks_the_hotkey_box_and_writes_it(self):
        w = self.start()
        self.assertEqual(self.setting("HotKey"), "0")
        options = self.open_options(w)
        box = self.part(options, "check box", "開啟快速鍵")
        self.assertFalse(state(box, pyatspi.STATE_CHECKED))
        mouse_click(*centre(box))
        self.assertTrue(wait_until(lambda: self.setting("HotKey") == "1"), self.setting("HotKey"))
        self.assertTrue(state(box, pyatspi.STATE_CHECKED))
        mouse_click(*centre(box))
        self.assertTrue(wait_until(lambda: self.setting("HotKey") == "0"))
        self.alive(w)

    def test_ticking_boxes_through_their_accessible_action_writes_their_keys(self):
        w = self.start()
        options = self.open_options(w)
        for name, key_name in [("程式啟動後自動播放音樂", "AutoPlayer"), ("按右上角 X 直接關閉程式", "XCancel"),
                               ("播放時自動檢查歌詞檔案並顯示", "Lyric"), ("播放時自動檢查專輯圖片並顯示", "Picture")]:
            box = self.part(options, "check box", name)
            before = self.setting(key_name) or "0"  # a missing key counts as off
            action = box.queryAction()
            names = [action.getName(i) for i in range(action.nActions)]
            self.assertIn("Toggle", names, name)
            action.doAction(names.index("Toggle"))
            after = "0" if before == "1" else "1"
            self.assertTrue(wait_until(lambda: self.setting(key_name) == after), "%s stayed %s" % (key_name, before))
            self.assertEqual(state(box, pyatspi.STATE_CHECKED), after == "1")
            # Keyed: Space on the focused box flips it back.
            box.queryComponent().grabFocus()
            self.assertTrue(wait_until(lambda: state(box, pyatspi.STATE_FOCUSED)))
            key("space")
            self.assertTrue(wait_until(lambda: self.setting(key_name) == before), key_name)
        self.alive(w)


class EqualizerWindow(WindowCase):
    def open_equalizer(self, w):
        w.click("push button", "音場均衡器")
        eq = self.dialog(w, "音效等化器")
        self.assertIsNotNone(eq, "the equalizer window never showed")
        return eq

    def test_enter_in_the_name_box_presses_nothing(self):
        write_settings(self.home, "[Setting]\nSavedVolume=50\n[EQSetting]\nEQEnabled=1\nGain=-6\nEQ3=-5\nEQ9=4\n")
        w = self.start()
        eq = self.open_equalizer(w)
        sliders = {n: self.part(eq, "slider", n) for n in ("Gain", "156", "1K")}
        values = {n: s.queryValue().currentValue for n, s in sliders.items()}
        self.assertEqual(values, {"Gain": -6, "156": -5, "1K": 4})
        name = self.part(eq, "text", "音場名稱")
        mouse_click(*centre(name))
        self.assertTrue(wait_until(lambda: state(name, pyatspi.STATE_FOCUSED)))
        key("a", "b", "Return", "KP_Enter")
        time.sleep(0.5)
        self.assertEqual({n: s.queryValue().currentValue for n, s in sliders.items()}, values)
        self.assertTrue(state(eq, pyatspi.STATE_SHOWING))
        self.alive(w)

    def test_the_on_off_box_and_the_sliders_answer_their_accessible_interfaces(self):
        write_settings(self.home, "[Setting]\nSavedVolume=50\n[EQSetting]\nEQEnabled=0\n")
        w = self.start()
        eq = self.open_equalizer(w)
        box = self.part(eq, "check box", "開啟音效等化器")
        band = self.part(eq, "slider", "156")
        self.assertFalse(state(band, pyatspi.STATE_ENABLED))
        box.queryAction().doAction(0)
        self.assertTrue(wait_until(lambda: self.setting("EQEnabled") == "1"), self.setting("EQEnabled"))
        self.assertTrue(wait_until(lambda: state(band, pyatspi.STATE_ENABLED)), "the sliders stayed off")
        band.queryValue().currentValue = -3
        self.assertTrue(wait_until(lambda: band.queryValue().currentValue == -3))
        box.queryAction().doAction(0)
        self.assertTrue(wait_until(lambda: self.setting("EQEnabled") == "0"))
        self.assertTrue(wait_until(lambda: not state(band, pyatspi.STATE_ENABLED)))
        self.assertEqual(w.terminate(), 0)
        self.assertEqual(self.setting("EQ3"), "-3")


class ModeTabs(WindowCase):
    def test_tabs_say_which_is_selected_and_switch_through_their_action(self):
        w = self.start()
        # The first tab carries the active playlist's name.
        folder = w.find("page tab", "目錄播放")
        playlist = w._find(w.frame, lambda a: a.getRoleName() == "page tab" and a.name != "目錄播放")
        self.assertTrue(playlist and folder, "no mode tabs")
        self.assertTrue(state(playlist, pyatspi.STATE_SELECTED))
        self.assertFalse(state(folder, pyatspi.STATE_SELECTED))
        folder.queryAction().doAction(0)
        self.assertTrue(wait_until(lambda: state(folder, pyatspi.STATE_SELECTED)))
        self.assertFalse(state(playlist, pyatspi.STATE_SELECTED))
        self.assertTrue(wait_until(lambda: PlayerWindow._find(w.frame, lambda a: a.name == "目錄播放"
                                                             and a.getRoleName() != "page tab")),
                        "the folder mode did not show")
        time.sleep(1.0)  # the tree's first folders
        shot = os.path.join(self.home, "folder_mode.png")
        w.screenshot(shot)
        if os.environ.get("SONELLE_SHOT_DIR"):
            shutil.copy(shot, os.path.join(os.environ["SONELLE_SHOT_DIR"], "folder_mode.png"))
        self.assertEqual(w.terminate(), 0)
        self.assertEqual(self.setting("FolderMode"), "2")


class Looks(WindowCase):
    """Screenshots at 100 % and 200 %: the whole tab labels, the summary at the right of
    the tab row and the popup's three lines. Kept in SONELLE_SHOT_DIR when it is set."""

    def make_song(self):
        song = os.path.join(self.home, "tone.wav")
        desktop.make_tone_file(song, 440, 30)
        desktop.write_store(BUILD, os.path.join(self.home, "Playlist", "PlayList0.snl"), "測試", [
            {"File": song, "Title": "晨光之歌", "Artist": "林小姐", "Album": "專輯名稱 Gyp", "Time": 30, "Tag": 1}], 0)
        write_settings(self.home, "[Setting]\nSavedVolume=50\nLoopIndex=1\nAutoPlayer=1\nPicture=1\n"
                                  "ImageSearchUrl=http://127.0.0.1:9/\nPlayListCount=1\nPlatListItem=0\n"
                                  "[Windows]\nWidth=9000\nHeight=6100\nLeft=0\nTop=0\n")

    def shoot(self, name):
        shot = os.path.join(self.home, name)
        subprocess.run(["import", "-window", "root", shot], check=True)
        if os.environ.get("SONELLE_SHOT_DIR"):
            shutil.copy(shot, os.path.join(os.environ["SONELLE_SHOT_DIR"], name))
        return shot

    def check_scale(self, scale):
        self.make_song()
        w = self.start(**({"QT_SCALE_FACTOR": str(scale)} if scale != 1 else {}))
        popup = wait_until(lambda: w._find(w.app, lambda a: a.name == "歌曲資訊"
                                           and state(a, pyatspi.STATE_SHOWING)), 15)
        self.assertIsNotNone(popup, "the song popup did not show")
        time.sleep(0.6)  # past the fade-in
        shot = self.shoot("looks_%d.png" % scale)
        self.assertEqual(popup.description, "晨光之歌\n林小姐\n專輯名稱 Gyp")

        # The popup: nothing of the text touches its bottom edge (the third line whole).
        # The accessibility bus gives logical pixels; the screenshot has device pixels.
        box = popup_window(w, 305 * scale)
        self.assertIsNotNone(box, "no popup window")
        self.assertGreaterEqual(box.height, 215 * scale)
        inner_bottom = box.y + box.height - 1 - 3 * scale  # the two rows above the border
        self.assertEqual(desktop.dark_pixels(shot, box.x + 2 * scale, inner_bottom, box.width - 4 * scale, 2 * scale),
                         0, "text is cut at the popup's bottom edge")
        self.assertGreater(desktop.dark_pixels(shot, box.x, box.y + box.height - 20 * scale, box.width, 18 * scale),
                           20 * scale, "no third line")

        # The tabs stand whole above the mode panel.
        tab = w.find("page tab", "測試")
        panel = PlayerWindow._find(w.frame, lambda a: a.name == "音樂清單" and a.getRoleName() != "page tab"
                                   and state(a, pyatspi.STATE_SHOWING))
        self.assertTrue(tab and panel)
        self.assertLessEqual(extents(tab).y + extents(tab).height, extents(panel).y)

        # The summary ends 5 px from the right edge of its strip.
        summary = w.find("label", "清單資訊") or PlayerWindow._find(
            w.frame, lambda a: a.getRoleName() == "label" and "首音樂" in a.name)
        self.assertIsNotNone(summary)
        frame, origin = extents(w.frame), desktop.window_geometry(w.window_id)
        logical = extents(summary)
        strip = Box(origin["X"] + (logical.x - frame.x) * scale, origin["Y"] + (logical.y - frame.y) * scale,
                    logical.width * scale, logical.height * scale)
        right = blue_pixels_right_edge(shot, strip.x, strip.y, strip.width, strip.height)
        self.assertIsNotNone(right, "no summary text")
        self.assertGreaterEqual(right, strip.width - 1 - 5 * scale - 3 * scale)
        self.assertLessEqual(right, strip.width - 1 - 5 * scale)
        self.assertEqual(w.terminate(), 0)

    def test_at_100_percent(self):
        self.check_scale(1)

    def test_at_200_percent(self):
        self.check_scale(2)


def popup_menu(window):
    """A mapped window of the player other than the main window and the tray icon."""
    ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(window.proc.pid)],
                         capture_output=True, text=True).stdout.split()
    for wid in ids:
        v = desktop.window_geometry(wid)
        if wid != window.window_id and v and v["HEIGHT"] > 64:
            return wid
    return None


if __name__ == "__main__":
    BUILD = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2)
