"""The window's playback controls, end to end under a virtual X server: pause, the pace,
--start and a story file walked through (pictures and recordings are captures_test.py's). The
title is read from the window's _NET_WM_NAME. Tests marked `timing` measure time or processor
use.
"""

import os
import time

import pytest

from window_fixtures import EFFECT_S, shot_of, steady_picture, unchanged_over, wait_for_title
from window_screens import (decode_png, in_a_run, into_run_1, narration, render,
                            second_page_shown, shows, to_first_page)
from x_screen import SURFACE_H, SURFACE_W, TITLE, wait_for

DASH = " \u2014 "
PLAIN = TITLE
PAUSED = TITLE + DASH + "paused"
timing = pytest.mark.timing


def rendered(threebody, args, folder, screen_name):
    """The surface --render draws for one screen, as rows of colour numbers."""
    _, (w, h), px = decode_png(render(threebody, (*args, "--render", screen_name), folder))
    return [list(px[y * w:(y + 1) * w]) for y in range(h)]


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
    stands = unchanged_over(screen, program, steady, 1.0)
    assert stands, "paused, the picture stands for a second"


def test_pause_again_resumes_and_pauses(launch, screen):
    program = launch()
    into_run_1(program, screen)
    steady = paused_and_settled(screen, program)
    program.keys("alt+p")
    moved = wait_for(lambda: shot_of(screen, program).data != steady, EFFECT_S) is not None
    assert moved, "Alt+P again resumes: the run moves on"
    assert wait_for_title(screen, program, PLAIN) is not None, "and the title is plain again"
    steady = paused_and_settled(screen, program)
    stands = unchanged_over(screen, program, steady, 0.5)
    assert stands, "paused again, it stands again"


def test_key_typed_while_paused_acts_on_resuming(launch, screen):
    program = launch()
    into_run_1(program, screen)
    steady = paused_and_settled(screen, program)
    # n would end the run. Paused, nothing shows whether it has arrived: the picture is
    # watched for a stretch instead, and must not change.
    program.keys("n")
    stands = unchanged_over(screen, program, steady, 0.3)
    assert stands, "n typed while paused changes nothing yet"
    program.keys("Pause")
    assert wait_for_title(screen, program, PLAIN) is not None, \
        "Pause resumes: the title is plain again"
    assert shows(screen, program, second_page_shown), \
        "and the n typed meanwhile ends run 1: the second page comes"


def to_second_page_paused(program, screen):
    into_run_1(program, screen)
    program.keys("n")
    assert shows(screen, program, second_page_shown), "n ends run 1: the second page"
    program.keys("Pause")
    assert wait_for_title(screen, program, PAUSED) is not None, "Pause pauses on a page"


def test_key_on_a_paused_page_does_not_turn_it(launch, screen):
    program = launch()
    to_second_page_paused(program, screen)
    steady = steady_picture(screen, program)
    program.keys("x")
    # A turned page would show within a frame or two; half a second of grabs shows none.
    stands = unchanged_over(screen, program, steady, 0.5)
    assert stands and second_page_shown(program, shot_of(screen, program)), \
        "a key on a paused page does not turn it"


def test_break_ends_a_paused_program(launch, screen):
    program = launch()
    into_run_1(program, screen)
    paused_and_settled(screen, program)
    program.keys("ctrl+Pause")
    status = program.wait(EFFECT_S)
    assert status == 0, f"Ctrl+Pause ends a paused program with status 0 ({status})"
    assert program.error_text() == "", f"and says nothing ({program.error_text()!r})"


def test_unpaced_run_paused_stands_and_closes(launch, screen, home):
    # Unpaced, a run polls without ever sleeping for the pace: paused, it stands all the same.
    program = launch("--rate", "max", "--story", long_story(home.path))
    into_run_1(program, screen)
    steady = paused_and_settled(screen, program)
    stands = unchanged_over(screen, program, steady, 1.0)
    assert stands, "an unpaced run paused stands for a second"
    screen.ask_to_close(int(program.window))
    status = program.wait(EFFECT_S)
    assert status == 0, f"closing the window ends a paused program with status 0 ({status})"


@timing
@pytest.mark.parametrize("rate", ["paced", "unpaced"])
def test_paused_run_rests_the_processor(launch, screen, home, figure, rate):
    args = () if rate == "paced" else ("--rate", "max", "--story", long_story(home.path))
    program = launch(*args)
    into_run_1(program, screen)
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
    assert wait_for_title(screen, program, PLAIN, timeout=7) is not None, \
        "the news leaves the title after five seconds"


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
        matches_render(program.picture, shot_of(screen, program), page7, others)), EFFECT_S)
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
                                               screens[name], others) > 0.98, EFFECT_S)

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
