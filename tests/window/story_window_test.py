"""A story file given as the only argument, as a file manager or the desktop entry gives it:
a good one opens in the window; a bad one shows its one-line message in the title until a key,
then ends with status 2; a story with runs longer than ten minutes at the starting pace names
them on stderr and in the title as it opens, and again as such a run begins. What --render
draws and prints is the reference for the screen and the messages.
"""

import math
import os
import re
import subprocess

import pytest

from x_screen import (SURFACE_H, SURFACE_W, TITLE, Picture, Program, read_png, run, wait_for)
from window_fixtures import EFFECT_S, shot_of, wait_for_title

DASH = " \u2014 "
# The window's starting pace, in steps a second.
STARTING_PACE = 2000

FIGURE_EIGHT = '''masses = [1, 1, 1]
positions = [[0.97000436, -0.24308753], [-0.97000436, 0.24308753], [0, 0]]
velocities = [[0.466203685, 0.43236573], [0.466203685, 0.43236573], [-0.93240737, -0.86473146]]
'''


def sequence(narration, step, end, bodies=FIGURE_EIGHT):
    lines = ", ".join(f'"{line}"' for line in narration)
    return f"[[sequence]]\nnarration = [{lines}]\n{bodies}step = {step}\nend = {end}\n\n"


def write(folder, name, content):
    path = os.path.join(folder, name)
    with open(path, "wb") as f:
        f.write(content if isinstance(content, bytes) else content.encode())
    return path


# --- What --render draws and says -------------------------------------------------------------


def rendered(threebody, folder, screen_name, story=None):
    """The surface --render draws for one screen (of the story, or built in), rows of colour
    numbers."""
    path = os.path.join(folder, f"{screen_name}-{'story' if story else 'built-in'}.png")
    args = ["--story", story] if story else []
    r = subprocess.run([threebody, *args, "--render", screen_name, "-o", path],
                       capture_output=True, text=True, timeout=60)
    assert r.returncode == 0, f"--render {screen_name} draws ({r.stderr.strip()})"
    return read_png(path)


