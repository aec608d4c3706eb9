"""The window's captures, end to end under a virtual X server: a picture of the screen
(Alt+S) and a recording of it (Alt+R). Pictures go to a pictures folder in a scratch HOME; PNG
and GIF files are decoded with Pillow. Tests marked `timing` measure time.
"""

import os
import re
import resource
import signal
import threading
import time

import pytest

try:
    from PIL import Image, ImageSequence
except ImportError:  # the display fixture fails, naming python3-pil
    Image = ImageSequence = None

from window_fixtures import EFFECT_S, shot_of, wait_for_title
from window_screens import (decode_png, drawing_trails, frame_rate, hold_key, in_a_run,
                            into_run_1, narration, render, second_page_shown, shows,
                            to_first_page, trails)
from x_screen import (BRIGHT_WHITE, LIGHT_BLUE, LIGHT_RED, PALETTE, SURFACE_H, SURFACE_W, TITLE,
                      WHITE, wait_for)

DASH = " \u2014 "
timing = pytest.mark.timing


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
    """The surface as the screen shows it, sampled every step pixels."""
    return {(sx, sy): picture.colour_at(s, sx, sy)
            for sy in range(0, SURFACE_H, step) for sx in range(0, SURFACE_W, step)}


TRAIL_COLOURS = (LIGHT_RED, BRIGHT_WHITE, LIGHT_BLUE)


def trail_points(cells):
    return {p for p, c in cells.items() if c in TRAIL_COLOURS and 180 <= p[0] <= 596 and
            17 <= p[1] <= 331}


def wait_file(home, extension, count, timeout=EFFECT_S):
    return wait_for(lambda: (lambda f: f if len(f) >= count else None)(home.files(extension)),
                    timeout, interval=0.005)


def gif_frames(path):
    """Each frame of a GIF as (RGB bytes at 640 x 480, delay in ms)."""
    frames = []
    with Image.open(path) as im:
        size = im.size
        for frame in ImageSequence.Iterator(im):
            frames.append((frame.convert("RGB").tobytes(), frame.info.get("duration", 0)))
    return size, frames


def census_of_rgb(data, width, x1, y1, x2, y2, step=2):
    """Counts of the palette colours in a rectangle of an RGB picture."""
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



# --- Pictures -------------------------------------------------------------------------------


STEM = re.compile(r"threebody-(\d{8})-(\d{6})(-\d+)?\.png")


def users_files(home):
    """The names of this second and the next few, taken by the user's own files, which must
    stay as they are."""
    now = time.time()
    taken = {}
    for ahead in range(0, 4):
        name = time.strftime("threebody-%Y%m%d-%H%M%S.png", time.gmtime(now + ahead))
        taken[name] = f"the user's own {ahead}".encode()
        with open(os.path.join(home.pictures, name), "wb") as f:
            f.write(taken[name])
    return taken


def new_pictures(home, taken, count=1, timeout=EFFECT_S):
    return wait_for(lambda: (lambda f: f if len(f) >= count else None)(
        [f for f in home.files(".png") if f not in taken]), timeout, interval=0.002)


def test_alt_s_saves_the_page_beside_the_users_files(threebody, launch, screen, home, scratch):
    program = launch()
    to_first_page(program, screen)
    taken = users_files(home)
    screen.chord("Alt_L", "s")
    files = new_pictures(home, taken)
    assert files, "Alt+S on the first page puts a picture in the pictures folder"
    saved = files[0]
    m = STEM.fullmatch(saved)
    assert m is not None and m.group(3) == "-2", \
        f"named threebody-YYYYMMDD-HHMMSS-2.png beside the user's file of that second ({saved})"
    for name, data in taken.items():
        with open(os.path.join(home.pictures, name), "rb") as f:
            assert f.read() == data, f"the user's {name} is left as it was"
    assert wait_for_title(screen, program, f"{TITLE}{DASH}saved {saved}") is not None, \
        f"the title says saved {saved} ({screen.title(program.window)!r})"
    assert f"saved the picture as {os.path.join(home.pictures, saved)}\n" in \
        program.error_text(), f"stderr names the path ({program.error_text()!r})"
    assert home.leftovers() == [], f"nothing else is left in the folder ({home.leftovers()})"
    mode, size, pixels = decode_png(os.path.join(home.pictures, saved))
    expected = decode_png(render(threebody, ("--render", "page1", "--scale", "2"), scratch))
    assert (mode, size) == ("P", (1280, 960)), f"an indexed PNG of 1280 x 960 ({mode}, {size})"
    assert pixels == expected[2], "the same pixels as threebody --render page1 --scale 2"


