"""The real program in a real window: started under a virtual X server (Xvfb), typed at with
xdotool, and read back from the screen. The picture's 4:3 shape and colours at mapped points,
the walk from the title to the credits, full screen, SDL's renderer, every way out, and the
program without any display. Tests marked `timing` measure the pacing of sequence 1, the
waiting pages' processor use and the time from a key to its effect.
"""

import os
import signal
import subprocess
import time

import pytest

from x_screen import (BLACK, BRIGHT_WHITE, CYAN, LIGHT_BLUE, LIGHT_CYAN, LIGHT_MAGENTA,
                      LIGHT_RED, SCREEN_H, SCREEN_W, WHITE, YELLOW, Picture, close_to,
                      missing_tools, rendered_surface, run, viewport_census,
                      wait_for)
from window_fixtures import EFFECT_S, keys_in_turn, shot_of

TOOLS = ("xprop",)
timing = pytest.mark.timing


# --- What the screen shows ----------------------------------------------------------------


def title_is_shown(picture, shot):
    return picture.cells(shot, 6, 30, 46)[YELLOW] > 0


def narration(picture, s):
    v = viewport_census(picture, s)
    return v[WHITE] > 100 and v[LIGHT_RED] == 0


def panel_shown(picture, s):
    counts = picture.census(s, 8, 154, 159, 279)
    return counts[BLACK] > 0.6 * sum(counts) and counts[WHITE] > 50


def trails_in_three_colours(picture, s):
    c = viewport_census(picture, s)
    return c if min(c[LIGHT_RED], c[BRIGHT_WHITE], c[LIGHT_BLUE]) > 30 else None


def trail(counts):
    return counts[LIGHT_RED] + counts[BRIGHT_WHITE] + counts[LIGHT_BLUE]


def second_page_shown(picture, s):
    # The second page is told from the first by its third line, on row 12.
    return narration(picture, s) and picture.cells(s, 12, 30, 65)[WHITE] > 20


def credits_shown(picture, s):
    return picture.cells(s, 4, 30, 37)[CYAN] > 20 and picture.cells(s, 5, 30, 46)[YELLOW] > 20


def seen(screen, program, predicate, timeout=EFFECT_S, interval=0.02):
    """The first grab for which predicate(picture, grab) holds, or None after the timeout."""
    def look():
        s = shot_of(screen, program)
        return s if predicate(program.picture, s) else None
    return wait_for(look, timeout, interval=interval)


def on_title(launch, screen, *args, **kwargs):
    program = launch(*args, **kwargs)
    assert seen(screen, program, title_is_shown), "the title's book title shows in yellow"
    return program


def to_first_page(program, screen):
    keys_in_turn(screen, program, "x", "x")
    assert seen(screen, program, lambda p, s: narration(p, s) and panel_shown(p, s)), \
        "the first page comes up, with the panel"


def into_a_run(program, screen):
    """From the title through the introduction and the first page into run 1, which is known
    to be on once its discs show."""
    keys_in_turn(screen, program, "x", "x", "x")
    assert seen(screen, program, lambda p, s: viewport_census(p, s)[LIGHT_RED] > 0), "run 1 is on"


# --- The title and the walk to the credits ---------------------------------------------------


def test_the_title_fills_a_4_by_3_window(launch, screen):
    program = on_title(launch, screen)
    picture = program.picture
    x, y, w, h = picture.x, picture.y, picture.w, picture.h
    shot = shot_of(screen, program)
    assert abs(w * 3 - h * 4) <= 4, f"the window is 4:3 ({w} x {h})"
    for sx, sy in ((1, 1), (638, 1), (1, 348), (638, 348)):
        assert picture.colour_at(shot, sx, sy) == LIGHT_BLUE, \
            f"the picture's corner ({sx}, {sy}) is the light-blue background"
    assert close_to(shot.rgb(x, y), LIGHT_BLUE) and \
        close_to(shot.rgb(x + w - 1, y + h - 1), LIGHT_BLUE), \
        "the picture fills the 4:3 window to its edges"


