#!/usr/bin/env python3
"""The real program in a real window: started under a virtual X server (Xvfb), typed at with
xdotool, and read back from the screen. Checks the picture's 4:3 shape and colours at mapped
points, the walk from the title to the credits, the pacing of sequence 1, the waiting pages'
processor use, the time from a key to its effect, and every way out.

Usage: window_test.py THREEBODY [--walk]      the whole walk
       window_test.py THREEBODY --pace        sequence 1 at --rate 4000 and --rate max
       window_test.py THREEBODY --scaling     --scaling integer and nearest, pixel for pixel
       window_test.py THREEBODY --renderer    the title and a run through SDL's renderer
       window_test.py THREEBODY --no-display  the program without any display
Exit status 0 passed, 1 failed; a missing tool is a failure that names its package.
"""

import functools
import os
import pty
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from xvfb_session import check, failures, figures  # noqa: E402
from x_screen import *  # noqa: E402,F401,F403



# --- The walks -----------------------------------------------------------------------------


def open_on_title(exe, display, screen, **kwargs):
    program = Program(exe, display, **kwargs)
    x, y, w, h = program.find_window()
    picture = Picture(x, y, w, h)
    # A bound on the wait, generous for a sanitizer build starting OpenGL on the processor.
    require(wait_for(lambda: picture.colour_at(screen.shot(x, y, w, h), 20, 20) == LIGHT_BLUE,
                     20), "the picture comes up (at the window's "
                          f"({x}, {y}, {w}, {h}), now {program.geometry()}, colour "
                          f"{screen.shot(x, y, w, h).rgb(*picture.point(20, 20))})")
    return program, picture


def title_is_shown(picture, shot):
    return sum(picture.cells(shot, 6, 30, 46)[YELLOW:YELLOW + 1]) > 0


