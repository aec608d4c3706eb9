#!/usr/bin/env python3
"""The window's playback controls, end to end under a virtual X server: pause, the pace, a
picture of the screen (Alt+S), a recording of it (Alt+R), --start and a story file walked
through. The title is read from the window's _NET_WM_NAME; pictures go to a pictures folder
in a scratch HOME; PNG and GIF files are decoded with Pillow.

Usage: playback_test.py THREEBODY MODE
  --pause        pause freezes the picture and resumes it; keys wait; the break and closing
                 end it; the processor use of a paused window
  --pace         Alt+Plus halves the time of sequence 1; the titles of the pace keys
  --save         Alt+S on a page and in a run; an unwritable folder; the frame rate meanwhile
  --record       Alt+R over wipes, a page change and a pause; the pace and the frame rate
  --record-ends  a recording open at the break, at the window's closing and at SIGTERM is
                 saved; a recording that cannot be written says so once
  --walks        --start 7, and a story of two sequences from the title to the credits
Exit status 0 passed, 1 failed; a missing tool is a failure that names its package.
"""

import ctypes
import functools
import os
import re
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xvfb_session import check, figures  # noqa: E402
from x_screen import *  # noqa: E402,F401,F403

try:
    from PIL import Image, ImageSequence
except ImportError:
    Image = None

DASH = " \u2014 "
PLAIN = TITLE
PAUSED = TITLE + DASH + "paused"


# --- The program in a scratch home -----------------------------------------------------------


class Home:
    """A scratch HOME whose user-dirs.dirs names $HOME/Pictures, as xdg-user-dirs writes it."""

    def __init__(self, pictures_line='XDG_PICTURES_DIR="$HOME/Pictures"'):
        self.path = tempfile.mkdtemp(prefix="threebody-playback-")
        self.config = os.path.join(self.path, "config")
        os.makedirs(self.config)
        with open(os.path.join(self.config, "user-dirs.dirs"), "w") as f:
            f.write('# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR="$HOME/Desktop"\n' +
                    pictures_line + "\n")
        self.pictures = os.path.join(self.path, "Pictures")
        os.makedirs(self.pictures)

    def env(self):
        return {"HOME": self.path, "XDG_CONFIG_HOME": self.config, "TZ": "UTC"}

    def files(self, extension):
        return sorted(f for f in os.listdir(self.pictures) if f.endswith(extension))

    def leftovers(self):
        return [f for f in os.listdir(self.pictures) if f.startswith(".")]

    def remove(self):
        shutil.rmtree(self.path, ignore_errors=True)


def window_title(screen, window):
    """The window's _NET_WM_NAME, as window managers show it."""
    x11 = screen.x11
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XGetWindowProperty.argtypes = [
        ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
        ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
        ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
        ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
    x11.XFree.argtypes = [ctypes.c_void_p]
    name = x11.XInternAtom(screen.display, b"_NET_WM_NAME", 0)
    utf8 = x11.XInternAtom(screen.display, b"UTF8_STRING", 0)
    kind, fmt = ctypes.c_ulong(), ctypes.c_int()
    count, after, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
    if x11.XGetWindowProperty(screen.display, int(window), name, 0, 1024, 0, utf8,
                              ctypes.byref(kind), ctypes.byref(fmt), ctypes.byref(count),
                              ctypes.byref(after), ctypes.byref(data)) != 0 or not data:
        return ""
    try:
        return ctypes.string_at(data, count.value).decode("utf-8", errors="replace")
    finally:
        x11.XFree(data)


def wait_for_title(screen, program, wanted, timeout=3):
    """Waits until the title matches wanted (a text, or a compiled pattern); returns it."""
    def matches():
        t = window_title(screen, program.window)
        ok = wanted.fullmatch(t) if hasattr(wanted, "fullmatch") else t == wanted
        return t if ok else None
    return wait_for(matches, timeout, interval=0.01)


def chord(screen, *keysyms):
    """Presses keys together through XTEST (Alt_L, s) and lets them go; returns the time the
    last one went down."""
    xtst = ctypes.CDLL(ctypes.util.find_library("Xtst"))
    xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                       ctypes.c_ulong]
    x11 = screen.x11
    x11.XStringToKeysym.restype = ctypes.c_ulong
    x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
    x11.XKeysymToKeycode.restype = ctypes.c_ubyte
    x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    codes = [x11.XKeysymToKeycode(screen.display, x11.XStringToKeysym(k.encode()))
             for k in keysyms]
    for code in codes:
        xtst.XTestFakeKeyEvent(screen.display, code, 1, 0)
    x11.XFlush(screen.display)
    sent = time.monotonic()
    for code in reversed(codes):
        xtst.XTestFakeKeyEvent(screen.display, code, 0, 0)
    x11.XFlush(screen.display)
    return sent