def test_the_title_layout_at_mapped_points(launch, screen):
    program = on_title(launch, screen)
    picture = program.picture
    shot = shot_of(screen, program)
    for sx, sy, colour, name in ((100, 100, LIGHT_BLUE, "background"),
                                 (620, 200, LIGHT_BLUE, "background"),
                                 (388, 300, BLACK, "viewport"),
                                 (200, 30, BLACK, "viewport")):
        assert picture.colour_at(shot, sx, sy) == colour, f"{name} at ({sx}, {sy})"
    for sx, sy in ((179, 100), (596, 250), (300, 16), (500, 331)):
        assert picture.has_colour_near(shot, sx, sy, YELLOW), f"the yellow frame at ({sx}, {sy})"
    for row, col1, col2, colour, name in ((5, 30, 46, WHITE, "rule of asterisks"),
                                          (6, 30, 46, YELLOW, "book title"),
                                          (10, 30, 42, LIGHT_CYAN, "author"),
                                          (15, 30, 60, WHITE, "page line"),
                                          (17, 30, 51, LIGHT_MAGENTA, "subject")):
        counts = picture.cells(shot, row, col1, col2)
        assert counts[colour] > 20 and counts[BLACK] > counts[colour], \
            f"title: the {name} on row {row} in colour {colour}"
    panel = picture.census(shot, 8, 154, 159, 279)
    assert panel[LIGHT_BLUE] > 0.95 * sum(panel), "no key-help panel on the title screen"


def test_ordinary_and_extended_keys_lead_to_the_first_page(launch, screen):
    # Ctrl+C is an ordinary key (code 3), and an arrow key an extended one.
    program = on_title(launch, screen)
    program.keys("ctrl+c")
    assert seen(screen, program, lambda p, s: p.cells(s, 10, 30, 62)[WHITE] > 20 and
                not title_is_shown(p, s)), "Ctrl+C on the title brings the introduction"
    program.keys("Right")
    shot = seen(screen, program, panel_shown)
    assert shot is not None, \
        "after the introduction (ended by an arrow key) the key-help panel shows: a black " \
        "block with white text"
    assert program.picture.colour_at(shot, 4, 200) == LIGHT_BLUE and \
        program.picture.colour_at(shot, 170, 200) == LIGHT_BLUE, \
        "the background around the panel stays light blue"


def test_lowercase_c_leaves_a_narration_page_standing(launch, screen):
    # Typed before an n, the n starts run 1 and the run goes on. Had the c ended the page,
    # the n would have ended run 1 at once and the second page would stand.
    program = on_title(launch, screen)
    to_first_page(program, screen)
    program.keys("c", "n")
    counts = seen(screen, program, trails_in_three_colours)
    assert counts is not None, \
        "after 'c n' run 1 draws trails in light red, bright white and light blue"
    assert viewport_census(program.picture, counts)[WHITE] == 0, \
        "and the narration is gone: the run is on, not the second page"


def into_run_2(program, screen):
    into_a_run(program, screen)
    program.keys("n")
    assert seen(screen, program, second_page_shown), "n ends run 1: the second page"
    program.keys("x")


def test_holding_c_wipes_again_and_again(launch, screen, display):
    program = on_title(launch, screen)
    into_run_2(program, screen)
    picture = program.picture
    before = wait_for(lambda: (lambda c: c if trail(c) > 600 else None)(
        viewport_census(picture, shot_of(screen, program))), 10)
    assert before is not None, "run 2 draws long trails"
    subprocess.run(["xdotool", "keydown", "c"], env=display.env, timeout=10)
    try:
        # Each wipe leaves a few discs; the animation shows as short trails seen again and
        # again, never a long one.
        short = [0]

        def animating():
            c = viewport_census(picture, shot_of(screen, program))
            if 0 < trail(c) < trail(before) / 4:
                short[0] += 1
            return short[0] >= 5

        assert wait_for(animating, EFFECT_S), \
            f"holding c animates: short trails again and again (against {trail(before)} before)"
    finally:
        subprocess.run(["xdotool", "keyup", "c"], env=display.env, timeout=10)


def to_the_credits(program, screen):
    # n ends run 2; on the third page an uppercase C starts run 3 like any key; eleven more
    # n's pass every later run and page, which brings the credits (one key short of them if
    # the C were not taken as a page key).
    into_run_2(program, screen)
    assert seen(screen, program, lambda p, s: trail(viewport_census(p, s)) > 0), "run 2 is on"
    program.keys("n", "shift+c", *(["n"] * 11), delay_ms=120)
    shot = seen(screen, program, credits_shown)
    assert shot is not None, "the credits: 'The book' in cyan above the title in yellow"
    return shot