def test_the_s_of_alt_s_does_not_reach_the_program(launch, screen, home):
    program = launch()
    to_first_page(program, screen)
    screen.chord("Alt_L", "s")
    assert wait_for_title(screen, program, re.compile(re.escape(TITLE + DASH) + "saved .*")), \
        "Alt+S is taken: the title says saved"
    # The s came with the chord; had it reached the program the page would turn within a
    # frame or two. Half a second of grabs shows the page standing.
    turned = wait_for(lambda: not narration(program, shot_of(screen, program)) or
                      second_page_shown(program, shot_of(screen, program)), 0.5)
    assert turned is None, "the s of Alt+S does not reach the program: the page still stands"


def test_a_picture_in_a_run_holds_what_the_screen_shows(launch, screen, home):
    # In a run the picture holds the trails the screen showed just before the key, and what
    # it holds the screen shows just after (trails only grow in run 1).
    program = launch()
    into_run_1(program, screen, least=300)
    picture = program.picture
    before = trail_points(screen_surface(picture, shot_of(screen, program), step=2))
    screen.chord("Alt_L", "s")
    after = trail_points(screen_surface(picture, shot_of(screen, program), step=2))
    files = wait_file(home, ".png", 1)
    assert files, "Alt+S in the run saves a picture"
    _, (w, h), px = decode_png(os.path.join(home.pictures, files[0]))
    assert (w, h) == (1280, 960), f"the picture is 1280 x 960 ({w} x {h})"
    surface = surface_of_picture(px, w, h, 2)
    held = trail_points({(sx, sy): surface[sy][sx]
                         for sy in range(0, SURFACE_H, 2) for sx in range(0, SURFACE_W, 2)})
    kept = len(before & held) / max(1, len(before))
    shown = len(held & after) / max(1, len(held))
    assert len(before) > 50 and kept >= 0.95, \
        f"the run's picture holds the trails shown before the key ({100 * kept:.1f} % of " \
        f"{len(before)})"
    assert shown >= 0.95, \
        f"and the screen just after shows the picture's trails ({100 * shown:.1f} % of {len(held)})"


@timing
def test_a_picture_is_on_disk_within_a_second(launch, screen, home, figure):
    program = launch()
    to_first_page(program, screen)
    sent = screen.chord("Alt_L", "s")
    files = new_pictures(home, {})
    latency = time.monotonic() - sent
    assert files, "Alt+S puts a picture in the pictures folder"
    figure(f"Alt+S to the file on disk: {1000 * latency:.0f} ms")
    assert latency < 1.0, f"the picture is on disk within a second ({1000 * latency:.0f} ms)"


@timing
def test_saving_pictures_does_not_slow_the_picture(launch, screen, figure):
    program = launch()
    into_run_1(program, screen)
    program.keys("n")
    assert shows(screen, program, second_page_shown), "n ends run 1"
    program.keys("x")  # run 2, long enough for both measures
    assert shows(screen, program, in_a_run), "run 2 is on"
    plain = frame_rate(screen, program, 1.5)
    stop = threading.Event()

    def keep_saving():
        while not stop.wait(0.25):
            program.keys("alt+s", delay_ms=10)

    saver = threading.Thread(target=keep_saving)
    saver.start()
    try:
        saving = frame_rate(screen, program, 1.5)
    finally:
        stop.set()
        saver.join()
    figure(f"frame rate of run 2: {plain:.1f} a second; while saving four pictures a second: "
           f"{saving:.1f}")
    assert saving >= 0.85 * plain, \
        f"saving pictures does not slow the picture ({saving:.1f} against {plain:.1f} a second)"


def test_an_unmakeable_pictures_folder_sends_the_picture_home(launch, screen, home):
    # A pictures folder under a file, so that not even root can make it: the picture goes to
    # the home folder, and the title says where and why.
    with open(home.config + "/user-dirs.dirs", "w") as f:
        f.write('XDG_PICTURES_DIR="$HOME/a-file/Pictures"\n')
    with open(os.path.join(home.path, "a-file"), "w") as f:
        f.write("not a folder\n")
    program = launch()
    to_first_page(program, screen)
    program.keys("alt+s")
    folder = os.path.join(home.path, "a-file", "Pictures")
    wanted = re.compile(re.escape(f"{TITLE}{DASH}saved ") + r"threebody-\d{8}-\d{6}\.png" +
                        re.escape(f" in {home.path} (cannot make {folder}: Not a directory)"))
    assert wait_for_title(screen, program, wanted) is not None, \
        f"the title says where the picture went ({screen.title(program.window)!r})"
    lines = program.error_text().splitlines()
    assert len(lines) == 1 and "saved the picture as " + home.path in lines[0] and \
        folder in lines[0] and "Not a directory" in lines[0], \
        f"one line on stderr naming both folders and why ({lines})"
    program.keys("x")
    assert shows(screen, program, drawing_trails(100)), "the program goes on: a key starts run 1"