def start(exe, display, screen, home, args=(), **kwargs):
    program = Program(exe, display, args=args, env=home.env(), **kwargs)
    x, y, w, h = program.find_window()
    picture = Picture(x, y, w, h)
    require(wait_for(lambda: picture.colour_at(screen.shot(x, y, w, h), 20, 20) == LIGHT_BLUE,
                     20), "the picture comes up")
    return program, picture


def shot_of(screen, picture):
    return screen.shot(picture.x, picture.y, picture.w, picture.h)


def narration(picture, s):
    v = viewport_census(picture, s)
    return v[WHITE] > 100 and v[LIGHT_RED] == 0


def trails(picture, s):
    c = viewport_census(picture, s)
    return c[LIGHT_RED] + c[BRIGHT_WHITE] + c[LIGHT_BLUE]


def to_first_page(program, picture, screen):
    """From the title, two keys: the first narration page with its panel."""
    program.keys("x", "x")
    require(wait_for(lambda: (lambda s: narration(picture, s) and picture.census(
        s, 8, 154, 159, 279)[WHITE] > 50)(shot_of(screen, picture)), 5) is not None,
            "the first page comes up, with the panel")


def second_page_shown(picture, s):
    # The second page is told from the first by its third line, on row 12.
    return narration(picture, s) and picture.cells(s, 12, 30, 65)[WHITE] > 20


def frame_rate(screen, picture, seconds):
    """Changes of the viewport seen per second: the frames the window shows, as far as
    screenshots every few milliseconds can tell them apart."""
    x, y = picture.point(180, 17)
    x2, y2 = picture.point(596, 331)
    changes, last = 0, None
    began = time.monotonic()
    while time.monotonic() - began < seconds:
        data = screen.shot(x, y, x2 - x, y2 - y).data
        if last is not None and data != last:
            changes += 1
        last = data
    return changes / (time.monotonic() - began)


def decode_png(path):
    with Image.open(path) as im:
        return im.mode, im.size, bytes(im.getdata())


def render(exe, args, folder):
    path = os.path.join(folder, "render.png")
    r = subprocess.run([exe, *args, "-o", path], capture_output=True, text=True, timeout=60)
    require(r.returncode == 0, f"threebody {' '.join(args)} renders ({r.stderr.strip()})")
    return path


def surface_of_picture(pixels, width, height, scale):
    """The 640 x 350 surface behind a 4:3 picture of that scale: each surface row from the
    picture row whose centre falls on it, each column from its first pixel."""
    rows = {}
    for py in range(height):
        sy = ((2 * py + 1) * SURFACE_H) // (2 * height)
        rows.setdefault(sy, py)
    return [[pixels[rows[sy] * width + sx * scale] for sx in range(SURFACE_W)]
            for sy in range(SURFACE_H)]


def screen_surface(picture, s, step=1):
    """The surface as the screen shows it, sampled every step pixels (None elsewhere)."""
    return {(sx, sy): picture.colour_at(s, sx, sy)
            for sy in range(0, SURFACE_H, step) for sx in range(0, SURFACE_W, step)}


TRAIL_COLOURS = (LIGHT_RED, BRIGHT_WHITE, LIGHT_BLUE)


def trail_points(cells):
    return {p for p, c in cells.items() if c in TRAIL_COLOURS and 180 <= p[0] <= 596 and
            17 <= p[1] <= 331}


def wait_file(home, extension, count, timeout=5):
    return wait_for(lambda: (lambda f: f if len(f) >= count else None)(home.files(extension)),
                    timeout, interval=0.005)


# --- Pause ----------------------------------------------------------------------------------


