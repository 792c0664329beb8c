#!/usr/bin/python3
"""A UI soak: the real player driven for a while with random user actions (the toolbar,
menus by keys, playlist edits, drags, dialogs opened and closed, the window to the tray
and back, effects sliders, quit and restart), killed with SIGKILL at random moments.

After every kill the store files must hold, for every playlist, what the window showed at
some moment of the last WINDOW seconds before the kill (the player writes a changed
playlist within 2 s; WINDOW = 2 s + --slack for a loaded machine). After every quit they
must hold exactly what the window showed. No run may crash: a quit ends with status 0, a
kill finds the player still running, and no sanitizer report appears in its stderr.

    ui_soak.py BUILD_DIR [--minutes M] [--seed S] [--slack SECONDS] [--keep DIR]

The seed (default 1, or $SONELLE_SOAK_SEED) is printed at start; the same seed replays the same choices (the timing of a
loaded machine may still differ). Exits 0 when every run held, 1 otherwise, 77 without an
X display.
"""

import argparse
import os
import random
import signal
import subprocess
import sys
import tempfile
import threading
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402
import user  # noqa: E402
from desktop import PlayerWindow, wait_until  # noqa: E402
from user import act, click, find_all, find_in, key  # noqa: E402

BUILD = None
SONG_COUNT = 12
MAX_PLAYLISTS = 6
MAX_ROWS = 30
TOP_ROWS = 6  # rows chosen for clicks and drags: in view once the list is at its top
ADDRESS = "http://127.0.0.1:9/soak%d.mp3"
REORDERED = "reordered"

# A fault being mended elsewhere: playlists are written only when the player quits. While
# set, a kill may also leave the store files as the run found them.
KNOWN_FAULT_PLAYLISTS_SAVED_ONLY_AT_QUIT = False  # an action whose outcome is a new order of the active playlist


def log(text):
    print("%8.1f %s" % (time.monotonic() - START, text), flush=True)


START = time.monotonic()



def field_holding(windows, text):
    """Whether an editable text field among `windows` holds `text`; true as well when the
    windows show no text field to read (nothing to check then)."""
    fields = [field for window in windows for field in find_all(window, "text")]
    for field in fields:
        try:
            if field.queryText().getText(0, -1) == text:
                return True
        except Exception:
            pass
    return not fields


def type_until_held(windows, text, replace=False):
    """Types `text` into the focused field of a dialog that just opened (`windows()` gives
    the dialog's windows) and waits until the field holds it: on a loaded machine the first
    keys can reach the dialog before its field takes the focus. Typed again over the
    field's text (Ctrl+A) until it is there; `replace` selects the field's text first."""
    for attempt in range(3):
        time.sleep(0.8 * (attempt + 1))
        if attempt or replace:
            key("ctrl+a")
        user.type_text(text)
        if wait_until(lambda: field_holding(windows(), text), 5 + 5 * attempt):
            return
    raise Failure("the dialog's field never held %r" % text)


class Failure(Exception):
    pass


class State:
    """What the window shows: every playlist as (name, [file, ...]) and the active one."""

    def __init__(self, playlists, active):
        self.playlists = [(n, list(f)) for n, f in playlists]
        self.active = active

    def copy(self):
        return State(self.playlists, self.active)

    def key(self):
        return tuple((n, tuple(f)) for n, f in self.playlists)

    def __repr__(self):
        return "; ".join("%s%s: %s" % ("*" if i == self.active else "", n, [os.path.basename(x) for x in f])
                         for i, (n, f) in enumerate(self.playlists))


