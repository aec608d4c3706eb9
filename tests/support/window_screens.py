"""What the playback and capture tests of the window read off the screen (narration, trails,
the second page, a run), the keys that bring the first page and run 1, a frame rate, a held
key, and `threebody --render` pictures decoded with Pillow."""

import os
import subprocess
import time

try:
    from PIL import Image
except ImportError:  # the display fixture fails, naming python3-pil
    Image = None

from window_fixtures import EFFECT_S, keys_in_turn, shot_of
from x_screen import BRIGHT_WHITE, LIGHT_BLUE, LIGHT_RED, WHITE, viewport_census, wait_for


def narration(program, s):
    v = viewport_census(program.picture, s)
    return v[WHITE] > 100 and v[LIGHT_RED] == 0


def trails(program, s):
    c = viewport_census(program.picture, s)
    return c[LIGHT_RED] + c[BRIGHT_WHITE] + c[LIGHT_BLUE]


def second_page_shown(program, s):
    # The second page is told from the first by its third line, on row 12.
    return narration(program, s) and program.picture.cells(s, 12, 30, 65)[WHITE] > 20


def shows(screen, program, predicate, timeout=EFFECT_S, interval=0.02):
    """Whether the screen comes to show what predicate(program, shot) looks for."""
    return wait_for(lambda: predicate(program, shot_of(screen, program)), timeout,
                    interval=interval) is not None


def drawing_trails(least):
    return lambda program, s: trails(program, s) > least


def in_a_run(program, s):
    return trails(program, s) > 50 and viewport_census(program.picture, s)[WHITE] == 0


def to_first_page(program, screen):
    """From the title, two keys, each once the last one's screen shows: the first narration
    page with its panel."""
    keys_in_turn(screen, program, "x", "x")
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


def decode_png(path):
    with Image.open(path) as im:
        return im.mode, im.size, im.tobytes()


def render(threebody, args, folder):
    path = os.path.join(folder, "render.png")
    r = subprocess.run([threebody, *args, "-o", path], capture_output=True, text=True,
                       timeout=60)
    assert r.returncode == 0, f"threebody {' '.join(args)} renders ({r.stderr.strip()})"
    return path