def walk_to_the_credits(exe, display, screen):
    program, picture = open_on_title(exe, display, screen)
    try:
        x, y, w, h = picture.x, picture.y, picture.w, picture.h
        # A window of 4:3 that the picture fills: the light-blue background reaches all four
        # edges, and the window is within a pixel of 4:3.
        check(abs(w * 3 - h * 4) <= 4, f"the window is 4:3 ({w} x {h})")
        shot = wait_for(lambda: (lambda s: s if title_is_shown(picture, s) else None)(
            screen.shot(x, y, w, h)), 5)
        require(shot is not None, "the title's book title shows in yellow")
        for sx, sy in ((1, 1), (638, 1), (1, 348), (638, 348)):
            check(picture.colour_at(shot, sx, sy) == LIGHT_BLUE,
                  f"the picture's corner ({sx}, {sy}) is the light-blue background")
        check(close_to(shot.rgb(x, y), LIGHT_BLUE) and close_to(shot.rgb(x + w - 1, y + h - 1),
                                                                 LIGHT_BLUE),
              "the picture fills the 4:3 window to its edges")
        # The layout at mapped points.
        for sx, sy, colour, name in ((100, 100, LIGHT_BLUE, "background"),
                                     (620, 200, LIGHT_BLUE, "background"),
                                     (388, 300, BLACK, "viewport"),
                                     (200, 30, BLACK, "viewport")):
            check(picture.colour_at(shot, sx, sy) == colour, f"{name} at ({sx}, {sy})")
        for sx, sy in ((179, 100), (596, 250), (300, 16), (500, 331)):
            check(picture.has_colour_near(shot, sx, sy, YELLOW),
                  f"the yellow frame at ({sx}, {sy})")
        for row, col1, col2, colour, name in ((5, 30, 46, WHITE, "rule of asterisks"),
                                              (6, 30, 46, YELLOW, "book title"),
                                              (10, 30, 42, LIGHT_CYAN, "author"),
                                              (15, 30, 60, WHITE, "page line"),
                                              (17, 30, 51, LIGHT_MAGENTA, "subject")):
            counts = picture.cells(shot, row, col1, col2)
            check(counts[colour] > 20 and counts[BLACK] > counts[colour],
                  f"title: the {name} on row {row} in colour {colour}")
        panel = picture.census(shot, 8, 154, 159, 279)
        check(panel[LIGHT_BLUE] > 0.95 * sum(panel), "no key-help panel on the title screen")

        # Any key: the introduction; any key again: the panel and the first narration. Ctrl+C
        # is an ordinary key (code 3), and an arrow key an extended one.
        program.keys("ctrl+c")
        shot = wait_for(lambda: (lambda s: s if picture.cells(s, 10, 30, 62)[WHITE] > 20 and
                                 not title_is_shown(picture, s) else None)(
            screen.shot(x, y, w, h)), 3)
        check(shot is not None, "Ctrl+C on the title brings the introduction")
        program.keys("Right")

        def panel_shown():
            s = screen.shot(x, y, w, h)
            counts = picture.census(s, 8, 154, 159, 279)
            return s if counts[BLACK] > 0.6 * sum(counts) and counts[WHITE] > 50 else None

        shot = wait_for(panel_shown, 3)
        check(shot is not None, "after the introduction (ended by an arrow key) the key-help "
                                "panel shows: a black block with white text")
        if shot:
            check(picture.colour_at(shot, 4, 200) == LIGHT_BLUE and
                  picture.colour_at(shot, 170, 200) == LIGHT_BLUE,
                  "the background around the panel stays light blue")

        # Lowercase c leaves a narration page standing: typed before an n, the n starts run 1
        # and the run goes on. Had the c ended the page, the n would have ended run 1 at once
        # and the second page would stand.
        run_began = time.monotonic()
        program.keys("c", "n")

        def trails_drawn():
            s = screen.shot(x, y, w, h)
            c = viewport_census(picture, s)
            return c if min(c[LIGHT_RED], c[BRIGHT_WHITE], c[LIGHT_BLUE]) > 30 else None

        counts = wait_for(trails_drawn, 5)
        check(counts is not None, "'c' does not end a narration page: after 'c n' run 1 draws "
                                  "trails in light red, bright white and light blue")
        check(counts is not None and counts[WHITE] == 0,
              "and the narration is gone: the run is on, not the second page")

        def narration_page():
            s = screen.shot(x, y, w, h)
            v = viewport_census(picture, s)
            return s if v[WHITE] > 100 and v[LIGHT_RED] == 0 else None

        # Paced at 2,000 steps a second, sequence 1's 17,000 steps take 8.5 s.
        shot = wait_for(narration_page, 20, interval=0.05)
        lasted = time.monotonic() - run_began
        require(shot is not None, "run 1 ends by itself and the second narration follows")
        figures.append(f"sequence 1 at the default rate: {lasted:.2f} s")
        check(8.3 <= lasted <= 14, f"sequence 1 takes about 8.5 s at the default rate "
                                   f"({lasted:.2f} s)")

        share = program.cpu_share(3)
        figures.append(f"processor use of a waiting page: {100 * share:.2f} % of a core")
        check(share < 0.01, f"a waiting page uses under 1 % of a core ({100 * share:.2f} %)")

        # The time from a key to its effect: the run's clear wipes the narration. Its
        # white glyph pixels are watched one screen pixel at a time.
        glyphs = picture.points_of(shot, 232, 42, 519, 237, WHITE, step=2)[:: 10][:12]
        require(len(glyphs) >= 4, "the narration page has text to watch")

        def narration_gone():
            for sx, sy in glyphs:
                px, py = picture.point(sx, sy)
                if nearest_colour(screen.shot(px, py, 1, 1).rgb(px, py)) == WHITE:
                    return False
            return True

        # The key is pressed through the XTEST extension here, so that the moment it leaves
        # is known.
        sent = screen.press_key("x")
        gone = wait_for(narration_gone, 2, interval=0.001)
        latency = time.monotonic() - sent
        check(gone is not None, "a key on a narration page starts the run")
        figures.append(f"key to its effect on screen: {1000 * latency:.1f} ms")
        check(latency < 0.25, f"the key's effect shows at once ({1000 * latency:.1f} ms)")
        share = program.cpu_share(2)
        figures.append(f"processor use of a paced run at the default rate: {100 * share:.0f} % "
                       "of a core")

        # Held down, c repeats and wipes the picture again and again: the trails stay short.
        trail = lambda counts: counts[LIGHT_RED] + counts[BRIGHT_WHITE] + counts[LIGHT_BLUE]
        before = wait_for(lambda: (lambda c: c if trail(c) > 600 else None)(
            viewport_census(picture, screen.shot(x, y, w, h))), 10)
        require(before is not None, "run 2 draws long trails")
        run(["xdotool", "keydown", "c"], env=dict(os.environ, DISPLAY=display))
        try:
            # Each wipe leaves a few discs; the animation shows as short trails seen again
            # and again, never a long one.
            short = [0]

            def animating():
                c = viewport_census(picture, screen.shot(x, y, w, h))
                if 0 < trail(c) < trail(before) / 4:
                    short[0] += 1
                return short[0] >= 5

            check(wait_for(animating, 5) is not None,
                  f"holding c animates: short trails again and again (against {trail(before)} "
                  "pixels before)")
        finally:
            run(["xdotool", "keyup", "c"], env=dict(os.environ, DISPLAY=display))

        # Through the rest: n ends run 2; on the third page an uppercase C starts run 3 like
        # any key; eleven more n's pass every later run and page, which brings the credits
        # (one key short of them if the C were not taken as a page key).
        program.keys("n", "shift+c", *(["n"] * 11), delay_ms=120)

        def credits_shown():
            s = screen.shot(x, y, w, h)
            return s if (picture.cells(s, 4, 30, 37)[CYAN] > 20 and
                         picture.cells(s, 5, 30, 46)[YELLOW] > 20) else None

        shot = wait_for(credits_shown, 5)
        require(shot is not None, "the credits: 'The book' in cyan above the title in yellow")
        panel = picture.census(shot, 8, 154, 159, 279)
        check(panel[BLACK] > 0.6 * sum(panel), "the key-help panel stays on the credits")

        share = program.cpu_share(2)
        check(share < 0.01, f"the credits' wait uses under 1 % of a core ({100 * share:.2f} %)")

        # A resized window keeps the picture at 4:3, letterboxed.
        run(["xdotool", "windowsize", program.window, "1200", "600"],
            env=dict(os.environ, DISPLAY=display))

        def letterboxed():
            s = screen.shot(0, 0, SCREEN_W, SCREEN_H)
            wx, wy, ww, wh = program.geometry()
            if (ww, wh) != (1200, 600):
                return None
            left = close_to(s.rgb(wx + 100, wy + 300), BLACK)
            inside = close_to(s.rgb(wx + 203, wy + 2), LIGHT_BLUE) and close_to(
                s.rgb(wx + 996, wy + 597), LIGHT_BLUE)
            right = close_to(s.rgb(wx + 1100, wy + 300), BLACK)
            edge = close_to(s.rgb(wx + 197, wy + 300), BLACK) and close_to(
                s.rgb(wx + 1003, wy + 300), BLACK)
            return left and inside and right and edge

        check(wait_for(letterboxed, 3) is not None,
              "resized to 1200 x 600 the picture is 800 x 600 in the middle, black either side")

        # Watched for up to 0.7 s: the credits must not end.
        program.keys("c")
        check(program.wait(0.7) is None, "'c' does not end the credits")
        program.keys("space")
        status = program.wait(5)
        check(status == 0, f"another key on the credits ends the program with status 0 "
                           f"(status {status})")
        check(run(["xdotool", "search", "--name", "^" + TITLE + "$"],
                  env=dict(os.environ, DISPLAY=display)).stdout.strip() == "",
              "the window is gone")
    finally:
        program.stop()


