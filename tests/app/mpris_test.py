#!/usr/bin/python3
"""The player as media controls and desktop shells meet it: the real player under the
test's X server and a private session bus, driven by playerctl, gdbus and dbus-send.

    dbus-run-session -- mpris_test.py BUILD_DIR [unittest arguments]
"""

import json
import os
import re
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402
from desktop import PlayerWindow, wait_until  # noqa: E402

BUILD = None
NAME = "org.mpris.MediaPlayer2.sonelle"
PATH = "/org/mpris/MediaPlayer2"
PLAYER = "org.mpris.MediaPlayer2.Player"
SONG_SECONDS = 45


def setUpModule():
    if not os.environ.get("DISPLAY"):
        raise unittest.SkipTest("no X display")
    if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        raise unittest.SkipTest("no session bus (run under dbus-run-session)")
    global _music
    _music = tempfile.mkdtemp(prefix="sonelle-mpris-music-")
    for i, f in enumerate([440, 660, 880], 1):
        desktop.make_tone_file(os.path.join(_music, "song%d.wav" % i), f, SONG_SECONDS)


def tearDownModule():
    subprocess.run(["rm", "-rf", _music])


def pc(*args):
    """playerctl on the player; gives (exit status, output stripped)."""
    r = subprocess.run(["playerctl", "-p", "sonelle"] + list(args), capture_output=True, text=True, timeout=20)
    return r.returncode, r.stdout.strip()


def out(*args):
    return pc(*args)[1]


def dbus_send(*args):
    """A raw call; gives (exit status, stdout, stderr)."""
    r = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=" + NAME, PATH] + list(args),
                       capture_output=True, text=True, timeout=20)
    return r.returncode, r.stdout, r.stderr


def set_property(name, value):
    """Properties.Set of a Player property; value in dbus-send's notation (variant:...)."""
    return dbus_send("org.freedesktop.DBus.Properties.Set", "string:" + PLAYER, "string:" + name, value)


NOTIFICATIONS_XML = """<node><interface name="org.freedesktop.Notifications">
<method name="Notify"><arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
<arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
<arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/></method>
<method name="GetCapabilities"><arg type="as" direction="out"/></method>
<method name="CloseNotification"><arg type="u" direction="in"/></method>
<method name="GetServerInformation"><arg type="s" direction="out"/><arg type="s" direction="out"/>
<arg type="s" direction="out"/><arg type="s" direction="out"/></method>
</interface></node>"""

# A notification server on the test's bus (the interface above as its first argument):
# answers Notify with ids 1, 2, ... and prints each call as a line of JSON.
NOTIFICATION_SERVER = r"""
import json, sys
from gi.repository import Gio, GLib
node = Gio.DBusNodeInfo.new_for_xml(sys.argv[1])
shown = [0]
def call(connection, sender, path, interface, method, parameters, invocation):
    if method == "Notify":
        a = parameters.unpack()
        shown[0] += 1
        print(json.dumps({"app": a[0], "replaces": a[1], "summary": a[3], "body": a[4]}), flush=True)
        invocation.return_value(GLib.Variant("(u)", (shown[0],)))
    elif method == "GetCapabilities":
        invocation.return_value(GLib.Variant("(as)", (["body"],)))
    elif method == "GetServerInformation":
        invocation.return_value(GLib.Variant("(ssss)", ("test", "test", "1", "1.2")))
    else:
        invocation.return_value(None)
def on_bus(connection, name):
    connection.register_object("/org/freedesktop/Notifications", node.interfaces[0], call, None, None)
Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.Notifications", Gio.BusNameOwnerFlags.NONE,
                 on_bus, lambda c, n: print("ready", flush=True), None)
GLib.MainLoop().run()
"""


