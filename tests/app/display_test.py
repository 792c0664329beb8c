#!/usr/bin/python3
"""The player and its X display at start: a display that refuses at first (an X server
still starting, or resetting after its last client left) is waited for; one that never
answers ends the player with a line on stderr and status 1, never an abort. Each case runs
its own X server on a free display number.

    display_test.py BUILD_DIR [unittest arguments]
"""

import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import wait_until  # noqa: E402

BUILD = None


def free_display():
    for n in range(140, 400):
        if not os.path.exists("/tmp/.X11-unix/X%d" % n) and not os.path.exists("/tmp/.X%d-lock" % n):
            return ":%d" % n
    raise AssertionError("no free display number")


class Display(unittest.TestCase):
    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="sonelle-home-")
        self.runtime = tempfile.mkdtemp(prefix="sonelle-run-")
        self.display = free_display()
        self.server = None

    def tearDown(self):
        if self.server:
            self.server.terminate()
            self.server.wait(10)
        subprocess.run(["rm", "-rf", self.home, self.runtime])

    def start_player(self):
        env = dict(os.environ, DISPLAY=self.display, SONELLE_AUDIO_OUT="null", XDG_RUNTIME_DIR=self.runtime)
        env.pop("QT_QPA_PLATFORM", None)
        env.pop("WAYLAND_DISPLAY", None)
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        return subprocess.Popen([os.path.join(BUILD, "sonelle"), "--home", self.home], env=env,
                                stderr=subprocess.PIPE, text=True)

    def start_server(self):
        self.server = subprocess.Popen(["Xvfb", self.display, "-screen", "0", "1024x768x24"],
                                       stderr=subprocess.DEVNULL)

    def window_of(self, proc):
        env = dict(os.environ, DISPLAY=self.display)
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(proc.pid), "--name", "^Sonelle Ver "],
                             capture_output=True, text=True, env=env).stdout.split()
        return out[0] if out else None

    def test_a_display_that_never_answers_ends_the_player_with_a_message(self):
        proc = self.start_player()
        _, err = proc.communicate(timeout=60)
        self.assertEqual(proc.returncode, 1, err)  # not -SIGABRT
        self.assertIn('cannot open the X display "%s"' % self.display, err)
        self.assertEqual(len(err.strip().splitlines()), 1, err)

    def test_a_display_that_answers_a_moment_later_gets_the_window(self):
        proc = self.start_player()
        try:
            time.sleep(1.5)
            self.assertIsNone(proc.poll(), "the player ended before its display came")
            self.start_server()
            self.assertTrue(wait_until(lambda: self.window_of(proc) or proc.poll() is not None, 60))
            self.assertIsNotNone(self.window_of(proc), proc.poll())
            proc.send_signal(signal.SIGTERM)
            proc.communicate(timeout=30)
            self.assertEqual(proc.returncode, 0)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()


if __name__ == "__main__":
    BUILD = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2)
