"""The window's playback controls, end to end under a virtual X server: pause, the pace, a
picture of the screen (Alt+S), a recording of it (Alt+R), --start and a story file walked
through. The title is read from the window's _NET_WM_NAME; pictures go to a pictures folder
in a scratch HOME; PNG and GIF files are decoded with Pillow. Tests marked `timing` measure
time or processor use.
"""

import os
import re
import resource
import signal
import subprocess
import threading
import time

import pytest

try:
    from PIL import Image, ImageSequence
except ImportError:  # the display fixture fails, naming python3-pil
    Image = ImageSequence = None

from x_screen import (BRIGHT_WHITE, LIGHT_BLUE, LIGHT_RED, PALETTE, SURFACE_H, SURFACE_W, TITLE,
                      WHITE, viewport_census, wait_for)
from window_fixtures import shot_of, steady_picture, unchanged_over, wait_for_title

DASH = " \u2014 "
PLAIN = TITLE
PAUSED = TITLE + DASH + "paused"
timing = pytest.mark.timing


# --- What the screen shows ----------------------------------------------------------------


def narration(program, s):
    v = viewport_census(program.picture, s)
    return v[WHITE] > 100 and v[LIGHT_RED] == 0


def trails(program, s):
    c = viewport_census(program.picture, s)
    return c[LIGHT_RED] + c[BRIGHT_WHITE] + c[LIGHT_BLUE]


def second_page_shown(program, s):
    # The second page is told from the first by its third line, on row 12.
    return narration(program, s) and program.picture.cells(s, 12, 30, 65)[WHITE] > 20


def shows(screen, program, predicate, timeout=5, interval=0.02):
    """Whether the screen comes to show what predicate(program, shot) looks for."""
    return wait_for(lambda: predicate(program, shot_of(screen, program)), timeout,
                    interval=interval) is not None


def drawing_trails(least):
    return lambda program, s: trails(program, s) > least


def in_a_run(program, s):
    return trails(program, s) > 50 and viewport_census(program.picture, s)[WHITE] == 0


def to_first_page(program, screen):
    """From the title, two keys: the first narration page with its panel."""
    program.keys("x", "x")
    assert shows(screen, program, lambda p, s: narration(p, s) and p.picture.census(
        s, 8, 154, 159, 279)[WHITE] > 50), "the first page comes up, with the panel"


def into_run_1(program, screen, least=100):
    to_first_page(program, screen)
    program.keys("x")
    assert shows(screen, program, drawing_trails(least)), "run 1 draws its trails"


def frame_rate(screen, program, seconds):
    """Changes of the viewport seen per second: the frames the window shows, as far as
    screenshots every few milliseconds can tell them apart."""
    picture = program.picture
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


def hold_key(display, key):
    """Holds key down while the with-block runs."""
    class Held:
        def __enter__(self):
            subprocess.run(["xdotool", "keydown", key], env=display.env, timeout=10)

        def __exit__(self, *exc):
            subprocess.run(["xdotool", "keyup", key], env=display.env, timeout=10)
    return Held()


# --- Pictures and recordings -----------------------------------------------------------------


def decode_png(path):
    with Image.open(path) as im:
        return im.mode, im.size, im.tobytes()


def render(threebody, args, folder):
    path = os.path.join(folder, "render.png")
    r = subprocess.run([threebody, *args, "-o", path], capture_output=True, text=True,
                       timeout=60)
    assert r.returncode == 0, f"threebody {' '.join(args)} renders ({r.stderr.strip()})"
    return path


def rendered(threebody, args, folder, screen_name):
    """The surface --render draws for one screen, as rows of colour numbers."""
    _, (w, h), px = decode_png(render(threebody, (*args, "--render", screen_name), folder))
    return [list(px[y * w:(y + 1) * w]) for y in range(h)]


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


def wait_file(home, extension, count, timeout=5):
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


def long_story(folder):
    """A long run, which unpaced still lasts some seconds: the figure eight to time 2000."""
    path = os.path.join(folder, "long.toml")
    head, first = STORY.split("[[sequence]]")[:2]
    with open(path, "w") as f:
        f.write(head + "[[sequence]]" + first.replace("end = 1", "end = 2000"))
    return path


# --- Pause ----------------------------------------------------------------------------------


def paused_and_settled(screen, program):
    """Alt+P, the title saying so, and the picture standing: the frame in flight at the key
    may still be shown, then nothing moves. Returns the picture's bytes."""
    program.keys("alt+p")
    assert wait_for_title(screen, program, PAUSED) is not None, \
        f"Alt+P: the title says paused ({screen.title(program.window)!r})"
    steady = steady_picture(screen, program)
    assert steady is not None, "the paused picture settles"
    return steady


def test_pause_freezes_a_run(launch, screen):
    program = launch()
    into_run_1(program, screen)
    steady = paused_and_settled(screen, program)
    # Standing still can only be shown by watching: a second of grabs, all the same.
    assert unchanged_over(screen, program, steady, 1.0), "paused, the picture stands for a second"