class NotificationServer:
    def __init__(self):
        self.proc = subprocess.Popen(["/usr/bin/python3", "-c", NOTIFICATION_SERVER, NOTIFICATIONS_XML],
                                     stdout=subprocess.PIPE, text=True)
        self.notices = []
        if self.proc.stdout.readline().strip() != "ready":
            self.stop()
            raise AssertionError("the notification server did not start")
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.proc.stdout:
            self.notices.append(json.loads(line))

    def stop(self):
        self.proc.terminate()
        self.proc.wait(10)


class MprisCase(unittest.TestCase):
    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="sonelle-home-")
        os.makedirs(os.path.join(self.home, "Playlist"))
        self.windows = []

    def tearDown(self):
        for w in self.windows:
            w.close()
        subprocess.run(["rm", "-rf", self.home])

    def playlist(self):
        songs = [{"File": os.path.join(_music, "song%d.wav" % i), "Title": "Song %d" % i,
                  "Artist": "Artist %d" % i, "Album": "專輯", "Time": SONG_SECONDS, "Tag": 1}
                 for i in (1, 2, 3)]
        doc = {"Title": "測試", "Marked": 0, "Songs": songs}
        subprocess.run([os.path.join(BUILD, "sonelle-tool"), "store", "write",
                        os.path.join(self.home, "Playlist", "PlayList0.snl")],
                       input=json.dumps(doc).encode(), check=True)

    def settings(self, **values):
        """Setting.ini with the defaults (from a first start) and these [Setting] values."""
        path = os.path.join(self.home, "Setting", "Setting.ini")
        if not os.path.exists(path):
            w = self.start(wait_for_bus=False)
            self.assertEqual(w.terminate(), 0)
        with open(path, encoding="utf-16") as f:
            text = f.read()
        for key, value in values.items():
            line = "%s=%s" % (key, value)
            text, n = re.subn(r"(?m)^%s=.*$" % key, line, text)
            if n == 0:
                text = text.replace("[Setting]\n", "[Setting]\n" + line + "\n", 1)
        with open(path, "w", encoding="utf-16") as f:
            f.write(text)

    def setting(self, key):
        return desktop.read_setting(self.home, key)

    def start(self, wait_for_bus=True, home=None, args=(), **env):
        w = PlayerWindow(BUILD, home or self.home, None, env, accessible=False, args=args)
        self.windows.append(w)
        if wait_for_bus:
            self.assertTrue(wait_until(lambda: pc("status")[0] == 0, 30),
                            "the player never showed on the bus: " + w.stderr())
        return w

    def assertComes(self, condition, message=""):
        value = wait_until(condition, 20)
        self.assertTrue(value, message)
        return value