def pause(exe, display, screen):
    home = Home()
    program, picture = start(exe, display, screen, home)
    try:
        to_first_page(program, picture, screen)
        figures.append(f"processor use of a waiting page, not paused: "
                       f"{100 * program.cpu_share(3):.2f} % of a core")
        program.keys("x")
        require(wait_for(lambda: trails(picture, shot_of(screen, picture)) > 100, 5),
                "run 1 draws its trails")

        # Alt+P in the run: the title says so and the picture stands.
        program.keys("alt+p")
        check(wait_for_title(screen, program, PAUSED) is not None,
              f"Alt+P: the title says paused ({window_title(screen, program.window)!r})")
        # The frame in flight at the key may still be shown; then nothing moves.
        steady = wait_for(lambda: (lambda a: a if a == shot_of(screen, picture).data else None)(
            shot_of(screen, picture).data), 2, interval=0.05)
        require(steady is not None, "the paused picture settles")
        time.sleep(1)
        check(shot_of(screen, picture).data == steady,
              "paused, two screenshots a second apart are the same")
        share = program.cpu_share(3)
        figures.append(f"processor use of a paused run: {100 * share:.2f} % of a core")
        check(share < 0.005, f"a paused window uses under 0.5 % of a core ({100 * share:.2f} %)")

        # Resumed, the run moves on; paused again, it stands again.
        program.keys("alt+p")
        check(wait_for(lambda: shot_of(screen, picture).data != steady, 2) is not None,
              "Alt+P again resumes: the run moves on")
        program.keys("alt+p")
        require(wait_for_title(screen, program, PAUSED) is not None, "paused again")
        steady = wait_for(lambda: (lambda a: a if a == shot_of(screen, picture).data else None)(
            shot_of(screen, picture).data), 2, interval=0.05)
        require(steady is not None, "the paused picture settles again")
        # A key typed while paused waits: n would end the run; it acts on resuming.
        program.keys("n")
        time.sleep(0.3)
        check(shot_of(screen, picture).data == steady, "n typed while paused changes nothing yet")
        program.keys("Pause")
        check(wait_for_title(screen, program, PLAIN) is not None,
              "Pause resumes: the title is plain again")
        check(wait_for(lambda: second_page_shown(picture, shot_of(screen, picture)), 3),
              "and the n typed meanwhile ends run 1: the second page comes")

        # On a waiting page: paused, a key does not turn it; the processor rests.
        figures.append(f"processor use of the second page, not paused: "
                       f"{100 * program.cpu_share(3):.2f} % of a core")
        program.keys("Pause")
        check(wait_for_title(screen, program, PAUSED) is not None, "Pause pauses on a page")
        share = program.cpu_share(3)
        figures.append(f"processor use of the second page, paused: {100 * share:.2f} % of a core")
        check(share < 0.005, f"a paused page uses under 0.5 % of a core ({100 * share:.2f} %)")
        program.keys("x")
        time.sleep(0.5)
        check(second_page_shown(picture, shot_of(screen, picture)),
              "a key on a paused page does not turn it")
        # Ctrl-Break ends the program at once, paused or not.
        program.keys("ctrl+Pause")
        status = program.wait(3)
        check(status == 0, f"Ctrl+Pause ends a paused program with status 0 ({status})")
        check(program.error_text() == "", f"and says nothing ({program.error_text()!r})")
    finally:
        program.stop()
        home.remove()

    # Unpaced, a run polls without ever sleeping for the pace: paused, it stands all the
    # same. Closing the window then ends it.
    home = Home()
    # A long run, which unpaced still lasts some seconds: the figure eight to time 2000.
    story = os.path.join(home.path, "long.toml")
    with open(story, "w") as f:
        f.write(STORY.split("[[sequence]]")[0] + "[[sequence]]" +
                STORY.split("[[sequence]]")[1].replace("end = 1", "end = 2000"))
    program, picture = start(exe, display, screen, home,
                             args=("--rate", "max", "--story", story))
    try:
        to_first_page(program, picture, screen)
        program.keys("x")
        require(wait_for(lambda: trails(picture, shot_of(screen, picture)) > 100, 5),
                "unpaced, run 1 draws its trails")
        program.keys("alt+p")
        require(wait_for_title(screen, program, PAUSED) is not None, "the title is paused")
        steady = wait_for(lambda: (lambda a: a if a == shot_of(screen, picture).data else None)(
            shot_of(screen, picture).data), 2, interval=0.05)
        time.sleep(1)
        check(steady is not None and shot_of(screen, picture).data == steady,
              "an unpaced run paused stands: two screenshots a second apart are the same")
        share = program.cpu_share(3)
        figures.append(f"processor use of a paused unpaced run: {100 * share:.2f} % of a core")
        check(share < 0.005, f"and uses under 0.5 % of a core ({100 * share:.2f} %)")
        screen.ask_to_close(int(program.window))
        status = program.wait(3)
        check(status == 0, f"closing the window ends a paused program with status 0 ({status})")
    finally:
        program.stop()
        home.remove()


# --- Pace -----------------------------------------------------------------------------------