def break_on_the_title(exe, display, screen):
    program, picture = open_on_title(exe, display, screen, interactive=True)
    try:
        x, y, w, h = picture.x, picture.y, picture.w, picture.h
        wait_for(lambda: title_is_shown(picture, screen.shot(x, y, w, h)), 5)
        before = screen.shot(x, y, w, h)
        program.keys("ctrl+Pause")

        # The title leaves the cursor on row 18, column 1: "*Break*" goes there, the prompt
        # on the next row.
        def prompt_shown():
            s = screen.shot(x, y, w, h)
            return s if picture.cells(s, 19, 1, 22)[WHITE] > 30 else None

        shot = wait_for(prompt_shown, 3)
        require(shot is not None, "Ctrl+Pause brings the closing prompt on row 19")
        brk = picture.cells(shot, 18, 1, 7)
        check(brk[WHITE] > 20 and brk[BLACK] > brk[WHITE], "'*Break*' stands on row 18 in "
                                                           "black cells")
        check(picture.cells(shot, 18, 9, 20)[LIGHT_BLUE] == sum(picture.cells(before, 18, 9, 20)),
              "nothing else on row 18 changes")
        check(title_is_shown(picture, shot), "the title stays behind the prompt")
        check(program.wait(1.0) is None, "the prompt waits for a key")
        program.keys("Return")
        status = program.wait(5)
        check(status == 0, f"a key after the prompt ends the program with status 0 "
                           f"(status {status})")
    finally:
        program.stop()