def test_pause_again_resumes_and_pauses(launch, screen):
    program = launch()
    into_run_1(program, screen)
    steady = paused_and_settled(screen, program)
    program.keys("alt+p")
    assert wait_for(lambda: shot_of(screen, program).data != steady, 2), \
        "Alt+P again resumes: the run moves on"
    assert wait_for_title(screen, program, PLAIN) is not None, "and the title is plain again"
    steady = paused_and_settled(screen, program)
    assert unchanged_over(screen, program, steady, 0.5), "paused again, it stands again"


def test_key_typed_while_paused_acts_on_resuming(launch, screen):
    program = launch()
    into_run_1(program, screen)
    steady = paused_and_settled(screen, program)
    # n would end the run. Paused, nothing shows whether it has arrived: the picture is
    # watched for a stretch instead, and must not change.
    program.keys("n")
    assert unchanged_over(screen, program, steady, 0.3), "n typed while paused changes nothing yet"
    program.keys("Pause")
    assert wait_for_title(screen, program, PLAIN) is not None, \
        "Pause resumes: the title is plain again"
    assert shows(screen, program, second_page_shown, 3), \
        "and the n typed meanwhile ends run 1: the second page comes"


def to_second_page_paused(program, screen):
    into_run_1(program, screen)
    program.keys("n")
    assert shows(screen, program, second_page_shown, 3), "n ends run 1: the second page"
    program.keys("Pause")
    assert wait_for_title(screen, program, PAUSED) is not None, "Pause pauses on a page"


def test_key_on_a_paused_page_does_not_turn_it(launch, screen):
    program = launch()
    to_second_page_paused(program, screen)
    steady = steady_picture(screen, program)
    program.keys("x")
    # A turned page would show within a frame or two; half a second of grabs shows none.
    assert unchanged_over(screen, program, steady, 0.5) and \
        second_page_shown(program, shot_of(screen, program)), \
        "a key on a paused page does not turn it"


def test_break_ends_a_paused_program(launch, screen):
    program = launch()
    into_run_1(program, screen)
    paused_and_settled(screen, program)
    program.keys("ctrl+Pause")
    status = program.wait(3)
    assert status == 0, f"Ctrl+Pause ends a paused program with status 0 ({status})"
    assert program.error_text() == "", f"and says nothing ({program.error_text()!r})"


def test_unpaced_run_paused_stands_and_closes(launch, screen, home):
    # Unpaced, a run polls without ever sleeping for the pace: paused, it stands all the same.
    program = launch("--rate", "max", "--story", long_story(home.path))
    into_run_1(program, screen)
    steady = paused_and_settled(screen, program)
    assert unchanged_over(screen, program, steady, 1.0), \
        "an unpaced run paused stands for a second"
    screen.ask_to_close(int(program.window))
    status = program.wait(3)
    assert status == 0, f"closing the window ends a paused program with status 0 ({status})"


@timing
@pytest.mark.parametrize("rate", ["paced", "unpaced"])
def test_paused_run_rests_the_processor(launch, screen, home, figure, rate):
    args = () if rate == "paced" else ("--rate", "max", "--story", long_story(home.path))
    program = launch(*args)
    to_first_page(program, screen)
    figure(f"processor use of a waiting page, not paused ({rate}): "
           f"{100 * program.cpu_share(3):.2f} % of a core")
    program.keys("x")
    assert shows(screen, program, drawing_trails(100)), "run 1 draws its trails"
    paused_and_settled(screen, program)
    share = program.cpu_share(3)
    figure(f"processor use of a paused {rate} run: {100 * share:.2f} % of a core")
    assert share < 0.005, f"a paused window uses under 0.5 % of a core ({100 * share:.2f} %)"


@timing
def test_paused_page_rests_the_processor(launch, screen, figure):
    program = launch()
    to_second_page_paused(program, screen)
    share = program.cpu_share(3)
    figure(f"processor use of the second page, paused: {100 * share:.2f} % of a core")
    assert share < 0.005, f"a paused page uses under 0.5 % of a core ({100 * share:.2f} %)"


# --- Pace -----------------------------------------------------------------------------------


def test_pace_keys_say_the_rate_and_leave_the_page(launch, screen):
    program = launch()
    to_first_page(program, screen)
    # From the default 2,000 steps a second.
    for keys, rate in (("alt+plus", "4,000"), ("alt+equal", "8,000"),
                       ("alt+KP_Add", "16,000"), ("alt+minus", "8,000"),
                       ("alt+KP_Subtract", "4,000"), ("alt+0", "2,000"),
                       ("alt+plus", "4,000")):
        program.keys(keys)
        wanted = f"{TITLE}{DASH}{rate} steps a second"
        assert wait_for_title(screen, program, wanted) is not None, \
            f"{keys}: the title says {rate} steps a second ({screen.title(program.window)!r})"
    assert narration(program, shot_of(screen, program)), "the pace keys do not turn the page"
    assert wait_for_title(screen, program, PLAIN, timeout=5) is not None, \
        "the news leaves the title after a few seconds"


