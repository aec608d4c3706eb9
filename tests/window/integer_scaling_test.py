"""--scaling integer in a real window too small for it: drawn sharp at 4:3, said once on stderr
and for five seconds in the title, in front of a standing "paused". And the title's rule for a
failed save: news for five seconds that names the folder it could not write.

The program runs under a virtual X server (Xvfb) of this file's own, its window is sized with
xdotool and read back from the X screen; the title is read with xprop. Run by ctest
through the window fixtures, which name the program. A missing tool fails under CI=true,
naming its Debian package, and skips otherwise.
"""

import os
import re
import subprocess
import sys
import time

import pytest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from window_fixtures import EFFECT_S  # noqa: E402
from xvfb_session import Failed, start_xvfb  # noqa: E402
from x_screen import (PALETTE, TITLE, LIGHT_BLUE, Program, Screen, missing_tools,  # noqa: E402
                      read_png, wait_for)

SCREEN = (1920, 1200)
NEWS = "integer scaling needs 1280 \u00d7 1050; drawing sharp"
DASH = " \u2014 "


@pytest.fixture(scope="module")
def exe(threebody):
    path = threebody
    missing = missing_tools(("Xvfb", "xdotool", "xprop"))
    if missing:
        if os.environ.get("CI") == "true":
            pytest.fail(missing)
        pytest.skip(missing)
    return os.path.abspath(path)


@pytest.fixture(scope="module")
def x_server(exe):
    try:
        xvfb, display = start_xvfb(*SCREEN)
    except Failed as e:
        pytest.fail(str(e))
    screen = Screen(display)
    yield display, screen
    screen.close()
    xvfb.terminate()
    xvfb.wait()


def xdotool(display, *args):
    subprocess.run(["xdotool", *args], env=dict(os.environ, DISPLAY=display), timeout=10,
                   capture_output=True, check=False)


def title_of(display, window):
    r = subprocess.run(["xprop", "-id", window, "_NET_WM_NAME"], capture_output=True, text=True,
                       env=dict(os.environ, DISPLAY=display), timeout=10)
    m = re.search(r'= "(.*)"$', r.stdout.strip())
    return m.group(1) if m else ""


def wait_for_title(display, program, wanted, timeout):
    return wait_for(lambda: title_of(display, program.window) == wanted, timeout, interval=0.05)


def light_blue(rgb):
    return all(abs(a - b) <= 40 for a, b in zip(rgb, PALETTE[LIGHT_BLUE]))


def span(values, inside):
    """The first and last index whose value is inside, or None."""
    hits = [i for i, v in enumerate(values) if inside(v)]
    return (hits[0], hits[-1]) if hits else None


def viewport_spans(width, height, colour_at):
    """The viewport's box (its border included) as the extent that is not the light blue
    background: across at 50/350 of the height (above the panel), down at 400/640 of the
    width. colour_at(x, y) gives an (r, g, b)."""
    row = height * 50 // 350
    col = width * 400 // 640
    across = span([colour_at(x, row) for x in range(width)], lambda c: not light_blue(c))
    down = span([colour_at(col, y) for y in range(height)], lambda c: not light_blue(c))
    return across, down


def expected_viewport_shape(exe, tmp_path):
    """The viewport's width over its height at 4:3, from the surface as --render writes it:
    each surface pixel shown 4/640 of the width wide and 3/350 of the height tall."""
    path = str(tmp_path / "run4.png")
    subprocess.run([exe, "--render", "run4", "-o", path], check=True, timeout=60,
                   capture_output=True)
    rows = read_png(path)
    across, down = viewport_spans(640, 350, lambda x, y: PALETTE[rows[y][x]])
    w = across[1] - across[0] + 1
    h = down[1] - down[0] + 1
    return (w * 4 / 640) / (h * 3 / 350)


def picture_box(shot, x, y, w, h):
    """The rectangle of the window that is not the black of the bars: the picture."""
    def lit(px, py):
        return shot.rgb(px, py) != (0, 0, 0)
    mid_y, mid_x = y + h // 2, x + w // 2
    across = span([lit(px, mid_y) for px in range(x, x + w)], bool)
    down = span([lit(mid_x, py) for py in range(y, y + h)], bool)
    return (x + across[0], y + down[0], across[1] - across[0] + 1, down[1] - down[0] + 1)


def find_window(display, program, timeout=EFFECT_S):
    """The program's window by its process: the title carries news (not plain ASCII) from the
    first frame, which a search by name does not read."""
    def found():
        r = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid",
                            str(program.process.pid)],
                           capture_output=True, text=True, env=dict(os.environ, DISPLAY=display),
                           timeout=10)
        return r.stdout.split()[-1] if r.stdout.split() else None
    program.window = wait_for(found, timeout, interval=0.05)
    if program.window is None:
        pytest.fail("the window did not appear; stderr: " + program.error_text())


def resize(display, program, w, h):
    xdotool(display, "windowsize", "--sync", program.window, str(w), str(h))
    return wait_for(lambda: program.geometry()[2:] == (w, h), EFFECT_S)