def into_a_run(program, picture, screen):
    """From the title through the introduction and the first page into run 1, which is known
    to be on once its discs show."""
    program.keys("x", "x", "x")
    require(wait_for(lambda: viewport_census(picture, screen.shot(
        picture.x, picture.y, picture.w, picture.h))[LIGHT_RED] > 0, 5) is not None,
        "run 1 is on")


def other_ways_out(exe, display, screen):
    """Ctrl+Scroll Lock during a run, away from a terminal; the signals; closing the window."""
    program, picture = open_on_title(exe, display, screen)
    try:
        into_a_run(program, picture, screen)
        program.keys("ctrl+Scroll_Lock")
        status = program.wait(5)
        check(status == 0, f"Ctrl+Scroll Lock in a run ends the program with status 0, no "
                           f"prompt away from a terminal (status {status})")
    finally:
        program.stop()

    for sig, where in ((signal.SIGINT, "on the title"), (signal.SIGTERM, "in a run")):
        program, picture = open_on_title(exe, display, screen)
        try:
            if where == "in a run":
                into_a_run(program, picture, screen)
            program.process.send_signal(sig)
            status = program.wait(5)
            check(status == 0, f"{signal.Signals(sig).name} {where} ends the program with "
                               f"status 0 (status {status})")
        finally:
            program.stop()

    program, picture = open_on_title(exe, display, screen)
    try:
        into_a_run(program, picture, screen)
        screen.ask_to_close(int(program.window))
        status = program.wait(5)
        check(status == 0, f"closing the window in a run ends the program with status 0 "
                           f"(status {status})")
    finally:
        program.stop()


# --- Pace, scaling and the renderer ---------------------------------------------------------


def time_sequence_one(exe, display, screen, args):
    """Seconds from the key that ends the first page to the second page, read off the screen."""
    program, picture = open_on_title(exe, display, screen, args=args)
    try:
        x, y, w, h = picture.x, picture.y, picture.w, picture.h

        def narration(s):
            v = viewport_census(picture, s)
            return v[WHITE] > 100 and v[LIGHT_RED] == 0

        program.keys("x", "x")
        require(wait_for(lambda: narration(screen.shot(x, y, w, h)) and
                         picture.census(screen.shot(x, y, w, h), 8, 154, 159, 279)[WHITE] > 50,
                         5) is not None, "the first page comes up, with the panel")
        began = screen.press_key("x")
        # The second page is told from the first by its third line, on row 12.
        shot = wait_for(lambda: (lambda s: s if narration(s) and picture.cells(
            s, 12, 30, 65)[WHITE] > 20 else None)(screen.shot(x, y, w, h)), 30, interval=0.02)
        lasted = time.monotonic() - began
        require(shot is not None, "run 1 ends by itself and the second page follows")
        return lasted
    finally:
        program.stop()


def pace(exe, display, screen):
    """The wall-clock time of sequence 1 (17,001 steps) at other rates than the default: at
    4,000 steps a second it takes about 4.25 s, unpaced far less than the default's 8.5 s."""
    lasted = time_sequence_one(exe, display, screen, ("--rate", "4000"))
    figures.append(f"sequence 1 at --rate 4000: {lasted:.2f} s")
    check(4.15 <= lasted <= 6.0, f"at --rate 4000 sequence 1 takes about 4.25 s ({lasted:.2f} s)")
    lasted = time_sequence_one(exe, display, screen, ("--rate", "max"))
    figures.append(f"sequence 1 at --rate max: {lasted:.2f} s")
    check(lasted <= 2.5, f"at --rate max sequence 1 runs unpaced, well under the default's "
                         f"8.5 s ({lasted:.2f} s)")