def test_the_walk_reaches_the_credits_and_a_key_ends_it(launch, screen, display):
    program = on_title(launch, screen)
    shot = to_the_credits(program, screen)
    panel = program.picture.census(shot, 8, 154, 159, 279)
    assert panel[BLACK] > 0.6 * sum(panel), "the key-help panel stays on the credits"
    program.keys("c")
    # An end shows at once; watched for 0.7 s, the credits must not end.
    assert program.wait(0.7) is None, "'c' does not end the credits"
    program.keys("space")
    status = program.wait(EFFECT_S)
    assert status == 0, f"another key on the credits ends the program with status 0 ({status})"
    assert wait_for(lambda: not display.windows(), EFFECT_S), "the window is gone"


def test_a_resized_window_letterboxes_the_picture(launch, screen, display):
    program = on_title(launch, screen)
    run(["xdotool", "windowsize", program.window, "1200", "600"], env=display.env)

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

    assert wait_for(letterboxed, EFFECT_S), \
        "resized to 1200 x 600 the picture is 800 x 600 in the middle, black either side"


# --- Timed: the pace, the processor at rest, a key's effect ---------------------------------


def time_sequence_one(program, screen):
    """Seconds from the key that ends the first page to the second page, read off the screen."""
    to_first_page(program, screen)
    began = screen.press_key("x")
    shot = seen(screen, program, second_page_shown, 30)
    lasted = time.monotonic() - began
    assert shot is not None, "run 1 ends by itself and the second page follows"
    return lasted


@timing
@pytest.mark.parametrize("rate, least, most", [(None, 8.3, 14), ("4000", 4.15, 6.0),
                                               ("max", 0, 2.5)],
                         ids=["default", "4000", "max"])
def test_sequence_one_keeps_its_pace(launch, screen, figure, rate, least, most):
    # 17,001 steps: 8.5 s at the default 2,000 a second, 4.25 s at 4,000, far less unpaced.
    program = on_title(launch, screen, *(("--rate", rate) if rate else ()))
    lasted = time_sequence_one(program, screen)
    figure(f"sequence 1 at rate {rate or 'default'}: {lasted:.2f} s")
    assert least <= lasted <= most, \
        f"sequence 1 at rate {rate or 'default'} takes {least}-{most} s ({lasted:.2f} s)"


@timing
def test_a_waiting_page_rests_the_processor(launch, screen, figure):
    program = on_title(launch, screen)
    to_first_page(program, screen)
    share = program.cpu_share(3)
    figure(f"processor use of a waiting page: {100 * share:.2f} % of a core")
    assert share < 0.01, f"a waiting page uses under 1 % of a core ({100 * share:.2f} %)"


@timing
def test_the_credits_rest_the_processor(launch, screen):
    program = on_title(launch, screen)
    to_the_credits(program, screen)
    share = program.cpu_share(2)
    assert share < 0.01, f"the credits' wait uses under 1 % of a core ({100 * share:.2f} %)"


@timing
def test_a_key_shows_its_effect_at_once(launch, screen, figure):
    # The run's clear wipes the narration: a dozen of its white glyph pixels are watched,
    # all in one grab each time.
    program = on_title(launch, screen)
    to_first_page(program, screen)
    picture = program.picture
    shot = shot_of(screen, program)
    glyphs = picture.points_of(shot, 232, 42, 519, 237, WHITE, step=2)[::10][:12]
    assert len(glyphs) >= 4, "the narration page has text to watch"

    def narration_gone():
        s = shot_of(screen, program)
        return all(picture.colour_at(s, sx, sy) != WHITE for sx, sy in glyphs)

    # Pressed through the XTEST extension, so that the moment it leaves is known.
    sent = screen.press_key("x")
    gone = wait_for(narration_gone, 2, interval=0.001)
    latency = time.monotonic() - sent
    assert gone, "a key on a narration page starts the run"
    figure(f"key to its effect on screen: {1000 * latency:.1f} ms")
    assert latency < 0.25, f"the key's effect shows at once ({1000 * latency:.1f} ms)"
    figure(f"processor use of a paced run at the default rate: "
           f"{100 * program.cpu_share(2):.0f} % of a core")


