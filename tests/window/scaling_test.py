"""--scaling integer and nearest, in a window of 1940 x 1440 on a screen of 2048 x 1536, read
back pixel for pixel against the title as --render writes it.

Integer: the largest whole multiples close to 4:3 are 3 across and 4 down (1920 x 1400, its
pixel shape 2.8 % off), centred with bars of 10 and 20 pixels, every row exactly 4 screen rows.
Nearest: the 4:3 rectangle of 1920 x 1440 at x 10, each surface row 4 or 5 screen rows, each
column 3, no smoothing.
"""

import signal
import struct

import pytest

from window_fixtures import EFFECT_S
from x_screen import PALETTE, SURFACE_H, rendered_surface, run, wait_for

SCREEN_SIZE = (2048, 1536)
WINDOW = (1940, 1440)


def shown_rows(shot, x, y, w, h):
    """Each screen row of the rectangle as a tuple of packed 0xRRGGBB values."""
    rows = []
    for j in range(h):
        start = (y + j - shot.y) * shot.stride + (x - shot.x) * 4
        words = struct.unpack_from(f"<{w}I", shot.data, start)
        rows.append(tuple(v & 0xFFFFFF for v in words))
    return rows


def packed(colour):
    r, g, b = PALETTE[colour]
    return (r << 16) | (g << 8) | b


def surface_rows_at(surface, kx):
    """Each surface row as the screen row it gives with every pixel kx screen pixels wide."""
    return [tuple(packed(c) for c in row for _ in range(kx)) for row in surface]


@pytest.mark.parametrize("mode, place", [("integer", (10, 20, 1920, 1400, 4)),
                                         ("nearest", (10, 0, 1920, 1440, None))])
def test_scaling_shows_every_surface_row_unsmoothed(threebody, launch, screen, display, mode,
                                                   place):
    title = rendered_surface(threebody, "title")
    ww, wh = WINDOW
    px, py, pw, ph, ky = place
    program = launch("--scaling", mode, wait_for_picture=False)
    run(["xdotool", "windowmove", "--sync", program.window, "0", "0"], env=display.env,
        timeout=10)
    run(["xdotool", "windowsize", "--sync", program.window, str(ww), str(wh)],
        env=display.env, timeout=10)
    expected = surface_rows_at(title, 3)

    def settled():
        wx, wy, w, h = program.geometry()
        if (w, h) != (ww, wh):
            return None
        s = screen.shot(wx, wy, ww, wh)
        rows = shown_rows(s, wx + px, wy + py, pw, ph)
        return (s, wx, wy, rows) if rows[0] == expected[0] and rows[-1] == expected[-1] \
            else None

    got = wait_for(settled, EFFECT_S, interval=0.1)
    assert got is not None, \
        f"--scaling {mode}: the title fills {pw} x {ph} at ({px}, {py}) of the {ww} x {wh} window"
    s, wx, wy, rows = got
    bars = shown_rows(s, wx, wy, ww, wh)
    edges = [bars[j] for j in (py - 1, py + ph) if 0 <= j < wh]
    assert all(v == 0 for row in edges for v in row) and all(
        row[px - 1] == 0 and row[px + pw] == 0 for row in bars), \
        f"--scaling {mode}: black bars around the picture"
    # Rows that differ from both neighbours can be told apart on the screen: how many screen
    # rows each of them takes.
    distinct = [r for r in range(1, SURFACE_H - 1)
                if title[r] != title[r - 1] and title[r] != title[r + 1]]
    heights = {r: 0 for r in distinct}
    wrong = 0
    for j, row in enumerate(rows):
        if ky is not None:
            matches = [j // ky] if row == expected[j // ky] else []
        else:
            # Nearest-neighbour: the surface row under the screen row's centre, give or take
            # one for the rounding at the boundaries.
            centre = (2 * j + 1) * SURFACE_H // (2 * ph)
            matches = [r for r in (centre - 1, centre, centre + 1)
                       if 0 <= r < SURFACE_H and row == expected[r]]
        wrong += not matches
        for r in matches:
            if r in heights:
                heights[r] += 1
    assert wrong == 0, f"--scaling {mode}: every screen row is its surface row, each pixel 3 " \
                       f"screen pixels wide, unsmoothed ({wrong} rows are not)"
    heights_seen = sorted(set(heights.values()))
    if ky is not None:
        assert heights_seen == [ky], \
            f"--scaling integer: every surface row is {ky} screen rows ({heights_seen})"
    else:
        assert heights_seen == [4, 5], \
            f"--scaling nearest: surface rows 4 or 5 screen rows each ({heights_seen})"
    program.process.send_signal(signal.SIGTERM)
    assert program.wait(EFFECT_S) == 0, f"--scaling {mode}: SIGTERM ends it with status 0"