def test_a_window_too_small_for_integer_scaling_is_drawn_sharp_at_four_by_three(
        exe, x_server, tmp_path):
    display, screen = x_server
    shape = expected_viewport_shape(exe, tmp_path)
    assert shape == pytest.approx(0.966, rel=0.01), "the viewport at 4:3, from --render run4"

    program = Program(exe, display, args=("--scaling", "integer", "--start", "4"),
                      env={"HOME": str(tmp_path)})
    try:
        find_window(display, program)
        xdotool(display, "windowmove", "--sync", program.window, "0", "0")
        assert resize(display, program, 960, 720), f"the window is 960 x 720 ({program.geometry()})"
        # Too small for 2 x 3 whole multiples: the title says so for five seconds.
        assert wait_for_title(display, program, TITLE + DASH + NEWS, EFFECT_S), \
            f"the title says {NEWS!r} ({title_of(display, program.window)!r})"
        shown_at = time.monotonic()

        # Run 4: its viewport holds a circular orbit.
        program.keys("x")
        x, y, w, h = program.geometry()

        def picture_settled():
            shot = screen.shot(x, y, w, h)
            box = picture_box(shot, x, y, w, h)
            return (shot, box) if light_blue(shot.rgb(box[0] + 2, box[1] + 2)) else None

        got = wait_for(picture_settled, EFFECT_S, interval=0.1)
        assert got, "the run's picture comes up"
        shot, (px, py, pw, ph) = got
        assert pw / ph == pytest.approx(4 / 3, rel=0.01), \
            f"the picture is 4:3 within 1 % ({pw} x {ph} at ({px - x}, {py - y}))"
        across, down = viewport_spans(pw, ph, lambda vx, vy: shot.rgb(px + vx, py + vy))
        vw, vh = across[1] - across[0] + 1, down[1] - down[0] + 1
        assert vw / vh == pytest.approx(shape, rel=0.01), \
            f"the viewport is {vw} x {vh} on the screen, {vw / vh:.3f} against {shape:.3f}"

        # Paused meanwhile: the news stays in front of "paused", then "paused" stays alone.
        program.keys("alt+p")
        assert wait_for_title(display, program, TITLE + DASH + NEWS + DASH + "paused", EFFECT_S), \
            f"news in front of paused ({title_of(display, program.window)!r})"
        assert wait_for_title(display, program, TITLE + DASH + "paused", EFFECT_S), \
            f"the news goes, paused stays ({title_of(display, program.window)!r})"
        lasted = time.monotonic() - shown_at
        assert 4.5 <= lasted <= 7.0, f"the news shows for five seconds ({lasted:.1f} s)"

        # Big enough, whole multiples and no news; too small again, the news again, and
        # still one line on stderr.
        assert resize(display, program, 1400, 1100)
        x, y, w, h = program.geometry()
        assert wait_for(lambda: picture_box(screen.shot(x, y, w, h), x, y, w, h) ==
                        (x + 60, y + 25, 1280, 1050), EFFECT_S), \
            "at 1400 x 1100, 2 x 3 whole multiples, centred"
        assert title_of(display, program.window) == TITLE + DASH + "paused"
        assert resize(display, program, 1366, 768)
        assert wait_for_title(display, program, TITLE + DASH + NEWS + DASH + "paused", EFFECT_S), \
            f"at 1366 x 768 the news again ({title_of(display, program.window)!r})"
        lines = program.error_text().splitlines()
        assert lines == ["threebody: " + NEWS], "said once on stderr"
    finally:
        program.stop()


def test_a_failed_save_names_the_folder_for_five_seconds(exe, x_server, tmp_path):
    """Not integer scaling, but the same rule for the title: a failed save is news, in front of
    the standing state for five seconds, and names the folder it could not write."""
    display, screen = x_server
    # Neither the pictures folder nor the home folder can be written: both lie under a file.
    (tmp_path / "a-file").write_text("not a folder\n")
    home = tmp_path / "a-file" / "home"
    config = tmp_path / "config"
    config.mkdir()
    (config / "user-dirs.dirs").write_text('XDG_PICTURES_DIR="$HOME/Pictures"\n')
    program = Program(exe, display, env={"HOME": str(home), "XDG_CONFIG_HOME": str(config)})
    try:
        find_window(display, program)
        x, y, w, h = program.geometry()
        assert wait_for(lambda: light_blue(screen.shot(x, y, w, h).rgb(x + w // 2, y + 5)),
                        EFFECT_S), \
            "the title screen comes up"
        program.keys("alt+p")
        assert wait_for_title(display, program, TITLE + DASH + "paused", EFFECT_S)
        program.keys("alt+s")
        failure = (f"could not save in {home}: Not a directory "
                   f"(cannot make {home}/Pictures: Not a directory)")
        assert wait_for_title(display, program, TITLE + DASH + failure + DASH + "paused",
                              EFFECT_S), \
            f"the failure names the folder ({title_of(display, program.window)!r})"
        shown = time.monotonic()
        assert wait_for_title(display, program, TITLE + DASH + "paused", EFFECT_S), \
            f"and goes, paused staying ({title_of(display, program.window)!r})"
        lasted = time.monotonic() - shown
        assert 4.0 <= lasted <= 6.5, f"after five seconds ({lasted:.2f} s)"
    finally:
        program.stop()