class Transport(MprisCase):
    def test_playerctl_drives_the_player_and_reads_what_plays(self):
        self.playlist()
        self.settings(SetMSN=1)
        w = self.start()
        self.assertEqual(out("status"), "Stopped")
        self.assertEqual(out("loop"), "None")
        self.assertEqual(out("shuffle"), "Off")
        follow = subprocess.Popen(["playerctl", "-p", "sonelle", "--follow", "metadata", "xesam:title"],
                                  stdout=subprocess.PIPE, text=True)
        try:
            self.assertEqual(pc("play")[0], 0)
            self.assertComes(lambda: out("status") == "Playing")
            self.assertComes(lambda: out("metadata", "xesam:title") == "Song 1")
            self.assertEqual(out("metadata", "xesam:artist"), "Artist 1")
            self.assertEqual(out("metadata", "xesam:album"), "專輯")
            self.assertEqual(out("metadata", "mpris:length"), str(SONG_SECONDS * 1000000))
            self.assertEqual(out("metadata", "xesam:url"), "file://" + os.path.join(_music, "song1.wav"))
            self.assertComes(lambda: w.caption() == "Artist 1 [專輯]Song 1")  # the title template

            pc("pause")
            self.assertComes(lambda: out("status") == "Paused")
            pc("play")
            self.assertComes(lambda: out("status") == "Playing")

            pc("next")
            self.assertComes(lambda: out("metadata", "xesam:title") == "Song 2")
            self.assertComes(lambda: w.caption() == "Artist 2 [專輯]Song 2")
            pc("previous")
            self.assertComes(lambda: out("metadata", "xesam:title") == "Song 1")

            # The player seeks in whole seconds: 30 s lands on 30 s, and the clock goes on.
            # Each jump is announced with Seeked.
            monitor = subprocess.Popen(["gdbus", "monitor", "--session", "--dest", NAME],
                                       stdout=subprocess.PIPE, text=True)
            time.sleep(0.5)
            pc("position", "30")
            self.assertComes(lambda: 30.0 <= float(out("position")) < 35.0, out("position"))
            pc("position", "5-")
            self.assertComes(lambda: 25.0 <= float(out("position")) < 30.0, out("position"))
            time.sleep(0.5)
            monitor.terminate()
            seeked = re.findall(r"Player\.Seeked \(int64 (\d+),\)", monitor.communicate(timeout=10)[0])
            self.assertEqual(len(seeked), 2, seeked)
            self.assertEqual(seeked[0], "30000000")

            pc("volume", "0.5")
            self.assertComes(lambda: out("volume") == "0.500000")

            for mpris, loop_index in [("Playlist", "4"), ("Track", "2"), ("None", "1")]:
                pc("loop", mpris)
                self.assertComes(lambda: out("loop") == mpris)
                self.assertComes(lambda: self.setting("LoopIndex") == loop_index,
                                 "%s: %s" % (mpris, self.setting("LoopIndex")))
            pc("shuffle", "On")
            self.assertComes(lambda: out("shuffle") == "On")
            self.assertEqual(out("loop"), "Playlist")
            self.assertComes(lambda: self.setting("LoopIndex") == "5")
            pc("shuffle", "Off")
            self.assertComes(lambda: out("shuffle") == "Off")
            self.assertComes(lambda: self.setting("LoopIndex") == "4")

            pc("stop")
            self.assertComes(lambda: out("status") == "Stopped")
            self.assertNotIn("Song", out("metadata"))
        finally:
            follow.terminate()
            titles = follow.communicate(timeout=10)[0].split("\n")
        self.assertEqual(w.terminate(), 0)
        self.assertIn("Song 1", titles)
        self.assertIn("Song 2", titles)
        self.assertLess(titles.index("Song 1"), titles.index("Song 2"))
        self.assertEqual(self.setting("SavedVolume"), "50")

    def test_the_song_is_always_published_and_the_notice_option_adds_a_notification_per_song(self):
        server = NotificationServer()
        try:
            for set_msn in (0, 1):
                del server.notices[:]
                self.playlist()  # from the first song again
                self.settings(SetMSN=set_msn)
                w = self.start()
                pc("play")
                self.assertComes(lambda: out("metadata", "xesam:title") == "Song 1", out("metadata"))
                self.assertEqual(out("metadata", "xesam:artist"), "Artist 1")
                self.assertEqual(out("metadata", "xesam:album"), "專輯")
                self.assertEqual(out("metadata", "xesam:url"), "file://" + os.path.join(_music, "song1.wav"))
                pc("next")
                self.assertComes(lambda: out("metadata", "xesam:title") == "Song 2")
                if set_msn:
                    self.assertComes(lambda: len(server.notices) == 2, server.notices)
                    first, second = server.notices
                    self.assertEqual((first["summary"], first["body"], first["replaces"]),
                                     ("Song 1", "Artist 1 — 專輯", 0))
                    # The second takes the place of the first.
                    self.assertEqual((second["summary"], second["replaces"]), ("Song 2", 1))
                    self.assertEqual(first["app"], "Sonelle")
                else:
                    time.sleep(1.5)
                    self.assertEqual(server.notices, [])
                pc("pause")
                self.assertComes(lambda: out("status") == "Paused")
                time.sleep(1.0)
                self.assertEqual(len(server.notices), 2 * set_msn)  # pausing announces nothing
                self.assertEqual(w.terminate(), 0)
                self.windows.remove(w)
                w.close()
        finally:
            server.stop()