def matches_render(picture, shot, surface, others):
    """The lower of two shares of points where the screen shows the rendered colour: on a grid
    over the whole picture, and where the other screens differ from this one (their texts), so
    that two screens alike but for their text are told apart."""
    grid = [(sx, sy) for sy in range(3, SURFACE_H, 9) for sx in range(3, SURFACE_W, 9)]
    telling = [(sx, sy) for sy in range(SURFACE_H) for sx in range(SURFACE_W)
               if any(o[sy][sx] != surface[sy][sx] for o in others)]
    assert telling, "the screens to tell apart differ somewhere"
    telling = telling[::max(1, len(telling) // 400)]
    shares = [sum(picture.colour_at(shot, sx, sy) == surface[sy][sx] for sx, sy in points) /
              len(points) for points in (grid, telling)]
    return min(shares)


def comes_to_show(screen, program, surface, others, timeout=EFFECT_S):
    return wait_for(lambda: matches_render(program.picture, shot_of(screen, program), surface,
                                           others) > 0.98, timeout) is not None


# --- The program opened with a file alone ------------------------------------------------------


@pytest.fixture
def open_alone(threebody, display, home):
    """Starts `threebody FILE` in the scratch HOME and finds its window by the process: the
    title may carry news from the first moment, so the plain title cannot find it. Every
    program started is stopped after the test."""
    started = []

    def start(path):
        program = Program(threebody, display.name, args=(path,), env=home.env())
        started.append(program)
        pid = str(program.process.pid)

        def window():
            ids = run(["xdotool", "search", "--onlyvisible", "--pid", pid],
                      env=display.env).stdout.split()
            return ids[-1] if ids else program.process.poll() is not None

        found = wait_for(window, EFFECT_S)
        assert isinstance(found, str), \
            f"the window appears (status {program.process.poll()}); " \
            f"stderr: {program.error_text()!r}"
        program.window = found
        run(["xdotool", "windowfocus", "--sync", found], env=display.env, timeout=5)
        program.picture = Picture(*program.geometry())
        return program

    yield start
    for program in started:
        program.stop()
    wait_for(lambda: not display.windows(), EFFECT_S)


def stderr_lines(program, count, timeout=EFFECT_S):
    """The lines on stderr once there are at least count of them, or what there is then."""
    wait_for(lambda: len(program.error_text().splitlines()) >= count, timeout)
    return program.error_text().splitlines()


# --- A good story -----------------------------------------------------------------------------


def test_a_story_alone_opens_in_the_window(threebody, launch, screen, scratch):
    story = write(scratch, "lesson.toml",
                  sequence(["A lesson of my own:", "the figure eight."], 0.001, 1) +
                  sequence(["And again, wider."], 0.001, 1))
    title = rendered(threebody, scratch, "title", story)
    page1 = rendered(threebody, scratch, "page1", story)
    built_in = [rendered(threebody, scratch, name) for name in ("intro", "page1")]
    program = launch(story)
    assert comes_to_show(screen, program, title, [page1]), \
        "threebody FILE opens the window on the story's title, as --render title draws it"
    assert screen.title(program.window) == TITLE, \
        f"with the plain title ({screen.title(program.window)!r})"
    program.keys("x")
    assert comes_to_show(screen, program, page1, built_in + [title]), \
        "a key shows the story's first page, as --story FILE --render page1 draws it (the " \
        "story has no introduction page, and the built-in one does not show)"
    assert program.process.poll() is None and program.error_text() == "", \
        f"the program goes on, nothing on stderr ({program.error_text()!r})"


# --- A bad story ------------------------------------------------------------------------------


BAD_STORIES = {
    "two bodies at one point": sequence(
        ["Two bodies at one point."], 0.001, 1,
        "masses = [1, 1, 1]\npositions = [[0, 0], [0, 0], [1, 0]]\n"
        "velocities = [[0, 0], [0, 0], [0, 0]]\n"),
    "a Latin-1 byte": sequence(["Caf\u00e9 au lait."], 0.001, 1).encode("latin-1"),
    "not a story at all": "Shopping list\n\nmilk, eggs\n",
}


@pytest.mark.parametrize("fault", BAD_STORIES)
def test_a_bad_story_alone_is_told_in_the_title_until_a_key(threebody, open_alone, screen,
                                                            scratch, fault):
    story = write(scratch, "bad.toml", BAD_STORIES[fault])
    r = subprocess.run([threebody, "--story", story, "--render", "title", "-o",
                        os.path.join(scratch, "title.png")], capture_output=True, text=True,
                       timeout=60)
    said = r.stderr.splitlines()
    assert r.returncode == 2 and said and story + ":" in said[0], \
        f"--render refuses the story with a line naming the file ({r.returncode}, {said})"
    wanted = TITLE + DASH + said[0]

    program = open_alone(story)
    assert wait_for_title(screen, program, wanted) is not None, \
        f"the title shows the message {said[0]!r} ({screen.title(program.window)!r})"
    # News goes after five seconds; this message stays until a key. Watched for longer than
    # news stays.
    changed = wait_for(lambda: screen.title(program.window) != wanted or
                       program.process.poll() is not None, 6.5, interval=0.05)
    assert changed is None, \
        f"the message stays, the program waiting ({screen.title(program.window)!r}, status " \
        f"{program.process.poll()})"
    assert stderr_lines(program, len(said)) == said, \
        f"stderr says what --render says ({program.error_text()!r})"

    program.keys("x")
    status = program.wait(EFFECT_S)
    assert status == 2, f"a key ends the program with status 2 ({status})"


# --- Long runs --------------------------------------------------------------------------------


def minutes_at_starting_pace(step, end):
    """How long a run lasts in the window at first, in whole minutes: floor(end / step) + 1
    steps at the starting pace."""
    return round((math.floor(end / step) + 1) / STARTING_PACE / 60)


# Run 1 is over in a quarter of a second, run 3 lasts a little under ten minutes and is not
# long; runs 2 and 4 are.
LONG_STORY = [(["A quick one."], 0.001, 0.5), (["A long one."], 1e-6, 5),
              (["Nine minutes."], 1e-6, 1.1), (["A longer one."], 1e-6, 8)]
LONG_RUNS = {2: minutes_at_starting_pace(1e-6, 5), 4: minutes_at_starting_pace(1e-6, 8)}


def runs_told(text):
    """The runs a message names, each with the minutes said after it: {run: minutes}."""
    return {int(k): int(m) for k, m in re.findall(r"\brun ?(\d+)\b[^;]*?\b(\d+) min", text)}


def test_long_runs_are_told_as_the_story_opens_and_as_they_begin(threebody, open_alone, screen,
                                                                  scratch):
    assert LONG_RUNS == {2: 42, 4: 67}
    story = write(scratch, "long.toml", "".join(sequence(*s) for s in LONG_STORY))
    pages = {n: rendered(threebody, scratch, f"page{n}", story) for n in (1, 2)}
    program = open_alone(story)

    opening = wait_for_title(screen, program, re.compile(re.escape(TITLE + DASH) + ".+"))
    assert opening is not None and runs_told(opening) == LONG_RUNS, \
        f"as the story opens the title names runs 2 and 4 and their minutes, {LONG_RUNS} " \
        f"({opening!r})"
    lines = stderr_lines(program, 1)
    assert len(lines) == 1 and runs_told(lines[0]) == LONG_RUNS, \
        f"and one line on stderr does ({lines})"

    assert wait_for_title(screen, program, TITLE) is not None, \
        f"the news goes after a while ({screen.title(program.window)!r})"
    program.keys("x")
    assert comes_to_show(screen, program, pages[1], [pages[2]]), "a key: the first page"
    program.keys("x")
    # Run 1 ends by itself within a second and the second page follows; run 1 is not long.
    assert comes_to_show(screen, program, pages[2], [pages[1]]), "run 1, then the second page"
    assert screen.title(program.window) == TITLE, \
        f"run 1, not long, was not told ({screen.title(program.window)!r})"
    program.keys("x")
    began = wait_for_title(screen, program, re.compile(re.escape(TITLE + DASH) + ".+"))
    assert began is not None and runs_told(began) == {2: LONG_RUNS[2]}, \
        f"as run 2 begins the title names it and its {LONG_RUNS[2]} minutes ({began!r})"
    assert stderr_lines(program, 2, timeout=0) == lines, \
        f"stderr has the one line of the opening only ({program.error_text()!r})"