def pace(exe, display, screen):
    home = Home()
    program, picture = start(exe, display, screen, home)
    try:
        to_first_page(program, picture, screen)
        # The titles of the pace keys, from the default 2,000 steps a second; none of them
        # turns the page.
        for keys, rate in (("alt+plus", "4,000"), ("alt+equal", "8,000"),
                           ("alt+KP_Add", "16,000"), ("alt+minus", "8,000"),
                           ("alt+KP_Subtract", "4,000"), ("alt+0", "2,000"),
                           ("alt+plus", "4,000")):
            program.keys(keys)
            wanted = f"{TITLE}{DASH}{rate} steps a second"
            check(wait_for_title(screen, program, wanted) is not None,
                  f"{keys}: the title says {rate} steps a second "
                  f"({window_title(screen, program.window)!r})")
        check(narration(picture, shot_of(screen, picture)), "the pace keys do not turn the page")
        check(wait_for_title(screen, program, PLAIN, timeout=7) is not None,
              "the news leaves the title after five seconds")
        # At 4,000 steps a second sequence 1's 17,001 steps take 4.25 s, half the 8.5 s.
        began = screen.press_key("x")
        shot = wait_for(lambda: second_page_shown(picture, shot_of(screen, picture)), 30)
        lasted = time.monotonic() - began
        require(shot is not None, "run 1 ends by itself and the second page follows")
        figures.append(f"sequence 1 after Alt+Plus: {lasted:.2f} s")
        check(4.15 <= lasted <= 6.0, f"after Alt+Plus sequence 1 takes about 4.25 s, half "
                                     f"the default's 8.5 s ({lasted:.2f} s)")
    finally:
        program.stop()
        home.remove()


# --- Pictures -------------------------------------------------------------------------------


STEM = re.compile(r"threebody-(\d{8})-(\d{6})(-\d+)?\.png")


