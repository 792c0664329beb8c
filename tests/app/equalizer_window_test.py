#!/usr/bin/python3
"""The equalizer window as a user meets it: the real player under the test's X server,
driven with real mouse drags and clicks, its sound recorded through the wav: output and
measured against the peaking-filter cascade the sliders stand for.

    equalizer_window_test.py BUILD_DIR [unittest arguments]
"""

import cmath
import math
import os
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402
from desktop import PlayerWindow, Recording, wait_until  # noqa: E402

import pyatspi  # noqa: E402

BUILD = None
RATE = 44100
CENTRES = [55, 77, 110, 156, 220, 311, 440, 622, 880, 1200, 1800, 3500, 5000, 7000, 10000, 14000]
TONE = 156


def setUpModule():
    if not os.environ.get("DISPLAY"):
        raise unittest.SkipTest("no X display")
    global _bus
    _bus = desktop.start_accessibility_bus()


def tearDownModule():
    _bus.terminate()


def peaking_response(centre, gain_db, frequency, bandwidth=2.0):
    """|H| of one peaking biquad (bandwidth in octaves) at `frequency`."""
    a = 10 ** (gain_db / 40.0)
    w0 = 2 * math.pi * centre / RATE
    alpha = math.sin(w0) * math.sinh(math.log(2) / 2 * bandwidth * w0 / math.sin(w0))
    b = [1 + alpha * a, -2 * math.cos(w0), 1 - alpha * a]
    d = [1 + alpha / a, -2 * math.cos(w0), 1 - alpha / a]
    z = cmath.exp(-1j * 2 * math.pi * frequency / RATE)
    return abs((b[0] + b[1] * z + b[2] * z * z) / (d[0] + d[1] * z + d[2] * z * z))


def cascade_db(bands, gain, frequency):
    """The change in dB at `frequency` of all sixteen bands, each at -(position) - gain/2."""
    total = 1.0
    for centre, position in zip(CENTRES, bands):
        total *= peaking_response(centre, -position - gain / 2.0, frequency)
    return 20 * math.log10(total)


def write_settings(home, eq):
    folder = os.path.join(home, "Setting")
    os.makedirs(folder, exist_ok=True)
    lines = ["[Setting]", "SavedVolume=50", "AutoPlayer=1", "PlayListCount=1", "PlatListItem=0", "[EQSetting]"]
    lines += ["%s=%s" % kv for kv in eq.items()]
    with open(os.path.join(folder, "Setting.ini"), "w", encoding="utf-16", newline="\r\n") as f:
        f.write("\n".join(lines) + "\n")