class Soak:
    def __init__(self, args):
        self.args = args
        self.rng = random.Random(args.seed)
        self.home = tempfile.mkdtemp(prefix="sonelle-soak-")
        self.music = os.path.join(self.home, "music")
        os.makedirs(self.music)
        os.makedirs(os.path.join(self.home, "Playlist"))
        os.makedirs(os.path.join(self.home, "Setting"))
        with open(os.path.join(self.home, "Setting", "Setting.ini"), "w", encoding="utf-16") as f:
            f.write("[Setting]\r\nPlayListCount=2\r\nLeftMainBar=200\r\n[Windows]\r\nWidth=900\r\nHeight=600\r\n")
        tone = os.path.join(self.home, "tone.wav")
        desktop.make_tone_file(tone, 440, 20)
        # Untagged files show their base names as titles, so a title names its file.
        self.files = []
        for i in range(1, SONG_COUNT + 1):
            path = os.path.join(self.music, "歌%02d.wav" % i)
            os.link(tone, path)
            self.files.append(path)
        self.by_title = {os.path.splitext(os.path.basename(f))[0]: f for f in self.files}
        desktop.write_store(BUILD, os.path.join(self.home, "Playlist", "PlayList0.snl"), "清單一",
                            [(f, os.path.splitext(os.path.basename(f))[0], 20) for f in self.files[:6]], 0)
        desktop.write_store(BUILD, os.path.join(self.home, "Playlist", "PlayList1.snl"), "清單二",
                            [(f, os.path.splitext(os.path.basename(f))[0], 20) for f in self.files[6:9]], 0)
        self.addresses = 0
        self.names_made = 0
        self.failures = []
        self.runs = 0
        self.kills = 0
        self.quits = 0
        self.actions = 0
        self.w = None

    # Reading the window.

    def read_state(self, w, known):
        """The window's playlists: the names list, and the rows of the active one; the other
        playlists as `known` says."""
        names_table = w.find("table", "播放清單名稱")
        if names_table is None:
            raise Failure("the playlist names are not on screen")
        t = names_table.queryTable()
        names = [t.getAccessibleAt(r, 0).name for r in range(t.nRows)]
        selected = [r for r in range(t.nRows) if t.isRowSelected(r)]
        # The first mode tab names the playlist on show; the highlighted name breaks ties.
        tabs = find_all(w.frame, "page tab")
        shown = [i for i, n in enumerate(names) if tabs and n[:22] == tabs[0].name]
        if len(shown) == 1:
            active = shown[0]
        elif shown:
            active = selected[0] if selected and selected[0] in shown else shown[-1]
        else:
            active = selected[0] if selected else (known.active or 0)
        rows = self.rows(w)
        playlists = []
        for i, name in enumerate(names):
            if i == active:
                playlists.append((name, rows))
            elif len(names) == len(known.playlists):
                playlists.append((name, known.playlists[i][1]))
            else:
                raise Failure("the names changed unexpectedly: %s, known %s" % (names, known))
        return State(playlists, active)

    def rows(self, w):
        table = w.find("table", "播放清單")
        if table is None:
            raise Failure("the playlist is not on screen")
        t = table.queryTable()
        files = []
        for r in range(t.nRows):
            title = t.getAccessibleAt(r, 1).name
            files.append(self.by_title.get(title, title))
        return files

    def stored(self):
        dumps = user.check_store_files(BUILD, self.home)
        numbers = sorted(dumps)
        if numbers != list(range(len(numbers))):
            raise Failure("the store files are not PlayList0..N: %s" % numbers)
        return State([(d["Title"], [s["File"] for s in d["Songs"]]) for d in (dumps[n] for n in numbers)], 0)

    # The runs.

    def start(self):
        env = {"PATH": os.path.join(self.home, "bin") + ":" + os.environ.get("PATH", "")}
        os.makedirs(os.path.join(self.home, "bin"), exist_ok=True)
        stub = os.path.join(self.home, "bin", "xdg-open")
        if not os.path.exists(stub):
            with open(stub, "w") as f:
                f.write("#!/bin/sh\nexit 0\n")
            os.chmod(stub, 0o755)
        self.w = PlayerWindow(BUILD, self.home, None, env)
        self.runs += 1
        return self.w

    def run(self):
        log("seed %d, %g minutes, home %s" % (self.args.seed, self.args.minutes, self.home))
        deadline = time.monotonic() + self.args.minutes * 60
        known = self.stored()
        while time.monotonic() < deadline:
            try:
                known = self.one_run(known, deadline)
            except Failure as e:
                self.fail(str(e))
                if self.w is not None:
                    self.w.close()
                known = self.stored_or_empty()
            if len(self.failures) >= self.args.max_failures:
                break
        log("%d runs, %d actions, %d kills, %d quits, %d failures" % (self.runs, self.actions, self.kills,
                                                                         self.quits, len(self.failures)))
        return not self.failures

    def stored_or_empty(self):
        try:
            return self.stored()
        except Exception as e:
            self.fail("the store files do not read: %s" % e)
            return State([], 0)

    def fail(self, text):
        log("FAILURE: " + text)
        self.failures.append(text)

    def one_run(self, known, deadline):
        w = self.start()
        state = self.read_state(w, State(known.playlists, 0))
        if state.key() != known.key():
            raise Failure("the player started with %s, the store files hold %s" % (state, known))
        ends_by_kill = self.rng.random() < 0.6
        life = self.rng.uniform(3.0, 30.0)
        log("run %d: %s in %.1f s; %s" % (self.runs, "kill" if ends_by_kill else "quit", life, state))
        history = [(time.monotonic(), time.monotonic(), state.copy())]
        killed = {}
        killer = None
        if ends_by_kill:
            def kill():
                if w.proc.poll() is None:
                    killed["at"] = time.monotonic()
                    w.proc.send_signal(signal.SIGKILL)
                else:
                    killed["dead"] = w.proc.returncode
            killer = threading.Timer(life, kill)
            killer.start()
        end = time.monotonic() + life
        in_flight = None
        name = "the start"
        try:
            while time.monotonic() < min(end, deadline + 30) and "at" not in killed and "dead" not in killed:
                name, action, predicted = self.choose(state)
                in_flight = (time.monotonic(), predicted)
                action(w)
                if "at" in killed or "dead" in killed:
                    break
                self.actions += 1
                after = self.settle(w, state, predicted, name)
                if after.key() != state.key() or after.active != state.active:
                    history.append((in_flight[0], time.monotonic(), after))
                    log("  %s -> %s" % (name, after))
                else:
                    log("  %s" % name)
                state = after
                in_flight = None
                self.check_alive(w, name)
        except Failure:
            if "at" not in killed:
                raise
        except Exception:
            if "at" not in killed:
                if w.proc.poll() is not None:
                    raise Failure("the player ended (status %s) during %s:\n%s"
                                  % (w.proc.returncode, name, w.stderr()[-3000:]))
                raise Failure("during %s: %s" % (name, traceback.format_exc()))
        if killer is not None:
            killer.join()
        if "dead" in killed:
            raise Failure("the player had ended (status %s) before the kill:\n%s"
                          % (killed["dead"], w.stderr()[-3000:]))
        if "at" in killed:
            w.proc.wait(30)
            self.kills += 1
            report = user.sanitizer_report(w.stderr())
            w.close()
            if report:
                raise Failure("a sanitizer reported before the kill:\n" + report)
            return self.check_after_kill(history, in_flight, killed["at"])
        if killer is not None:
            killer.cancel()
        return self.quit(w, state)

    def quit(self, w, state):
        how = self.rng.choice(["離開", "SIGTERM"])
        log("  quit by %s" % how)
        if how == "離開":
            click(w.find("push button", "離開"))
        else:
            w.proc.send_signal(signal.SIGTERM)
        status = w.proc.wait(60)
        report = user.sanitizer_report(w.stderr())
        text = w.stderr()[-3000:]
        w.close()
        self.quits += 1
        if status != 0:
            raise Failure("the player quit with status %s:\n%s" % (status, text))
        if report:
            raise Failure("a sanitizer reported:\n" + report)
        user.check_settings_file(self.home)
        stored = self.stored()
        if stored.key() != state.key():
            raise Failure("after the quit the store files hold %s, the window showed %s" % (stored, state))
        return stored

    def check_after_kill(self, history, in_flight, at):
        window = 2.0 + self.args.slack
        user.check_settings_file(self.home)
        stored = self.stored()
        candidates = []
        for i, (_, _, state) in enumerate(history):
            began = history[i][0]
            ended = history[i + 1][1] if i + 1 < len(history) else None
            if began <= at and (ended is None or ended >= at - window):
                candidates.append(state)
        if KNOWN_FAULT_PLAYLISTS_SAVED_ONLY_AT_QUIT:
            candidates.append(history[0][2])
        if any(c.key() == stored.key() for c in candidates):
            log("  killed; the store files hold %s" % stored)
            return stored
        # An action under way at the kill: its outcome is the prediction made before it.
        if in_flight is not None and in_flight[0] <= at:
            predicted = in_flight[1]
            last = history[-1][2]
            if isinstance(predicted, State) and predicted.key() == stored.key():
                log("  killed during an action; the store files hold its outcome %s" % stored)
                return stored
            if predicted == REORDERED and same_but_order(last, stored):
                log("  killed during a reordering; the store files hold %s" % stored)
                return stored
        raise Failure("killed %.1f s into the run: the store files hold %s; in the last %.1f s the window showed %s"
                      % (at - history[0][0], stored, window, " | ".join(map(repr, candidates))))

    def check_alive(self, w, name):
        if w.proc.poll() is not None:
            raise Failure("the player ended (status %s) after %s:\n%s" % (w.proc.returncode, name,
                                                                        w.stderr()[-3000:]))
        user.answers(w)
        report = user.sanitizer_report(w.stderr())
        if report:
            raise Failure("after %s a sanitizer reported:\n%s" % (name, report))

    def settle(self, w, before, predicted, name):
        """Waits until the window shows the predicted outcome; gives what it shows."""
        if isinstance(predicted, State):
            shown = wait_until(lambda: self.matches(w, before, predicted), 20)
            if not shown:
                now = self.read_state(w, predicted if len(predicted.playlists) else before)
                raise Failure("after %s the window shows %s; expected %s" % (name, now, predicted))
            return shown
        time.sleep(0.5)
        after = self.read_state(w, before)
        if not same_but_order(before, after):
            raise Failure("after %s (a reordering) the window shows %s; before it %s" % (name, after, before))
        return after

    def matches(self, w, before, predicted):
        if w.proc.poll() is not None:
            raise Failure("the player ended (status %s)" % w.proc.returncode)
        try:
            now = self.read_state(w, predicted)
        except Exception:  # the lists are being rebuilt, or show other names for now
            return None
        if now.key() == predicted.key() and predicted.active in (None, now.active):
            return now
        return None

    # The actions: each gives its name, what it does, and the window's expected outcome.

    def choose(self, state):
        active = state.playlists[state.active][1]
        n = len(state.playlists)
        choices = [(6, self.transport), (2, self.play_mode), (2, self.volume), (2, self.equalizer),
                   (1, self.options), (2, self.to_tray_and_back), (3, self.select_playlist), (2, self.sort),
                   (2, self.add_address), (3, self.add_file), (1, self.folder_mode_and_back)]
        if active:
            choices += [(4, self.delete_row), (3, self.drag_row), (1, self.tag_editor)]
        if active and n > 1:
            choices.append((3, self.copy_to_name))
        if n < MAX_PLAYLISTS:
            choices.append((2, self.new_playlist))
        if n > 1:
            choices.append((1, self.delete_playlist))
        choices.append((1, self.rename_playlist))
        if len(active) > MAX_ROWS // 2:
            choices.append((2, self.clear_all))
        total = sum(weight for weight, _ in choices)
        pick = self.rng.uniform(0, total)
        for weight, maker in choices:
            pick -= weight
            if pick <= 0:
                break
        return maker(state)

    def transport(self, state):
        name = self.rng.choice(["播放", "停止", "下一首", "上一首", "亂數播放", "暫停"])

        def run(w):
            b = w.find("push button", name)
            if b is not None:
                (click if self.rng.random() < 0.5 else act)(b)
        return "toolbar " + name, run, state.copy()

    def play_mode(self, state):
        downs = self.rng.randint(0, 5)

        def run(w):
            click(w.find("push button", "播放模式"))
            time.sleep(0.6)
            key(*(["Down"] * downs + ["Return" if downs else "Escape"]))
        return "播放模式 item %d" % downs, run, state.copy()

    def volume(self, state):
        value = self.rng.randint(0, 100)

        def run(w):
            user.set_value(w.find("slider", "音量"), value)
        return "音量 %d" % value, run, state.copy()

    def equalizer(self, state):
        moves = [(self.rng.randint(0, 30), self.rng.random()) for _ in range(self.rng.randint(1, 5))]
        tick = self.rng.random() < 0.3

        def run(w):
            eq = self.open_dialog(w, "音場均衡器", "音效等化器")
            sliders = find_all(eq, "slider")
            for index, fraction in moves:
                s = sliders[index % len(sliders)].queryValue()
                s.currentValue = s.minimumValue + round((s.maximumValue - s.minimumValue) * fraction)
            if tick:
                act(find_in(eq, "check box", "開啟音效等化器"))
            self.close_dialog(w, eq, True)
        return "equalizer sliders", run, state.copy()

    def options(self, state):
        by_mouse = self.rng.random() < 0.5

        def run(w):
            self.close_dialog(w, self.open_dialog(w, "選項", "選項"), by_mouse)
        return "選項 opened and closed", run, state.copy()

    def to_tray_and_back(self, state):
        from desktop import tray_icon_position

        def run(w):
            if not desktop.close_until(w.window_id, lambda: not w.mapped()):
                raise Failure("the close box did not hide the window")
            icon = wait_until(lambda: tray_icon_position(w))
            if not icon:
                raise Failure("no tray icon")
            user.click_at(*icon)
            if not wait_until(w.mapped):
                raise Failure("the tray icon did not bring the window back")
        return "to the tray and back", run, state.copy()

    def select_playlist(self, state):
        target = self.rng.randrange(len(state.playlists))
        predicted = state.copy()
        predicted.active = target

        def run(w):
            click(self.name_cell(w, target))
        return "playlist %d" % target, run, predicted

    def sort(self, state):
        column = self.rng.choice(["標題", "歌手", "時間"])

        def run(w):
            header = w.find("table column header", column)
            if header is not None:
                click(header)
        return "sort by " + column, run, REORDERED

    def add_address(self, state):
        self.addresses += 1
        address = ADDRESS % self.addresses
        predicted = state.copy()
        predicted.playlists[state.active][1].append(address)

        def run(w):
            self.open_menu(w, 3)
            dialog = user.window_named(w, "開啟 URL")
            if dialog is None:
                raise Failure("加入位址 showed no dialog")
            type_until_held(lambda: [dialog], address)
            act(find_in(dialog, "push button", "確 定"))
        return "加入位址 " + address, run, predicted

    def add_file(self, state):
        path = self.rng.choice(self.files)
        predicted = state.copy()
        predicted.playlists[state.active][1].append(path)

        def run(w):
            before = len(user.windows(w))
            self.open_menu(w, 1)
            if not wait_until(lambda: len(user.windows(w)) > before, 15):
                raise Failure("加入檔案 showed no dialog")
            type_until_held(lambda: user.windows(w)[before:], path)
            key("Return")
            # A completion list the typing opened may take the first Return.
            if not wait_until(lambda: len(user.windows(w)) == before, 3):
                key("Return")
        return "加入檔案 " + os.path.basename(path), run, predicted

    def clear_all(self, state):
        predicted = state.copy()
        predicted.playlists[state.active] = (predicted.playlists[state.active][0], [])
        return "全部清除", lambda w: self.open_menu(w, 6), predicted

    def folder_mode_and_back(self, state):
        def run(w):
            click(w.find("page tab", "目錄播放"))
            if not wait_until(lambda: w.find("tree", "資料夾"), 15):
                raise Failure("目錄播放 did not show the tree")
            click(find_all(w.frame, "page tab")[0])  # named after the active playlist
            if not wait_until(lambda: w.find("table", "播放清單"), 15):
                raise Failure("音樂清單 did not come back")
        return "目錄播放 and back", run, state.copy()

    def delete_row(self, state):
        row = self.rng.randrange(min(len(state.playlists[state.active][1]), TOP_ROWS))
        predicted = state.copy()
        del predicted.playlists[state.active][1][row]

        def run(w):
            self.show_row(w, row)
            click(self.row_cell(w, row))
            key("Delete")
        return "Delete row %d" % row, run, predicted

    def drag_row(self, state):
        count = min(len(state.playlists[state.active][1]), TOP_ROWS)
        a, b = self.rng.randrange(count), self.rng.randrange(count)

        def run(w):
            self.show_row(w, 0)
            click(self.row_cell(w, a))
            user.drag(user.centre(self.row_cell(w, a)), user.centre(self.row_cell(w, b)))
        return "drag row %d to %d" % (a, b), run, REORDERED

    def copy_to_name(self, state):
        rows = state.playlists[state.active][1]
        row = self.rng.randrange(min(len(rows), TOP_ROWS))
        target = self.rng.choice([i for i in range(len(state.playlists)) if i != state.active])
        predicted = state.copy()
        if len(predicted.playlists[target][1]) < MAX_ROWS:
            predicted.playlists[target][1].append(rows[row])
        else:
            return self.transport(state)

        def run(w):
            self.show_row(w, row)
            click(self.row_cell(w, row))
            user.drag(user.centre(self.row_cell(w, row)), user.centre(self.name_cell(w, target)))
        return "drag row %d onto playlist %d" % (row, target), run, predicted

    def tag_editor(self, state):
        rows = state.playlists[state.active][1][:TOP_ROWS]
        files = [i for i, f in enumerate(rows) if f in self.files]
        if not files:
            return self.options(state)
        row = self.rng.choice(files)

        def run(w):
            self.show_row(w, 0)
            cell = self.row_cell(w, row)
            click(cell)
            click(cell, button=3)
            time.sleep(0.6)
            key("Down", "Return")
            editor = user.window_named(w, "多媒體音樂資訊", 15)
            if editor is None:
                return  # an address row has no tag editor
            act(find_in(editor, "push button", "關 閉"))
            if not wait_until(lambda: user.window_named(w, "多媒體音樂資訊", 0.1) is None, 15):
                raise Failure("the tag editor stays open")
        return "多媒體資訊 opened and closed", run, state.copy()

    def new_playlist(self, state):
        predicted = state.copy()
        predicted.playlists.append(("播放清單", []))
        predicted.active = None

        def run(w):
            self.name_menu(w, 0, 1)
        return "新增播放清單", run, predicted

    def delete_playlist(self, state):
        target = self.rng.randrange(1, len(state.playlists))
        predicted = state.copy()
        del predicted.playlists[target]
        predicted.active = None  # whichever the player makes active

        def run(w):
            self.name_menu(w, target, 2)
            box = user.message_box(w)
            if box is None:
                raise Failure("刪除播放清單 asked nothing")
            user.answer(box, user.YES_NAMES)
        return "刪除播放清單 %d" % target, run, predicted

    def rename_playlist(self, state):
        target = self.rng.randrange(len(state.playlists))
        self.names_made += 1
        name = "清單%d" % self.names_made
        predicted = state.copy()
        predicted.playlists[target] = (name, predicted.playlists[target][1])
        predicted.active = target

        def run(w):
            self.name_menu(w, target, 3)
            dialog = user.window_named(w, "變更播放清單名稱")
            if dialog is None:
                raise Failure("重新命名 showed no dialog")
            type_until_held(lambda: [dialog], name, replace=True)
            key("Return")
        return "重新命名 %d to %s" % (target, name), run, predicted

    # Parts of the window.

    def open_dialog(self, w, button, name):
        click(w.find("push button", button))
        dialog = user.window_named(w, name)
        if dialog is None:
            raise Failure("%s showed no window %s" % (button, name))
        return dialog

    def close_dialog(self, w, dialog, by_mouse):
        name = dialog.name
        close = find_in(dialog, "push button", "關 閉")
        click(close) if by_mouse else act(close)
        if not wait_until(lambda: user.window_named(w, name, 0.1) is None, 15):
            raise Failure("%s stays open" % name)

    def open_menu(self, w, downs):
        click(w.find("push button", "開啟"))
        time.sleep(0.6)
        key(*(["Down"] * downs + ["Return"]))

    def name_cell(self, w, row):
        return w.find("table", "播放清單名稱").queryTable().getAccessibleAt(row, 0)

    def name_menu(self, w, row, downs):
        click(self.name_cell(w, row), button=3)
        time.sleep(0.6)
        key(*(["Down"] * downs + ["Return"]))

    def row_cell(self, w, row):
        return w.find("table", "播放清單").queryTable().getAccessibleAt(row, 1)

    def visible(self, w, row):
        import pyatspi
        try:
            return self.row_cell(w, row).getState().contains(pyatspi.STATE_SHOWING)
        except Exception:
            return False

    def show_row(self, w, row):
        """Scrolls the list to its top (Ctrl+Home moves the focus, not the selection) so
        that the first TOP_ROWS rows are in view."""
        if self.visible(w, row):
            return
        table = w.find("table", "播放清單")
        cells = [c for c in find_all(table, "table cell") if c.name]
        click(cells[0] if cells else table)
        key("ctrl+Home")
        if not wait_until(lambda: self.visible(w, row), 5):
            raise Failure("row %d does not come into view" % row)