@timing
def test_alt_plus_halves_sequence_one(launch, screen, figure):
    program = launch()
    to_first_page(program, screen)
    program.keys("alt+plus")
    assert wait_for_title(screen, program, f"{TITLE}{DASH}4,000 steps a second") is not None
    # At 4,000 steps a second sequence 1's 17,001 steps take 4.25 s, half the 8.5 s.
    began = screen.press_key("x")
    assert shows(screen, program, second_page_shown, 30), \
        "run 1 ends by itself and the second page follows"
    lasted = time.monotonic() - began
    figure(f"sequence 1 after Alt+Plus: {lasted:.2f} s")
    assert 4.15 <= lasted <= 6.0, \
        f"after Alt+Plus sequence 1 takes about 4.25 s, half the default's 8.5 s ({lasted:.2f} s)"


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


def new_pictures(home, taken, count=1, timeout=5):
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
    assert shows(screen, program, second_page_shown, 5), "n ends run 1"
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


def test_an_unwritable_pictures_folder_is_told(launch, screen, home):
    # A pictures folder under a file, so that not even root can write it.
    with open(home.config + "/user-dirs.dirs", "w") as f:
        f.write('XDG_PICTURES_DIR="$HOME/a-file/Pictures"\n')
    with open(os.path.join(home.path, "a-file"), "w") as f:
        f.write("not a folder\n")
    program = launch()
    to_first_page(program, screen)
    program.keys("alt+s")
    wanted = f"{TITLE}{DASH}could not save: Not a directory"
    assert wait_for_title(screen, program, wanted) is not None, \
        f"an unwritable folder: the title says {wanted!r} ({screen.title(program.window)!r})"
    lines = program.error_text().splitlines()
    assert len(lines) == 1 and "could not save" in lines[0] and \
        os.path.join(home.path, "a-file", "Pictures") in lines[0] and \
        "Not a directory" in lines[0], f"one line on stderr naming the folder and why ({lines})"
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
    assert wait_for_title(screen, program, TITLE + DASH + "\u25cf recording 0:01", 3), \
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
    # either way covers them.
    assert abs(total - recorded) <= 0.15, \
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
    assert wait_for_title(screen, program, re.compile(".*recording 0:01"), 4), "recording"
    if how == "the break":
        program.keys("ctrl+Pause")
    elif how == "closing the window":
        screen.ask_to_close(int(program.window))
    else:
        program.process.send_signal(signal.SIGTERM)
    status = program.wait(5)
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
                              TITLE + DASH + "could not record: File too large", 15)
    assert said is not None, \
        f"a recording that cannot be written says so in the title ({screen.title(program.window)!r})"
    assert wait_for_title(screen, program, re.compile(".*recording.*"), 4) is None, \
        "and stops: the title no longer says recording"
    lines = program.error_text().splitlines()
    assert len(lines) == 1 and "could not record" in lines[0] and "File too large" in lines[0], \
        f"one line on stderr ({lines})"
    assert home.files(".gif") == [] and home.leftovers() == [], \
        f"nothing is left in the folder ({os.listdir(home.pictures)})"
    assert program.process.poll() is None and trails(program, shot_of(screen, program)) > 0, \
        "and the program goes on"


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


def test_start_7_shows_page_7_first(threebody, launch, screen, scratch):
    page7 = rendered(threebody, ("--start", "7"), scratch, "page7")
    others = [rendered(threebody, (), scratch, name) for name in ("page6", "page8")]
    program = launch("--start", "7")
    share = wait_for(lambda: (lambda m: m if m > 0.98 else None)(
        matches_render(program.picture, shot_of(screen, program), page7, others)), 5)
    assert share is not None, "--start 7 shows page 7 first, as --render page7 draws it"


def test_a_story_from_the_title_to_the_credits(threebody, launch, screen, scratch):
    story = os.path.join(scratch, "two.toml")
    with open(story, "w") as f:
        f.write(STORY)
    screens = {name: rendered(threebody, ("--story", story), scratch, name)
               for name in ("title", "intro", "page1", "page2", "credits")}
    program = launch("--story", story)

    def shows_screen(name):
        others = [v for k, v in screens.items() if k != name]
        return wait_for(lambda: matches_render(program.picture, shot_of(screen, program),
                                               screens[name], others) > 0.98, 5)

    assert shows_screen("title"), "the story: the title first"
    program.keys("x")
    assert shows_screen("intro"), "then the story's introduction"
    program.keys("x")
    assert shows_screen("page1"), "then its first page"
    program.keys("x")
    assert shows(screen, program, in_a_run), "then run 1"
    assert shows_screen("page2"), "then, the run over by itself, the second page"
    program.keys("x")
    assert shows(screen, program, in_a_run), "then run 2"
    assert shows_screen("credits"), "then the credits"