def save(exe, display, screen):
    home = Home()
    work = tempfile.mkdtemp(prefix="threebody-playback-render-")
    program, picture = start(exe, display, screen, home)
    try:
        to_first_page(program, picture, screen)
        # The names of this second and the next few are taken by the user's own files,
        # which must stay as they are.
        now = time.time()
        taken = {}
        for ahead in range(0, 4):
            name = time.strftime("threebody-%Y%m%d-%H%M%S.png", time.gmtime(now + ahead))
            taken[name] = f"the user's own {ahead}".encode()
            with open(os.path.join(home.pictures, name), "wb") as f:
                f.write(taken[name])
        sent = chord(screen, "Alt_L", "s")
        files = wait_for(lambda: [f for f in home.files(".png") if f not in taken], 5,
                         interval=0.002)
        latency = time.monotonic() - sent
        require(files, "Alt+S on the first page puts a picture in the pictures folder")
        figures.append(f"Alt+S to the file on disk: {1000 * latency:.0f} ms")
        check(latency < 1.0, f"the picture is on disk within a second ({1000 * latency:.0f} ms)")
        saved = files[0]
        m = STEM.fullmatch(saved)
        check(m is not None and m.group(3) == "-2",
              f"named threebody-YYYYMMDD-HHMMSS-2.png beside the user's file of that second "
              f"({saved})")
        for name, data in taken.items():
            with open(os.path.join(home.pictures, name), "rb") as f:
                check(f.read() == data, f"the user's {name} is left as it was")
        check(wait_for_title(screen, program, f"{TITLE}{DASH}saved {saved}") is not None,
              f"the title says saved {saved} ({window_title(screen, program.window)!r})")
        check(f"saved the picture as {os.path.join(home.pictures, saved)}\n" in
              program.error_text(), f"stderr names the path ({program.error_text()!r})")
        check(home.leftovers() == [], f"nothing else is left in the folder ({home.leftovers()})")
        mode, size, pixels = decode_png(os.path.join(home.pictures, saved))
        expected = decode_png(render(exe, ("--render", "page1", "--scale", "2"), work))
        check((mode, size) == ("P", (1280, 960)), f"an indexed PNG of 1280 x 960 ({mode}, {size})")
        check(pixels == expected[2], "the same pixels as threebody --render page1 --scale 2")
        time.sleep(0.3)
        check(narration(picture, shot_of(screen, picture)) and
              not second_page_shown(picture, shot_of(screen, picture)),
              "the s of Alt+S does not reach the program: the page still stands")

        # In a run: the picture holds the trails the screen showed just before the key, and
        # what it holds the screen shows just after (trails only grow in run 1).
        program.keys("x")
        require(wait_for(lambda: trails(picture, shot_of(screen, picture)) > 300, 5),
                "run 1 draws its trails")
        before = trail_points(screen_surface(picture, shot_of(screen, picture), step=2))
        chord(screen, "Alt_L", "s")
        after = trail_points(screen_surface(picture, shot_of(screen, picture), step=2))
        files = wait_for(lambda: (lambda f: f if len(f) >= 2 else None)(
            [f for f in home.files(".png") if f not in taken]), 5)
        require(files, "Alt+S in the run saves a second picture")
        run_picture = [f for f in files if f != saved][0]
        _, (w, h), px = decode_png(os.path.join(home.pictures, run_picture))
        surface = surface_of_picture(px, w, h, 2)
        held = trail_points({(sx, sy): surface[sy][sx]
                             for sy in range(0, SURFACE_H, 2) for sx in range(0, SURFACE_W, 2)})
        kept = len(before & held) / max(1, len(before))
        shown = len(held & after) / max(1, len(held))
        check(len(before) > 50 and kept >= 0.95,
              f"the run's picture holds the trails shown before the key "
              f"({100 * kept:.1f} % of {len(before)})")
        check(shown >= 0.95, f"and the screen just after shows the picture's trails "
                             f"({100 * shown:.1f} % of {len(held)})")

        # The frame rate while pictures are saved, four a second, against the same without.
        require(wait_for(lambda: second_page_shown(picture, shot_of(screen, picture)), 15),
                "run 1 ends")
        program.keys("x")  # run 2, long enough for both measures
        time.sleep(0.3)
        plain = frame_rate(screen, picture, 1.5)
        stop = threading.Event()

        def keep_saving():
            while not stop.wait(0.25):
                program.keys("alt+s", delay_ms=10)

        saver = threading.Thread(target=keep_saving)
        saver.start()
        try:
            saving = frame_rate(screen, picture, 1.5)
        finally:
            stop.set()
            saver.join()
        figures.append(f"frame rate of run 2: {plain:.1f} a second; while saving four "
                       f"pictures a second: {saving:.1f}")
        check(saving >= 0.85 * plain, f"saving pictures does not slow the picture "
                                      f"({saving:.1f} against {plain:.1f} frames a second)")
    finally:
        program.stop()
        home.remove()
        shutil.rmtree(work, ignore_errors=True)

    # A pictures folder that cannot be made (under a file, so that not even root can): the
    # picture goes to the home folder, and the title says where and why.
    home = Home('XDG_PICTURES_DIR="$HOME/a-file/Pictures"')
    with open(os.path.join(home.path, "a-file"), "w") as f:
        f.write("not a folder\n")
    program, picture = start(exe, display, screen, home)
    try:
        to_first_page(program, picture, screen)
        program.keys("alt+s")
        folder = os.path.join(home.path, "a-file", "Pictures")
        wanted = re.compile(re.escape(f"{TITLE}{DASH}saved ") + r"threebody-\d{8}-\d{6}\.png" +
                            re.escape(f" in {home.path} (cannot make {folder}: Not a directory)"))
        check(wait_for_title(screen, program, wanted) is not None,
              f"an unmakeable folder: the title says where the picture went "
              f"({window_title(screen, program.window)!r})")
        lines = program.error_text().splitlines()
        check(len(lines) == 1 and "saved the picture as " + home.path in lines[0] and
              folder in lines[0] and "Not a directory" in lines[0],
              f"and one line on stderr naming both folders and why ({lines})")
        program.keys("x")
        check(wait_for(lambda: trails(picture, shot_of(screen, picture)) > 100, 5),
              "and the program goes on: a key starts run 1")
    finally:
        program.stop()
        home.remove()


# --- Recordings ------------------------------------------------------------------------------


def gif_frames(path):
    """Each frame of a GIF as (surface-sized colour rows at 640 x 480, delay in ms)."""
    frames = []
    with Image.open(path) as im:
        size = im.size
        for frame in ImageSequence.Iterator(im):
            delay = frame.info.get("duration", 0)
            rgb = frame.convert("RGB")
            frames.append((rgb.tobytes(), delay))
    return size, frames


def census_of_rgb(data, width, x1, y1, x2, y2, step=2):
    """Counts of the palette colours in a rectangle of an RGB picture at 640 x 480."""
    counts = [0] * 16
    lookup = {c: i for i, c in enumerate(PALETTE)}
    for y in range(y1, y2, step):
        for x in range(x1, x2, step):
            o = (y * width + x) * 3
            i = lookup.get(tuple(data[o:o + 3]))
            if i is not None:
                counts[i] += 1
    return counts