class WindowAndExit(MprisCase):
    def test_raise_brings_the_window_back_from_the_tray_and_quit_saves_and_ends(self):
        tray = desktop.start_tray()
        try:
            self.playlist()
            w = self.start()
            self.assertTrue(desktop.close_until(w.window_id, lambda: not w.mapped()),
                            "the window did not hide: " + w.stderr())
            self.assertEqual(dbus_send("org.mpris.MediaPlayer2.Raise")[0], 0)
            self.assertComes(w.mapped, "Raise did not bring the window back")
            self.assertEqual(dbus_send("org.mpris.MediaPlayer2.Quit")[0], 0)
            self.assertEqual(w.proc.wait(30), 0)
            self.assertEqual(self.setting("PlayListCount"), "1")
            self.assertIsNotNone(self.setting("Width"))
            self.assertTrue(os.path.exists(os.path.join(self.home, "Playlist", "PlayList0.snl")))
        finally:
            tray.terminate()
            tray.wait()

    def test_the_root_interface_says_who_the_player_is(self):
        w = self.start()
        r = subprocess.run(["gdbus", "introspect", "--session", "--dest", NAME, "--object-path", PATH, "--only-properties"],
                           capture_output=True, text=True, timeout=20)
        self.assertIn("Identity = 'Sonelle'", r.stdout)
        self.assertIn("DesktopEntry = 'sonelle'", r.stdout)
        self.assertIn("'file'", r.stdout)
        self.assertIn("'audio/flac'", r.stdout)
        self.assertIn("CanControl = true", r.stdout)
        # The window's class is the one the desktop entry names, so docks match the two.
        with open(os.path.join(BUILD, "share", "applications", "sonelle.desktop")) as f:
            wm_class = re.search(r"(?m)^StartupWMClass=(.*)$", f.read()).group(1)
        xprop = subprocess.run(["xprop", "-id", w.window_id, "WM_CLASS"], capture_output=True, text=True).stdout
        self.assertEqual(re.findall(r'"([^"]*)"', xprop)[-1], wm_class, xprop)
        self.assertEqual(w.terminate(), 0)


class StationConnect(MprisCase):
    def test_play_pause_while_a_station_connects_pauses_what_plays_and_the_next_one_resumes_it(self):
        """The station takes the connection and answers only after the media key's
        PlayPause: nothing starts under the pause, and every view says Paused."""
        import socket
        import threading
        stream = os.path.join(self.home, "late.mp3")
        subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                        "sine=frequency=1000:duration=20", "-b:a", "64k", stream], check=True)
        server = socket.socket()
        server.bind(("127.0.0.1", 0))
        server.listen(1)
        connected, paused = threading.Event(), threading.Event()

        def station():
            try:
                conn, _ = server.accept()
            except OSError:
                return
            connected.set()
            paused.wait(30)
            try:
                conn.sendall(b"ICY 200 OK\r\nicy-name: Late\r\ncontent-type: audio/mpeg\r\n\r\n")
                with open(stream, "rb") as f:
                    conn.sendall(f.read())
            except OSError:
                pass  # the player let go of the connection
            conn.close()

        serving = threading.Thread(target=station, daemon=True)
        serving.start()
        songs = [{"File": os.path.join(_music, "song1.wav"), "Title": "Song 1", "Time": SONG_SECONDS, "Tag": 1},
                 {"File": "http://127.0.0.1:%d/live" % server.getsockname()[1], "Title": "Late", "Http": 1}]
        subprocess.run([os.path.join(BUILD, "sonelle-tool"), "store", "write",
                        os.path.join(self.home, "Playlist", "PlayList0.snl")],
                       input=json.dumps({"Title": "測試", "Marked": 0, "Songs": songs}).encode(), check=True)
        self.settings(SetMSN=1)  # the song's address is published
        try:
            w = self.start()
            pc("play")
            self.assertComes(lambda: out("status") == "Playing")
            pc("next")
            self.assertTrue(connected.wait(20), "the station was never asked for")
            self.assertEqual(out("status"), "Playing")  # the song plays on while it connects
            pc("play-pause")
            self.assertComes(lambda: out("status") == "Paused")
            paused.set()
            serving.join(20)
            time.sleep(1.5)  # a start that still came would show by now
            self.assertEqual(out("status"), "Paused")
            self.assertEqual(out("metadata", "xesam:url"), "file://" + os.path.join(_music, "song1.wav"))
            pc("play-pause")
            self.assertComes(lambda: out("status") == "Playing")
            self.assertEqual(out("metadata", "xesam:url"), "file://" + os.path.join(_music, "song1.wav"))
            pc("play-pause")
            self.assertComes(lambda: out("status") == "Paused")
            self.assertEqual(w.terminate(), 0)
        finally:
            paused.set()
            server.close()