# --- Recordings ------------------------------------------------------------------------------


RECORDING = re.compile(re.escape(TITLE + DASH) + "\u25cf recording 0:0[0-9]")


def test_a_recording_is_saved_named_and_told(launch, screen, home):
    program = launch()
    to_first_page(program, screen)
    screen.chord("Alt_L", "r")
    assert wait_for_title(screen, program, RECORDING) is not None, \
        f"Alt+R: the title says recording ({screen.title(program.window)!r})"
    assert wait_for_title(screen, program, TITLE + DASH + "\u25cf recording 0:01"), \
        "and counts the seconds"
    screen.chord("Alt_L", "r")
    files = wait_file(home, ".gif", 1)
    assert files, "Alt+R again puts a GIF in the pictures folder"
    name = files[0]
    assert re.fullmatch(r"threebody-\d{8}-\d{6}\.gif", name), \
        f"named threebody-YYYYMMDD-HHMMSS.gif ({name})"
    assert wait_for_title(screen, program, f"{TITLE}{DASH}saved {name}") is not None, \
        f"the title says saved {name} ({screen.title(program.window)!r})"
    assert f"saved the recording as {os.path.join(home.pictures, name)}" in \
        program.error_text(), "stderr names the path"
    assert home.leftovers() == [], f"nothing else is left ({home.leftovers()})"
    size, frames = gif_frames(os.path.join(home.pictures, name))
    assert size == (640, 480), f"the recording is 640 x 480 ({size})"
    total = sum(d for _, d in frames) / 1000
    assert total >= 1.0, f"it lasts the second and more recorded ({total:.2f} s)"
    assert all(viewport_trails(data)[1] > 100 and viewport_trails(data)[0] == 0
               for data, _ in frames), "every frame is the first page"


@timing
def test_a_recording_of_a_run(launch, screen, display, home, figure):
    program = launch()
    to_first_page(program, screen)
    # Recorded: the first page, run 1 with a second of held c, the second page.
    began = screen.chord("Alt_L", "r")
    assert wait_for_title(screen, program, RECORDING) is not None, "Alt+R: recording"
    run_began = screen.press_key("x")
    assert shows(screen, program, drawing_trails(300)), "run 1 draws its trails"
    with hold_key(display, "c"):
        held_rate = frame_rate(screen, program, 1.0)  # held for this second
    recording_rate = frame_rate(screen, program, 1.5)
    assert shows(screen, program, second_page_shown, 20), "run 1 ends and the second page follows"
    lasted = time.monotonic() - run_began
    figure(f"sequence 1 while recording: {lasted:.2f} s")
    assert 8.3 <= lasted <= 9.5, f"while recording sequence 1 keeps its 8.5 s ({lasted:.2f} s)"
    stopped = screen.chord("Alt_L", "r")
    recorded = stopped - began
    files = wait_file(home, ".gif", 1)
    assert files, "Alt+R again puts a GIF in the pictures folder"
    size, frames = gif_frames(os.path.join(home.pictures, files[0]))
    assert size == (640, 480), f"the recording is 640 x 480 ({size})"
    total = sum(d for _, d in frames) / 1000
    # Start and stop are timed at the keys going out; each is seen by the window within a
    # frame or two of that (the latency test holds a key's effect under 0.25 s), so 0.15 s
    # either way covers them. A screen that changed after the last sample ends the recording
    # one sample after the next: up to 0.08 s more.
    assert -0.15 <= total - recorded <= 0.23, \
        f"its delays add up to the time recorded ({total:.2f} s against {recorded:.2f} s)"
    assert all(d % 40 == 0 for _, d in frames[:-1]), \
        f"every frame but the last lasts whole samples of 4/100 s " \
        f"({sorted(set(d for _, d in frames))[:8]} ms)"
    counts = [viewport_trails(data) for data, _ in frames]
    assert counts[0][1] > 100 and counts[0][0] == 0, "the first frame is the first page"
    assert counts[-1][1] > 100 and counts[-1][0] == 0, "the last frame is the second page"
    # Run 1's trails only grow, but for a wipe, which leaves the discs alone: each frame with
    # fewer trail pixels than the one before shows one. The first press wipes, and the key
    # repeats after the server's delay (660 ms) 25 times a second.
    wipes = sum(1 for a, b in zip(counts, counts[1:]) if b[0] < a[0] and b[0] > 0)
    long_wipes = sum(1 for a, b in zip(counts, counts[1:]) if b[0] < a[0] / 4)
    assert wipes >= 4 and long_wipes >= 1, \
        f"the frames show the wipes of the held c ({wipes}, {long_wipes} of long trails; " \
        f"trail pixels {[c[0] for c in counts]})"
    assert len(frames) >= 0.8 * 25 * lasted, \
        f"a frame for (nearly) every sample while the run moves ({len(frames)} frames)"

    # The frame rate of a run recorded against one not recorded.
    program.keys("x")  # run 2, not recorded
    assert shows(screen, program, in_a_run), "run 2 is on"
    plain = frame_rate(screen, program, 1.5)
    figure(f"frame rate of a run: {plain:.1f} a second; recorded: {recording_rate:.1f} "
           f"(with c held: {held_rate:.1f})")
    assert recording_rate >= 0.85 * plain, \
        f"recording does not slow the picture ({recording_rate:.1f} against {plain:.1f})"