# --- The ways out ----------------------------------------------------------------------------


def test_the_break_on_the_title_asks_for_a_key(launch, screen):
    program = on_title(launch, screen, interactive=True)
    picture = program.picture
    before = shot_of(screen, program)
    program.keys("ctrl+Pause")
    # The title leaves the cursor on row 18, column 1: "*Break*" goes there, the prompt on
    # the next row.
    shot = seen(screen, program, lambda p, s: p.cells(s, 19, 1, 22)[WHITE] > 30)
    assert shot is not None, "Ctrl+Pause brings the closing prompt on row 19"
    brk = picture.cells(shot, 18, 1, 7)
    assert brk[WHITE] > 20 and brk[BLACK] > brk[WHITE], "'*Break*' stands on row 18 in black cells"
    assert picture.cells(shot, 18, 9, 20)[LIGHT_BLUE] == sum(picture.cells(before, 18, 9, 20)), \
        "nothing else on row 18 changes"
    assert title_is_shown(picture, shot), "the title stays behind the prompt"
    # An end would come at once; watched for a second, the prompt must stay.
    assert program.wait(1.0) is None, "the prompt waits for a key"
    program.keys("Return")
    status = program.wait(EFFECT_S)
    assert status == 0, f"a key after the prompt ends the program with status 0 ({status})"


def test_ctrl_scroll_lock_in_a_run_ends_away_from_a_terminal(launch, screen):
    program = on_title(launch, screen)
    into_a_run(program, screen)
    program.keys("ctrl+Scroll_Lock")
    status = program.wait(EFFECT_S)
    assert status == 0, \
        f"Ctrl+Scroll Lock in a run ends the program with status 0, no prompt ({status})"


@pytest.mark.parametrize("sig, in_run", [(signal.SIGINT, False), (signal.SIGTERM, True)],
                         ids=["SIGINT on the title", "SIGTERM in a run"])
def test_a_signal_ends_the_program(launch, screen, sig, in_run):
    program = on_title(launch, screen)
    if in_run:
        into_a_run(program, screen)
    program.process.send_signal(sig)
    status = program.wait(EFFECT_S)
    assert status == 0, f"{signal.Signals(sig).name} ends the program with status 0 ({status})"


def test_closing_the_window_in_a_run_ends_the_program(launch, screen):
    program = on_title(launch, screen)
    into_a_run(program, screen)
    screen.ask_to_close(int(program.window))
    status = program.wait(EFFECT_S)
    assert status == 0, f"closing the window in a run ends the program with status 0 ({status})"


def test_full_screen_and_alt_enter(launch, screen, window_manager):
    # Full screen is granted by a window manager.
    program = launch("--fullscreen", wait_for_picture=False)
    full = (0, 0, SCREEN_W, SCREEN_H)
    assert wait_for(lambda: program.geometry() == full, EFFECT_S), \
        f"--fullscreen covers the screen ({program.geometry()})"
    # 1280 x 1024 is taller than 4:3: the picture is 1280 x 960, with bars of 32 pixels above
    # and below.
    picture = Picture(0, 32, 1280, 960)

    def letterboxed():
        s = screen.shot()
        return (close_to(s.rgb(640, 10), BLACK) and close_to(s.rgb(640, 1013), BLACK) and
                picture.colour_at(s, 2, 2) == LIGHT_BLUE and
                picture.colour_at(s, 637, 347) == LIGHT_BLUE and
                picture.colour_at(s, 388, 300) == BLACK)

    assert wait_for(letterboxed, EFFECT_S), \
        "in full screen the picture is 1280 x 960 between black bars of 32 pixels"
    program.keys("alt+Return")
    windowed = wait_for(lambda: (lambda g: g if g != full else None)(program.geometry()), EFFECT_S)
    assert windowed is not None and abs(windowed[2] * 3 - windowed[3] * 4) <= 4, \
        f"Alt+Enter gives the 4:3 window back ({windowed})"
    program.keys("alt+Return")
    assert wait_for(lambda: program.geometry() == full, EFFECT_S), \
        "Alt+Enter again gives full screen"
    assert wait_for(lambda: title_is_shown(picture, screen.shot()), EFFECT_S), \
        "Alt+Enter is not a key for the program: the title still waits"
    program.process.send_signal(signal.SIGTERM)
    assert program.wait(EFFECT_S) == 0, "and SIGTERM ends it with status 0"