class Equalizer(unittest.TestCase):
    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="sonelle-home-")
        os.makedirs(os.path.join(self.home, "Playlist"))
        self.song = os.path.join(self.home, "tone.wav")
        desktop.make_tone_file(self.song, TONE, 120)
        desktop.write_store(BUILD, os.path.join(self.home, "Playlist", "PlayList0.snl"), "測試",
                            [(self.song, "Tone", 120)], 0)
        self.out = os.path.join(self.home, "out.wav")
        self.windows = []

    def tearDown(self):
        for w in self.windows:
            w.close()
        subprocess.run(["rm", "-rf", self.home])

    def start(self, recording=None):
        w = PlayerWindow(BUILD, self.home, recording)
        self.windows.append(w)
        return w

    def recorded_seconds(self):
        """How far the recording has got (the file grows as the sound is heard)."""
        return max(0, os.path.getsize(self.out) - 44) / (4.0 * RATE)

    def equalizer(self, w):
        def find():
            def match(a):
                return a.getRoleName() == "dialog" and a.name == "音效等化器" \
                    and a.getState().contains(pyatspi.STATE_SHOWING)
            return w._find(w.app, match)
        return wait_until(find, 10)

    @staticmethod
    def part(root, role, name):
        return PlayerWindow._find(root, lambda a: a.getRoleName() == role and a.name == name)

    @staticmethod
    def centre(accessible):
        box = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return box.x + box.width // 2, box.y + box.height // 2

    def click(self, accessible, button=1):
        x, y = self.centre(accessible)
        subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y), "click", str(button)], check=True)

    def drag_up(self, accessible, pixels):
        """Presses on the thumb of a vertical slider at 0 (its middle) and drags it up
        (down for a negative count) a pixel at a time."""
        x, y = self.centre(accessible)
        subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y), "mousedown", "1"], check=True)
        direction = 1 if pixels > 0 else -1
        for step in range(1, abs(pixels) + 1):
            subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y - direction * step)], check=True)
        subprocess.run(["xdotool", "mouseup", "1"], check=True)

    def test_sliders_reach_the_sound_and_the_values_survive_a_restart(self):
        write_settings(self.home, {"EQEnabled": 1, "Gain": -6})
        w = self.start(self.out)
        self.assertTrue(wait_until(lambda: w.caption() == "Tone"), w.caption())
        w.click("push button", "音場均衡器")
        eq = self.equalizer(w)
        self.assertIsNotNone(eq, "the equalizer window never showed")
        band3 = self.part(eq, "slider", "156")
        gain = self.part(eq, "slider", "Gain")
        box = self.part(eq, "check box", "開啟音效等化器")
        reset = self.part(eq, "push button", "歸 零")
        self.assertEqual(gain.queryValue().currentValue, -6)
        self.assertTrue(box.getState().contains(pyatspi.STATE_CHECKED))
        shot = os.path.join(self.home, "equalizer.png")
        subprocess.run(["import", "-window", "root", shot], check=True)
        marks = {"boosted": self.recorded_seconds()}
        time.sleep(2.0)

        self.drag_up(band3, 30)
        position = int(band3.queryValue().currentValue)
        self.assertLess(position, -2)
        marks["band 3"] = self.recorded_seconds()
        time.sleep(2.0)
        self.click(gain, 3)
        self.assertTrue(wait_until(lambda: gain.queryValue().currentValue == 0))
        marks["gain reset"] = self.recorded_seconds()
        time.sleep(2.0)
        self.click(box)
        self.assertTrue(wait_until(lambda: not band3.getState().contains(pyatspi.STATE_ENABLED)))
        marks["off"] = self.recorded_seconds()
        time.sleep(2.0)
        self.click(box)
        self.assertTrue(wait_until(lambda: band3.getState().contains(pyatspi.STATE_ENABLED)))
        marks["on"] = self.recorded_seconds()
        time.sleep(2.0)
        self.click(reset)
        self.assertTrue(wait_until(lambda: band3.queryValue().currentValue == 0))
        marks["reset"] = self.recorded_seconds()
        time.sleep(2.0)
        marks["end"] = self.recorded_seconds()

        # The window keeps its size.
        window_id = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^音效等化器$"],
                                   capture_output=True, text=True).stdout.split()[0]
        subprocess.run(["xdotool", "windowsize", window_id, "900", "500"], check=True)
        time.sleep(0.5)
        geometry = subprocess.run(["xdotool", "getwindowgeometry", window_id], capture_output=True,
                                  text=True).stdout
        self.assertIn("663x212", geometry)

        # Dragged down again and ended: the next start shows it.
        self.drag_up(band3, -10)
        stored = int(band3.queryValue().currentValue)
        self.assertGreater(stored, 0)
        self.assertEqual(w.terminate(), 0)

        rec = Recording(self.out)

        def level_db(mark):
            # Settled: the change is heard well within a second of the move.
            start = marks[mark] + 0.8
            return 20 * math.log10(rec.level(TONE, start, 0.8))

        dry = level_db("off")
        self.assertAlmostEqual(level_db("reset"), dry, delta=0.1)
        bands = [0] * 16
        expected = {
            "boosted": cascade_db(bands, -6, TONE),
            "band 3": cascade_db([position if i == 3 else 0 for i in range(16)], -6, TONE),
            "gain reset": cascade_db([position if i == 3 else 0 for i in range(16)], 0, TONE),
            "on": cascade_db([position if i == 3 else 0 for i in range(16)], 0, TONE),
        }
        for mark, change in expected.items():
            self.assertAlmostEqual(level_db(mark) - dry, change, delta=0.5, msg=mark)
        self.assertGreater(expected["boosted"], 3.0)  # the neighbours add up

        w = self.start()
        w.click("push button", "音場均衡器")
        eq = self.equalizer(w)
        self.assertEqual(int(self.part(eq, "slider", "156").queryValue().currentValue), stored)
        self.assertEqual(int(self.part(eq, "slider", "Gain").queryValue().currentValue), 0)
        self.assertEqual(w.terminate(), 0)

    def test_effects_off_leaves_only_the_box_and_close(self):
        write_settings(self.home, {"EQEnabled": 0, "EQ3": "abc", "EQ4": 25})
        w = self.start()
        w.click("push button", "音場均衡器")
        eq = self.equalizer(w)
        self.assertIsNotNone(eq)
        self.assertEqual(self.part(eq, "slider", "156").queryValue().currentValue, 0)
        self.assertEqual(self.part(eq, "slider", "220").queryValue().currentValue, 10)
        enabled = {}
        unnamed = []

        def walk(node):
            for i in range(node.childCount):
                child = node.getChildAtIndex(i)
                if child.getState().contains(pyatspi.STATE_SHOWING) and not child.name:
                    unnamed.append(child.getRoleName())
                if child.getRoleName() in ("slider", "push button", "check box", "list", "text") \
                        and child.getState().contains(pyatspi.STATE_SHOWING):
                    enabled[(child.getRoleName(), child.name)] = child.getState().contains(pyatspi.STATE_ENABLED)
                walk(child)
        walk(eq)
        self.assertEqual(unnamed, [])  # every part has a name for assistive technologies
        on = sorted(k for k, v in enabled.items() if v)
        self.assertEqual(on, [("check box", "開啟音效等化器"), ("push button", "關 閉")])
        self.assertGreaterEqual(len(enabled), 23 + 2 + 4 + 2)
        self.click(self.part(eq, "push button", "關 閉"))
        self.assertTrue(wait_until(lambda: not eq.getState().contains(pyatspi.STATE_SHOWING), 10))
        self.assertEqual(w.terminate(), 0)


if __name__ == "__main__":
    BUILD = desktop.BUILD = sys.argv.pop(1)
    unittest.main(verbosity=2)