def same_but_order(before, after):
    if len(before.playlists) != len(after.playlists):
        return False
    for i, ((n1, f1), (n2, f2)) in enumerate(zip(before.playlists, after.playlists)):
        if n1 != n2 or sorted(f1) != sorted(f2):
            return False
    return True


def main():
    global BUILD
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build")
    parser.add_argument("--minutes", type=float, default=2.0)
    parser.add_argument("--seed", type=int, default=int(os.environ.get("SONELLE_SOAK_SEED", "1")))
    parser.add_argument("--slack", type=float, default=1.0,
                        help="seconds added to the 2 s a change may take to reach its store file")
    parser.add_argument("--max-failures", type=int, default=1)
    parser.add_argument("--keep", help="copy the home here at the end")
    args = parser.parse_args()
    BUILD = os.path.abspath(args.build)
    if not os.environ.get("DISPLAY"):
        print("no X display")
        return 77
    import main_window_test
    main_window_test.BUILD = BUILD
    bus = desktop.start_accessibility_bus()
    tray = desktop.start_tray()
    soak = Soak(args)
    try:
        ok = soak.run()
    finally:
        if soak.w is not None:
            soak.w.close()
        tray.terminate()
        bus.terminate()
        if args.keep:
            subprocess.run(["cp", "-a", soak.home, args.keep])
        subprocess.run(["rm", "-rf", soak.home])
    print("seed %d: %s" % (args.seed, "every run held" if ok else "FAILED: %s" % soak.failures[0][:2000]))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