def viewport_trails(data):
    # The viewport, surface rows 17-331, is rows 23-454 at 480.
    c = census_of_rgb(data, 640, 180, 24, 596, 454)
    return c[LIGHT_RED] + c[BRIGHT_WHITE] + c[LIGHT_BLUE], c[WHITE]


def record(exe, display, screen):
    home = Home()
    program, picture = start(exe, display, screen, home)
    try:
        to_first_page(program, picture, screen)
        # Recorded: the first page, run 1 with a second of held c, the second page.
        began = chord(screen, "Alt_L", "r")
        check(wait_for_title(screen, program, re.compile(
            re.escape(TITLE + DASH) + "\u25cf recording 0:0[0-9]")) is not None,
            f"Alt+R: the title says recording ({window_title(screen, program.window)!r})")
        check(wait_for_title(screen, program, TITLE + DASH + "\u25cf recording 0:01", 3),
              "and counts the seconds")
        time.sleep(0.2)
        run_began = screen.press_key("x")
        require(wait_for(lambda: trails(picture, shot_of(screen, picture)) > 300, 5),
                "run 1 draws its trails")
        run(["xdotool", "keydown", "c"], env=dict(os.environ, DISPLAY=display))
        try:
            held_rate = frame_rate(screen, picture, 1.0)  # held for this second
        finally:
            run(["xdotool", "keyup", "c"], env=dict(os.environ, DISPLAY=display))
        recording_rate = frame_rate(screen, picture, 1.5)
        require(wait_for(lambda: second_page_shown(picture, shot_of(screen, picture)), 20,
                         interval=0.02), "run 1 ends and the second page follows")
        lasted = time.monotonic() - run_began
        figures.append(f"sequence 1 while recording: {lasted:.2f} s")
        check(8.3 <= lasted <= 9.5, f"while recording sequence 1 keeps its 8.5 s "
                                    f"({lasted:.2f} s)")
        time.sleep(0.3)
        stopped = chord(screen, "Alt_L", "r")
        recorded = stopped - began
        files = wait_file(home, ".gif", 1)
        require(files, "Alt+R again puts a GIF in the pictures folder")
        name = files[0]
        check(re.fullmatch(r"threebody-\d{8}-\d{6}\.gif", name) is not None,
              f"named threebody-YYYYMMDD-HHMMSS.gif ({name})")
        check(wait_for_title(screen, program, f"{TITLE}{DASH}saved {name}") is not None,
              f"the title says saved {name} ({window_title(screen, program.window)!r})")
        check(f"saved the recording as {os.path.join(home.pictures, name)}" in
              program.error_text(), "stderr names the path")

        size, frames = gif_frames(os.path.join(home.pictures, name))
        check(size == (640, 480), f"the recording is 640 x 480 ({size})")
        total = sum(d for _, d in frames) / 1000
        # Start and stop are timed at the keys going out; each is seen by the window within
        # a frame or two of that (the latency test holds a key's effect under 0.25 s), so
        # 0.15 s either way covers them.
        check(abs(total - recorded) <= 0.15,
              f"its delays add up to the time recorded ({total:.2f} s against {recorded:.2f} s)")
        check(all(d % 40 == 0 for _, d in frames[:-1]),
              f"every frame but the last lasts whole samples of 4/100 s "
              f"({sorted(set(d for _, d in frames))[:8]} ms)")
        counts = [viewport_trails(data) for data, _ in frames]
        check(counts[0][1] > 100 and counts[0][0] == 0, "the first frame is the first page")
        check(counts[-1][1] > 100 and counts[-1][0] == 0, "the last frame is the second page")
        # Run 1's trails only grow, but for a wipe, which leaves the discs alone: each frame
        # with fewer trail pixels than the one before shows one. The first press wipes, and
        # the key repeats after the server's delay (660 ms) 25 times a second.
        wipes = sum(1 for a, b in zip(counts, counts[1:]) if b[0] < a[0] and b[0] > 0)
        long_wipes = sum(1 for a, b in zip(counts, counts[1:]) if b[0] < a[0] / 4)
        check(wipes >= 4 and long_wipes >= 1,
              f"the frames show the wipes of the held c ({wipes}, {long_wipes} of long trails; "
              f"trail pixels {[c[0] for c in counts]})")
        check(len(frames) >= 0.8 * 25 * lasted,
              f"a frame for (nearly) every sample while the run moves ({len(frames)} frames)")

        # The frame rate of a run recorded against one not recorded.
        program.keys("x")  # run 2, not recorded
        time.sleep(0.3)
        plain = frame_rate(screen, picture, 1.5)
        figures.append(f"frame rate of a run: {plain:.1f} a second; recorded: "
                       f"{recording_rate:.1f} (with c held: {held_rate:.1f})")
        check(recording_rate >= 0.85 * plain, f"recording does not slow the picture "
                                              f"({recording_rate:.1f} against {plain:.1f})")

        # A pause while recording is one long frame.
        program.keys("alt+r")
        require(wait_for_title(screen, program, re.compile(".*recording.*")), "recording again")
        time.sleep(0.3)
        program.keys("alt+p")
        paused_at = time.monotonic()
        require(wait_for_title(screen, program, re.compile(".*paused.*")), "paused")
        time.sleep(2)
        program.keys("alt+p")
        paused_for = time.monotonic() - paused_at
        time.sleep(0.3)
        program.keys("alt+r")
        files = wait_file(home, ".gif", 2)
        require(files, "a second recording")
        size, frames = gif_frames(os.path.join(home.pictures, [f for f in files if f != name][0]))
        longest = max(d for _, d in frames) / 1000
        check(abs(longest - paused_for) <= 0.2,
              f"a pause while recording is one frame as long as the pause ({longest:.2f} s "
              f"against {paused_for:.2f} s)")
    finally:
        program.stop()
        home.remove()