SCALING_SCREEN = (2048, 1536)
SCALING_WINDOW = (1940, 1440)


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


def scaling(exe, display, screen):
    """--scaling integer and nearest, in a window of 1940 x 1440, read back pixel for pixel
    against the title as --render writes it. Integer: the largest whole multiples close to
    4:3 are 3 across and 4 down (1920 x 1400, its pixel shape 2.8 % off), centred with bars of
    10 and 20 pixels, every row exactly 4 screen rows. Nearest: the 4:3 rectangle of 1920 x 1440
    at x 10, each surface row 4 or 5 screen rows, each column 3, no smoothing."""
    title = rendered_surface(exe, "title")
    ww, wh = SCALING_WINDOW
    for mode in ("integer", "nearest"):
        program = Program(exe, display, args=("--scaling", mode))
        try:
            program.find_window()
            run(["xdotool", "windowmove", "--sync", program.window, "0", "0"],
                env=dict(os.environ, DISPLAY=display), timeout=10)
            run(["xdotool", "windowsize", "--sync", program.window, str(ww), str(wh)],
                env=dict(os.environ, DISPLAY=display), timeout=10)
            if mode == "integer":
                px, py, pw, ph, ky = 10, 20, 1920, 1400, 4
            else:
                px, py, pw, ph, ky = 10, 0, 1920, 1440, None
            expected = surface_rows_at(title, 3)

            def settled():
                wx, wy, w, h = program.geometry()
                if (w, h) != (ww, wh):
                    return None
                s = screen.shot(wx, wy, ww, wh)
                rows = shown_rows(s, wx + px, wy + py, pw, ph)
                return (s, wx, wy, rows) if rows[0] == expected[0] and rows[-1] == expected[-1] \
                    else None

            got = wait_for(settled, 10, interval=0.1)
            require(got is not None, f"--scaling {mode}: the title fills {pw} x {ph} at "
                                     f"({px}, {py}) of the {ww} x {wh} window")
            s, wx, wy, rows = got
            # The bars around the picture are black.
            bars = shown_rows(s, wx, wy, ww, wh)
            edges = [bars[j] for j in (py - 1, py + ph) if 0 <= j < wh]
            black_bars = all(v == 0 for row in edges for v in row) and all(
                row[px - 1] == 0 and row[px + pw] == 0 for row in bars)
            check(black_bars, f"--scaling {mode}: black bars around the picture")
            # Rows that differ from both neighbours can be told apart on the screen: how many
            # screen rows each of them takes.
            distinct = [r for r in range(1, SURFACE_H - 1)
                        if title[r] != title[r - 1] and title[r] != title[r + 1]]
            heights = {r: 0 for r in distinct}
            wrong = 0
            for j, row in enumerate(rows):
                if ky is not None:
                    matches = [j // ky] if row == expected[j // ky] else []
                else:
                    # Nearest-neighbour: the surface row under the screen row's centre, give or
                    # take one for the rounding at the boundaries.
                    centre = (2 * j + 1) * SURFACE_H // (2 * ph)
                    matches = [r for r in (centre - 1, centre, centre + 1)
                               if 0 <= r < SURFACE_H and row == expected[r]]
                wrong += not matches
                for r in matches:
                    if r in heights:
                        heights[r] += 1
            check(wrong == 0, f"--scaling {mode}: every screen row is its surface row, each "
                              f"pixel 3 screen pixels wide, unsmoothed ({wrong} rows are not)")
            seen = sorted(set(heights.values()))
            if ky is not None:
                check(seen == [ky], f"--scaling integer: every surface row is {ky} screen rows "
                                    f"({seen})")
            else:
                check(seen == [4, 5], f"--scaling nearest: surface rows 4 or 5 screen rows each "
                                      f"({seen})")
            program.process.send_signal(signal.SIGTERM)
            check(program.wait(5) == 0, f"--scaling {mode}: SIGTERM ends it with status 0")
        finally:
            program.stop()


def mapped_mismatches(picture, shot, surface, step=2):
    """The share of surface pixels (every step-th) whose colour does not show at the centre
    of where they land."""
    wrong = total = 0
    for sy in range(0, SURFACE_H, step):
        for sx in range(0, SURFACE_W, step):
            total += 1
            wrong += picture.colour_at(shot, sx, sy) != surface[sy][sx]
    return wrong / total


def renderer(exe, display, screen):
    """The window host's other way of drawing, through SDL's renderer, which it takes when
    SDL_RENDER_DRIVER asks for one (here Mesa's llvmpipe): the title and a run in their
    colours."""
    title = rendered_surface(exe, "title")
    # Mesa unloads its driver before a sanitizer build's leak check, which then reports the
    # driver's own allocations without a name to suppress them by; the program's memory is
    # checked for leaks by the other window tests, so here the check is off, and with it the
    # slow unwinding at every allocation that the suppressions need (llvmpipe compiling its
    # shaders would take minutes).
    asan = os.environ.get("ASAN_OPTIONS", "")
    env = {"SDL_RENDER_DRIVER": "opengl",
           "ASAN_OPTIONS": (asan + ":" if asan else "") + "detect_leaks=0:fast_unwind_on_malloc=1"}
    program, picture = open_on_title(exe, display, screen, env=env)
    try:
        with open(f"/proc/{program.process.pid}/maps") as f:
            maps = f.read()
        check("swrast_dri" in maps or "libGLX_mesa" in maps or "libGL" in maps,
              "with SDL_RENDER_DRIVER=opengl the program draws through OpenGL")
        x, y, w, h = picture.x, picture.y, picture.w, picture.h
        shot = wait_for(lambda: (lambda s: s if title_is_shown(picture, s) else None)(
            screen.shot(x, y, w, h)), 5)
        require(shot is not None, "renderer: the title's book title shows in yellow")
        share = mapped_mismatches(picture, shot, title)
        check(share < 0.03, f"renderer: the title shows in its colours at the mapped points "
                            f"({100 * share:.1f} % differ)")
        for row, col1, col2, colour, name in ((6, 30, 46, YELLOW, "book title"),
                                              (10, 30, 42, LIGHT_CYAN, "author"),
                                              (17, 30, 51, LIGHT_MAGENTA, "subject")):
            counts = picture.cells(shot, row, col1, col2)
            check(counts[colour] > 20, f"renderer: the {name} in its colour")
        into_a_run(program, picture, screen)

        def trails():
            c = viewport_census(picture, screen.shot(x, y, w, h))
            return c if min(c[LIGHT_RED], c[BRIGHT_WHITE], c[LIGHT_BLUE]) > 30 else None

        counts = wait_for(trails, 5)
        check(counts is not None, "renderer: run 1 draws trails in light red, bright white and "
                                  "light blue")
        if counts:
            stray = sum(counts) - sum(counts[c] for c in (BLACK, LIGHT_RED, BRIGHT_WHITE,
                                                          LIGHT_BLUE))
            check(stray < 0.01 * sum(counts), f"renderer: and nothing else in the viewport "
                                              f"({stray} pixels of other colours)")
        shot = screen.shot(x, y, w, h)
        check(picture.colour_at(shot, 100, 100) == LIGHT_BLUE and
              picture.has_colour_near(shot, 179, 100, YELLOW) and
              picture.census(shot, 8, 154, 159, 279)[BLACK] > 10000,
              "renderer: background, frame and panel in their colours during the run")
        program.process.send_signal(signal.SIGTERM)
        status = program.wait(5)
        check(status == 0, f"renderer: SIGTERM ends it with status 0 (status {status}; "
                           f"stderr {program.error_text()[-600:]!r})")
    finally:
        program.stop()


JWM_CONFIG = """<?xml version="1.0"?>
<JWM><FocusModel>click</FocusModel></JWM>
"""


def full_screen(exe, display, screen):
    """--fullscreen and Alt+Enter, which need a window manager to grant full screen: a small
    one (jwm) is started for this walk alone."""
    if shutil.which("jwm") is None:
        check(False, "full screen needs jwm: install the Debian package jwm "
                     "(scripts/install-deps installs it)")
        return
    config = tempfile.NamedTemporaryFile("w", suffix=".jwmrc", delete=False)
    config.write(JWM_CONFIG)
    config.close()
    wm = subprocess.Popen(["jwm", "-display", display, "-f", config.name],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # The window manager is up once it names its check window on the root window.
    require(wait_for(lambda: "window id" in run(
        ["xprop", "-root", "-display", display, "_NET_SUPPORTING_WM_CHECK"]).stdout, 10),
        "jwm starts")
    program = Program(exe, display, args=("--fullscreen",))
    try:
        program.find_window()
        full = (0, 0, SCREEN_W, SCREEN_H)
        require(wait_for(lambda: program.geometry() == full, 5),
                f"--fullscreen covers the screen ({program.geometry()})")
        # 1280 x 1024 is taller than 4:3: the picture is 1280 x 960, with bars of 32 pixels
        # above and below.
        picture = Picture(0, 32, 1280, 960)

        def letterboxed():
            s = screen.shot()
            return (close_to(s.rgb(640, 10), BLACK) and close_to(s.rgb(640, 1013), BLACK) and
                    picture.colour_at(s, 2, 2) == LIGHT_BLUE and
                    picture.colour_at(s, 637, 347) == LIGHT_BLUE and
                    picture.colour_at(s, 388, 300) == BLACK)

        check(wait_for(letterboxed, 3) is not None,
              "in full screen the picture is 1280 x 960 between black bars of 32 pixels")
        program.keys("alt+Return")
        windowed = wait_for(lambda: (lambda g: g if g != full else None)(program.geometry()), 3)
        check(windowed is not None and abs(windowed[2] * 3 - windowed[3] * 4) <= 4,
              f"Alt+Enter gives the 4:3 window back ({windowed})")
        program.keys("alt+Return")
        check(wait_for(lambda: program.geometry() == full, 3) is not None,
              "Alt+Enter again gives full screen")
        check(wait_for(lambda: title_is_shown(picture, screen.shot()), 3) is not None,
              "Alt+Enter is not a key for the program: the title still waits")
        program.process.send_signal(signal.SIGTERM)
        check(program.wait(5) == 0, "and SIGTERM ends it with status 0")
    finally:
        program.stop()
        wm.terminate()
        wm.wait()
        os.unlink(config.name)


def no_display(exe):
    base = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    runtime = tempfile.TemporaryDirectory(prefix="threebody-runtime-")
    base["XDG_RUNTIME_DIR"] = runtime.name
    for extra, name in (({}, "no session at all"),
                        ({"DISPLAY": ":1999"}, "a DISPLAY that nothing answers")):
        r = run([exe], env=dict(base, **extra), stdin=subprocess.DEVNULL, timeout=30)
        lines = r.stderr.splitlines()
        check(r.returncode == 1, f"{name}: the program ends with status 1 (status {r.returncode})")
        check(len(lines) == 1, f"{name}: with one line on stderr ({r.stderr!r})")
        check("--render" in r.stderr, f"{name}: which names --render as what to do")
        check(r.stdout == "", f"{name}: and nothing on stdout")


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    exe = os.path.abspath(sys.argv[1])
    if sys.argv[2:] == ["--no-display"]:
        no_display(exe)
        return 1 if failures else 0

    mode = sys.argv[2] if len(sys.argv) > 2 else "--walk"
    walks, size, tools, opengl = {
        "--walk": ((walk_to_the_credits, break_on_the_title, other_ways_out, full_screen),
                   (SCREEN_W, SCREEN_H), ("Xvfb", "xdotool", "xprop", "jwm"), False),
        "--pace": ((pace,), (SCREEN_W, SCREEN_H), ("Xvfb", "xdotool"), False),
        "--scaling": ((scaling,), SCALING_SCREEN, ("Xvfb", "xdotool"), False),
        "--renderer": ((renderer,), (SCREEN_W, SCREEN_H), ("Xvfb", "xdotool"), True),
    }[mode]
    missing = missing_tools(tools, opengl=opengl)
    if missing:
        print(missing)
        return 1

    return walk_on_xvfb([functools.partial(walk, exe) for walk in walks], size)


if __name__ == "__main__":
    sys.exit(main())