class Files(MprisCase):
    def test_files_given_at_start_play_and_a_second_copy_hands_its_files_over(self):
        self.settings(SetMSN=1)
        song1, song2 = (os.path.join(_music, "song%d.wav" % i) for i in (1, 2))
        w = self.start(args=[song1, "-display", os.environ["DISPLAY"]])
        self.assertComes(lambda: out("metadata", "xesam:url") == "file://" + song1)
        self.assertEqual(out("metadata", "xesam:title"), "song1")
        env = dict(os.environ, XDG_RUNTIME_DIR=w.runtime, SONELLE_AUDIO_OUT="null")
        second = subprocess.run([os.path.join(BUILD, "sonelle"), "--home", self.home, "file://" + song2], env=env,
                                timeout=30, capture_output=True, text=True)
        self.assertEqual(second.returncode, 0, second.stderr)
        self.assertEqual(second.stderr, "")
        self.assertComes(lambda: out("metadata", "xesam:url") == "file://" + song2)
        self.assertEqual(w.terminate(), 0)


    def test_a_file_opened_through_open_uri_shows_its_tag_title_with_the_default_settings(self):
        tagged = os.path.join(self.home, "tagged song.flac")
        subprocess.run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=frequency=550:duration=20",
                        "-metadata", "title=晨光序曲", "-metadata", "artist=某樂團", "-metadata", "album=第一張",
                        tagged], check=True)
        w = self.start()
        self.assertEqual(dbus_send(PLAYER + ".OpenUri", "string:file://" + tagged.replace(" ", "%20"))[0], 0)
        self.assertComes(lambda: out("metadata", "xesam:title") == "晨光序曲", out("metadata"))
        self.assertComes(lambda: out("metadata", "xesam:artist") == "某樂團", out("metadata"))
        self.assertEqual(out("metadata", "xesam:album"), "第一張")
        self.assertEqual(w.terminate(), 0)