class LimitedProgram(Program):
    """The program started with preexec run in the child first (a resource limit)."""

    def __init__(self, exe, display, env, preexec):
        env = dict(os.environ, DISPLAY=display, **env)
        env.pop("WAYLAND_DISPLAY", None)
        self.stderr = tempfile.TemporaryFile()
        self.terminal = None
        self.process = subprocess.Popen([exe], env=env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=self.stderr,
                                        preexec_fn=preexec)
        self.display = display
        self.window = None


def record_ends(exe, display, screen):
    """A recording open when the program ends is finished and saved."""
    for how in ("the break", "closing the window", "SIGTERM"):
        home = Home()
        program, picture = start(exe, display, screen, home)
        try:
            program.keys("alt+r")
            require(wait_for_title(screen, program, re.compile(".*recording 0:01"), 4),
                    f"{how}: recording")
            if how == "the break":
                program.keys("ctrl+Pause")
            elif how == "closing the window":
                screen.ask_to_close(int(program.window))
            else:
                program.process.send_signal(signal.SIGTERM)
            status = program.wait(5)
            check(status == 0, f"{how} ends a recording program with status 0 ({status})")
            files = home.files(".gif")
            check(len(files) == 1, f"{how}: the recording is saved ({files})")
            if files:
                size, frames = gif_frames(os.path.join(home.pictures, files[0]))
                total = sum(d for _, d in frames) / 1000
                check(size == (640, 480) and total >= 1.0,
                      f"{how}: and decodes, {len(frames)} frames over {total:.2f} s")
            check(home.leftovers() == [], f"{how}: nothing else is left ({home.leftovers()})")
        finally:
            program.stop()
            home.remove()

    # A recording that cannot be written: files may grow to 16 KiB only, and a larger write
    # fails with EFBIG (as a full disk fails with ENOSPC).
    home = Home()

    def small_files():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (16384, 16384))

    program = LimitedProgram(exe, display, home.env(), small_files)
    try:
        x, y, w, h = program.find_window()
        picture = Picture(x, y, w, h)
        require(wait_for(lambda: picture.colour_at(shot_of(screen, picture), 20, 20) ==
                         LIGHT_BLUE, 20), "the picture comes up")
        to_first_page(program, picture, screen)
        program.keys("alt+r")
        time.sleep(0.2)
        program.keys("x")
        run(["xdotool", "keydown", "c"], env=dict(os.environ, DISPLAY=display))
        try:
            said = wait_for_title(screen, program, TITLE + DASH + "could not record in " +
                                  home.pictures + ": File too large", 15)
        finally:
            run(["xdotool", "keyup", "c"], env=dict(os.environ, DISPLAY=display))
        check(said is not None, f"a recording that cannot be written says so in the title "
                                f"({window_title(screen, program.window)!r})")
        check(wait_for_title(screen, program, re.compile(".*recording.*"), 4) is None,
              "and stops: the title no longer says recording")
        lines = program.error_text().splitlines()
        check(len(lines) == 1 and "could not record" in lines[0] and "File too large" in lines[0],
              f"one line on stderr ({lines})")
        check(home.files(".gif") == [] and home.leftovers() == [],
              f"nothing is left in the folder ({os.listdir(home.pictures)})")
        check(program.process.poll() is None and
              trails(picture, shot_of(screen, picture)) > 0, "and the program goes on")
    finally:
        program.stop()
        home.remove()