@timing
def test_a_pause_while_recording_is_one_frame(launch, screen, home):
    program = launch()
    into_run_1(program, screen)
    program.keys("alt+r")
    assert wait_for_title(screen, program, RECORDING), "recording"
    program.keys("alt+p")
    paused_at = time.monotonic()
    assert wait_for_title(screen, program, re.compile(".*paused.*")), "paused"
    time.sleep(2)  # the pause, whose length the recording is to keep
    program.keys("alt+p")
    paused_for = time.monotonic() - paused_at
    assert wait_for_title(screen, program, RECORDING), "resumed, still recording"
    program.keys("alt+r")
    files = wait_file(home, ".gif", 1)
    assert files, "the recording is saved"
    _, frames = gif_frames(os.path.join(home.pictures, files[0]))
    longest = max(d for _, d in frames) / 1000
    assert abs(longest - paused_for) <= 0.2, \
        f"a pause while recording is one frame as long as the pause ({longest:.2f} s against " \
        f"{paused_for:.2f} s)"


@pytest.mark.parametrize("how", ["the break", "closing the window", "SIGTERM"])
def test_a_recording_open_at_the_end_is_saved(launch, screen, home, how):
    program = launch()
    program.keys("alt+r")
    assert wait_for_title(screen, program, re.compile(".*recording 0:01")), "recording"
    if how == "the break":
        program.keys("ctrl+Pause")
    elif how == "closing the window":
        screen.ask_to_close(int(program.window))
    else:
        program.process.send_signal(signal.SIGTERM)
    status = program.wait(EFFECT_S)
    assert status == 0, f"{how} ends a recording program with status 0 ({status})"
    files = home.files(".gif")
    assert len(files) == 1, f"the recording is saved ({files})"
    size, frames = gif_frames(os.path.join(home.pictures, files[0]))
    total = sum(d for _, d in frames) / 1000
    assert size == (640, 480) and total >= 1.0, \
        f"and decodes, {len(frames)} frames over {total:.2f} s"
    assert home.leftovers() == [], f"nothing else is left ({home.leftovers()})"


def test_a_recording_that_cannot_be_written_says_so(launch, screen, display, home):
    # Files may grow to 16 KiB only, and a larger write fails with EFBIG (as a full disk
    # fails with ENOSPC).
    def small_files():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (16384, 16384))

    program = launch(preexec=small_files)
    to_first_page(program, screen)
    program.keys("alt+r")
    assert wait_for_title(screen, program, RECORDING), "recording"
    program.keys("x")
    with hold_key(display, "c"):
        said = wait_for_title(screen, program,
                              TITLE + DASH + "could not record in " + home.pictures +
                              ": File too large")
    assert said is not None, \
        f"a recording that cannot be written says so in the title ({screen.title(program.window)!r})"
    assert wait_for_title(screen, program, re.compile(".*\u25cf recording.*"), 4) is None, \
        "and stops: the title no longer says recording"
    lines = program.error_text().splitlines()
    assert len(lines) == 1 and "could not record" in lines[0] and "File too large" in lines[0], \
        f"one line on stderr ({lines})"
    assert home.files(".gif") == [] and home.leftovers() == [], \
        f"nothing is left in the folder ({os.listdir(home.pictures)})"
    assert program.process.poll() is None and trails(program, shot_of(screen, program)) > 0, \
        "and the program goes on"