# --- SDL's renderer --------------------------------------------------------------------------


def mapped_mismatches(picture, shot, surface, step=2):
    """The share of surface pixels (every step-th) whose colour does not show at the centre
    of where they land."""
    wrong = total = 0
    for sy in range(0, len(surface), step):
        for sx in range(0, len(surface[0]), step):
            total += 1
            wrong += picture.colour_at(shot, sx, sy) != surface[sy][sx]
    return wrong / total


def test_sdls_renderer_draws_the_title_and_a_run(threebody, launch, screen):
    """The window host's other way of drawing, through SDL's renderer, which it takes when
    SDL_RENDER_DRIVER asks for one (here Mesa's llvmpipe)."""
    missing = missing_tools((), (), opengl=True)
    if missing:
        pytest.fail(missing.removeprefix("FAIL  "), pytrace=False)
    title = rendered_surface(threebody, "title")
    # Mesa unloads its driver before a sanitizer build's leak check, which then reports the
    # driver's own allocations without a name to suppress them by; the program's memory is
    # checked for leaks by the other window tests, so here the check is off, and with it the
    # slow unwinding at every allocation that the suppressions need (llvmpipe compiling its
    # shaders would take minutes).
    asan = os.environ.get("ASAN_OPTIONS", "")
    env = {"SDL_RENDER_DRIVER": "opengl",
           "ASAN_OPTIONS": (asan + ":" if asan else "") + "detect_leaks=0:fast_unwind_on_malloc=1"}
    program = on_title(launch, screen, env=env)
    picture = program.picture
    with open(f"/proc/{program.process.pid}/maps") as f:
        maps = f.read()
    assert "swrast_dri" in maps or "libGLX_mesa" in maps or "libGL" in maps, \
        "with SDL_RENDER_DRIVER=opengl the program draws through OpenGL"
    shot = shot_of(screen, program)
    share = mapped_mismatches(picture, shot, title)
    assert share < 0.03, \
        f"the title shows in its colours at the mapped points ({100 * share:.1f} % differ)"
    for row, col1, col2, colour, name in ((6, 30, 46, YELLOW, "book title"),
                                          (10, 30, 42, LIGHT_CYAN, "author"),
                                          (17, 30, 51, LIGHT_MAGENTA, "subject")):
        assert picture.cells(shot, row, col1, col2)[colour] > 20, f"the {name} in its colour"
    into_a_run(program, screen)
    counts = seen(screen, program, trails_in_three_colours)
    assert counts is not None, "run 1 draws trails in light red, bright white and light blue"
    counts = viewport_census(picture, counts)
    stray = sum(counts) - sum(counts[c] for c in (BLACK, LIGHT_RED, BRIGHT_WHITE, LIGHT_BLUE))
    assert stray < 0.01 * sum(counts), f"and nothing else in the viewport ({stray} pixels)"
    shot = shot_of(screen, program)
    assert picture.colour_at(shot, 100, 100) == LIGHT_BLUE and \
        picture.has_colour_near(shot, 179, 100, YELLOW) and \
        picture.census(shot, 8, 154, 159, 279)[BLACK] > 10000, \
        "background, frame and panel in their colours during the run"
    program.process.send_signal(signal.SIGTERM)
    status = program.wait(EFFECT_S)
    assert status == 0, \
        f"SIGTERM ends it with status 0 ({status}; stderr {program.error_text()[-600:]!r})"


# --- No display at all -----------------------------------------------------------------------


@pytest.mark.parametrize("extra", [{}, {"DISPLAY": ":1999"}],
                         ids=["no session at all", "a DISPLAY that nothing answers"])
def test_without_a_display_the_program_says_what_to_do(threebody, tmp_path, extra):
    base = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    base["XDG_RUNTIME_DIR"] = str(tmp_path)
    r = run([threebody], env=dict(base, **extra), stdin=subprocess.DEVNULL, timeout=30)
    assert r.returncode == 1, f"the program ends with status 1 ({r.returncode})"
    assert len(r.stderr.splitlines()) == 1, f"with one line on stderr ({r.stderr!r})"
    assert "--render" in r.stderr, "which names --render as what to do"
    assert r.stdout == "", "and nothing on stdout"