# --- Walks ---------------------------------------------------------------------------------


def matches_render(picture, s, surface, others=()):
    """The share of points where the screen shows the rendered surface's colour: on a grid
    over the whole picture, and at points where the other screens differ from it (their
    texts), so that two pages alike but for their text are told apart. The lower share."""
    grid = [(sx, sy) for sy in range(3, SURFACE_H, 9) for sx in range(3, SURFACE_W, 9)]
    telling = [(sx, sy) for sy in range(SURFACE_H) for sx in range(SURFACE_W)
               if any(o[sy][sx] != surface[sy][sx] for o in others)]
    telling = telling[::max(1, len(telling) // 400)]
    shares = []
    for points in (grid, telling):
        if points:
            same = sum(picture.colour_at(s, sx, sy) == surface[sy][sx] for sx, sy in points)
            shares.append(same / len(points))
    return min(shares)


STORY = '''intro = ["A story of two sequences,", "walked through in the window."]

[[sequence]]
narration = ["First: the figure eight,", "for one second."]
masses = [1, 1, 1]
positions = [[0.97000436, -0.24308753], [-0.97000436, 0.24308753], [0, 0]]
velocities = [[0.466203685, 0.43236573], [0.466203685, 0.43236573], [-0.93240737, -0.86473146]]
step = 0.001
end = 1

[[sequence]]
narration = ["Second: the same", "at twice the width,", "for another second."]
masses = [1, 1, 1]
positions = [[0.97000436, -0.24308753], [-0.97000436, 0.24308753], [0, 0]]
velocities = [[0.466203685, 0.43236573], [0.466203685, 0.43236573], [-0.93240737, -0.86473146]]
step = 0.001
end = 1
window = 3
'''


def rendered(exe, args, work, screen_name):
    path = render(exe, (*args, "--render", screen_name), work)
    with Image.open(path) as im:
        w, h = im.size
        px = bytes(im.getdata())
    return [list(px[y * w:(y + 1) * w]) for y in range(h)]


def walks(exe, display, screen):
    work = tempfile.mkdtemp(prefix="threebody-playback-walk-")
    home = Home()
    try:
        # --start 7: page 7 is the first thing shown.
        page7 = rendered(exe, ("--start", "7"), work, "page7")
        others = [rendered(exe, (), work, name) for name in ("page6", "page8")]
        program, picture = start(exe, display, screen, home, args=("--start", "7"))
        try:
            share = wait_for(lambda: (lambda m: m if m > 0.98 else None)(
                matches_render(picture, shot_of(screen, picture), page7, others)), 5)
            check(share is not None, "--start 7 shows page 7 first (as --render page7 draws "
                                     f"it, {100 * (share or 0):.1f} % of points)")
        finally:
            program.stop()

        story = os.path.join(work, "two.toml")
        with open(story, "w") as f:
            f.write(STORY)
        screens = {name: rendered(exe, ("--story", story), work, name)
                   for name in ("title", "intro", "page1", "page2", "credits")}
        program, picture = start(exe, display, screen, home, args=("--story", story))
        try:
            def shows(name):
                others = [v for k, v in screens.items() if k != name]
                return wait_for(lambda: matches_render(picture, shot_of(screen, picture),
                                                       screens[name], others) > 0.98, 5)

            def runs():
                return wait_for(lambda: (lambda s: trails(picture, s) > 50 and
                                         viewport_census(picture, s)[WHITE] == 0)(
                    shot_of(screen, picture)), 5)

            check(shows("title"), "the story: the title first")
            program.keys("x")
            check(shows("intro"), "then the story's introduction")
            program.keys("x")
            check(shows("page1"), "then its first page")
            program.keys("x")
            check(runs(), "then run 1")
            check(shows("page2"), "then, the run over by itself, the second page")
            program.keys("x")
            check(runs(), "then run 2")
            check(shows("credits"), "then the credits")
        finally:
            program.stop()
    finally:
        home.remove()
        shutil.rmtree(work, ignore_errors=True)


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    exe = os.path.abspath(sys.argv[1])
    walk = {"--pause": pause, "--pace": pace, "--save": save, "--record": record,
            "--record-ends": record_ends, "--walks": walks}[sys.argv[2]]
    missing = missing_tools(("Xvfb", "xdotool"))
    if Image is None:
        missing = (missing or "FAIL  ") + " missing Pillow: install the Debian package python3-pil"
    if missing:
        print(missing)
        return 1
    return walk_on_xvfb([functools.partial(walk, exe)])


if __name__ == "__main__":
    sys.exit(main())