class BadInput(MprisCase):
    def test_malformed_calls_get_standard_errors_or_are_ignored(self):
        self.playlist()
        self.settings(SetMSN=1)
        w = self.start()
        pc("play")
        self.assertComes(lambda: out("status") == "Playing")
        pc("volume", "0.3")
        self.assertComes(lambda: out("volume") == "0.300000")

        # Wrong argument types, unknown methods, and wrong property types: D-Bus errors.
        errors = [
            (dbus_send(PLAYER + ".Seek", "string:ten"), "UnknownMethod"),
            (dbus_send(PLAYER + ".Seek", "double:1.5"), "UnknownMethod"),
            (dbus_send(PLAYER + ".SetPosition", "int64:10"), "UnknownMethod"),
            (dbus_send(PLAYER + ".Dance"), "UnknownMethod"),
            (set_property("PlaybackStatus", "variant:string:Playing"), "PropertyReadOnly"),
            (dbus_send(PLAYER + ".OpenUri", "string:ftp://example.invalid/x.mp3"), "NotSupported"),
            (dbus_send(PLAYER + ".OpenUri", "string:file:///nonexistent/x.mp3"), "NotSupported"),
            (dbus_send(PLAYER + ".OpenUri", "string:not a uri at all"), "NotSupported"),
        ]
        for (status, _, err), name in errors:
            self.assertNotEqual(status, 0)
            self.assertIn("org.freedesktop.DBus.Error." + name, err)
        # A text where a number belongs is refused (Qt D-Bus answers with its own error).
        self.assertNotEqual(set_property("Volume", "variant:string:loud")[0], 0)
        self.assertEqual(out("volume"), "0.300000")

        # Values MPRIS asks to ignore or to clamp.
        self.assertEqual(set_property("Volume", "variant:double:nan")[0], 0)
        self.assertEqual(set_property("LoopStatus", "variant:string:Sometimes")[0], 0)
        self.assertEqual(out("volume"), "0.300000")
        self.assertEqual(out("loop"), "None")
        self.assertEqual(set_property("Volume", "variant:double:-2")[0], 0)
        self.assertComes(lambda: out("volume") == "0.000000")
        self.assertEqual(set_property("Volume", "variant:double:7")[0], 0)
        self.assertComes(lambda: out("volume") == "1.000000")

        before = float(out("position"))
        self.assertEqual(dbus_send(PLAYER + ".SetPosition", "objpath:/org/sonelle/track/999",
                                   "int64:30000000")[0], 0)
        self.assertEqual(dbus_send(PLAYER + ".SetPosition", "objpath:" + out("metadata", "mpris:trackid").strip("'"),
                                   "int64:-5")[0], 0)
        self.assertLess(float(out("position")), before + 10)
        self.assertEqual(dbus_send(PLAYER + ".Seek", "int64:-9223372036854775808")[0], 0)
        self.assertComes(lambda: float(out("position")) < 3.0, out("position"))
        # Past the end acts as Next.
        self.assertEqual(dbus_send(PLAYER + ".Seek", "int64:9223372036854775807")[0], 0)
        self.assertComes(lambda: out("metadata", "xesam:title") == "Song 2")

        # A file another program hands over is added to the playlist and plays.
        song3 = "file://" + os.path.join(_music, "song3.wav")
        self.assertEqual(dbus_send(PLAYER + ".OpenUri", "string:" + song3)[0], 0)
        self.assertComes(lambda: out("metadata", "xesam:url") == song3)
        self.assertEqual(out("status"), "Playing")
        self.assertIsNone(w.proc.poll())
        self.assertEqual(w.terminate(), 0)


class Bus(MprisCase):
    def test_without_a_session_bus_the_player_runs_and_says_so_once(self):
        w = self.start(wait_for_bus=False, DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent/sonelle-bus")
        self.assertIsNone(w.proc.poll())
        self.assertEqual(w.terminate(), 0)
        lines = [line for line in w.stderr().splitlines() if "MPRIS" in line]
        self.assertEqual(len(lines), 1, w.stderr())

    def test_a_taken_name_leaves_the_player_running_without_it(self):
        first = self.start()
        # Another program under the name (here a player with its own files and lock).
        other_home = tempfile.mkdtemp(prefix="sonelle-home-")
        try:
            second = self.start(wait_for_bus=False, home=other_home)
            self.assertComes(lambda: "is taken" in second.stderr(), second.stderr())
            self.assertIsNone(second.proc.poll())
            self.assertEqual(second.terminate(), 0)
        finally:
            subprocess.run(["rm", "-rf", other_home])
        # A second copy of the same player ends at once; the first keeps the name.
        env = dict(os.environ, XDG_RUNTIME_DIR=first.runtime, SONELLE_AUDIO_OUT="null")
        again = subprocess.run([os.path.join(BUILD, "sonelle"), "--home", self.home], env=env, timeout=30,
                               capture_output=True)
        self.assertEqual(again.returncode, 0)
        self.assertEqual(pc("status"), (0, "Stopped"))
        self.assertEqual(first.terminate(), 0)


if __name__ == "__main__":
    BUILD = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2)
