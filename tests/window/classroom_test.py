"""The classroom controls in the window, one test per control: holding a run's end, the walk
keys, steps while paused, the time read-out, the loop, the key panel and Caps Lock. What a
screen shows is checked exactly: Alt+S saves the window's picture, which must equal `threebody
--render` of the same screen. Run as

    /usr/bin/python3 -m pytest tests/window/classroom_test.py --threebody build/release/app/threebody
"""

import re
import struct
import subprocess
import time

import pytest

from saved_pictures import Renders, save, shows
from window_fixtures import (EFFECT_S, changed_from, keys_in_turn, shot_of, steady_picture,
                             unchanged_over, wait_for_title)
from x_screen import BRIGHT_WHITE, LIGHT_BLUE, LIGHT_RED, TITLE, WHITE, viewport_census, wait_for

DASH = " \u2014 "
CAPS = "Caps Lock is on: only lowercase c and n act"
UNPACED = re.compile(".*as fast as it goes.*")
READOUT = re.compile(r".*sequence (\d+) of (\d+) \u00b7 t (\d+\.\d\d) of (\d+\.\d\d) \u00b7 (.*)")

# A story whose step is a hundredth, so that the read-out's t names its step exactly: three
# bodies of almost no mass, far apart, each going straight up a pixel and a half a step, so
# that no trail ever crosses another and the picture tells the last step drawn.
STEP_STORY = """intro = ["Steps of a hundredth."]

[[sequence]]
narration = ["Three bodies going up."]
masses = [1e-9, 1e-9, 1e-9]
positions = [[-0.7, -0.95], [0, -0.95], [0.7, -0.95]]
velocities = [[0, 1], [0, 1], [0, 1]]
step = 0.01
end = 1.8
"""

# Two short sequences, the second in a wider window, for the walk through a story.
TWO_STORY = """intro = ["A story of two."]

[[sequence]]
narration = ["First."]
masses = [1, 1, 1]
positions = [[0.97000436, -0.24308753], [-0.97000436, 0.24308753], [0, 0]]
velocities = [[0.466203685, 0.43236573], [0.466203685, 0.43236573], [-0.93240737, -0.86473146]]
step = 0.001
end = 1

[[sequence]]
narration = ["Second, wider."]
masses = [1, 1, 1]
positions = [[0.97000436, -0.24308753], [-0.97000436, 0.24308753], [0, 0]]
velocities = [[0.466203685, 0.43236573], [0.466203685, 0.43236573], [-0.93240737, -0.86473146]]
step = 0.001
end = 1
window = 3
"""

BODY_COLOURS = (12, 15, 9)  # light red, bright white, light blue


def alt(screen, key):
    return screen.chord("Alt_L", key)


def title_of(screen, program):
    return screen.title(program.window)


@pytest.fixture
def renders(threebody, scratch):
    return Renders(threebody, scratch)


def press(program, *keys):
    program.keys(*keys)


def in_a_run(screen, program):
    """Whether the viewport shows a run: its bodies' colours, and no narration. A run draws
    only once the program has said it is in it."""
    c = viewport_census(program.picture, shot_of(screen, program))
    return c[LIGHT_RED] + c[BRIGHT_WHITE] + c[LIGHT_BLUE] > 0 and c[WHITE] == 0


def run_is_on(screen, program):
    assert wait_for(lambda: in_a_run(screen, program), EFFECT_S), \
        f"the run is on ({title_of(screen, program)!r})"


def as_fast_as_it_goes(screen, program):
    """Alt+0, then Alt+= until the pace is as fast as it goes, and the title saying so: the
    next key comes only once the pace is in force."""
    alt(screen, "0")
    for _ in range(20):
        alt(screen, "equal")
    assert wait_for_title(screen, program, UNPACED), \
        f"the pace keys take it as fast as it goes ({title_of(screen, program)!r})"


# --- Hold ---------------------------------------------------------------------------------


def test_hold_keeps_the_end_until_pause_and_keeps_the_keys(launch, screen, home, renders,
                                                           figure):
    program = launch("--hold", "--rate", "max", "--start", "1")
    press(program, "space")
    held = wait_for_title(screen, program, f"{TITLE}{DASH}run 1 ended; Pause goes on")
    assert held, f"run 1's end is held ({title_of(screen, program)!r})"
    began = time.monotonic()
    assert shows(screen, home, renders("run1")), "the held picture equals --render run1"
    # A key typed during the hold waits: nothing moves for three seconds.
    press(program, "x")
    still = steady_picture(screen, program)
    assert still is not None
    assert unchanged_over(screen, program, still, 3.0), "the hold holds for 3 s"
    figure(f"hold: held {time.monotonic() - began:.2f} s of the 3 s watched, picture unchanged")
    assert "run 1 ended" in title_of(screen, program)
    # Pause goes on: page 2, which the waiting "x" answers at once, so run 2 runs and is held.
    screen.press_key("Pause")
    assert wait_for_title(screen, program, f"{TITLE}{DASH}run 2 ended; Pause goes on"), \
        f"the key typed during the hold acted after it ({title_of(screen, program)!r})"
    assert shows(screen, home, renders("run2")), "run 2's held end equals --render run2"


def test_hold_toggles_and_n_never_holds(launch, screen, home, renders):
    program = launch("--rate", "200", "--start", "1")
    alt(screen, "h")
    assert wait_for_title(screen, program, f"{TITLE}{DASH}holding each run's end"), \
        "Alt+H says the hold is on"
    press(program, "space")
    run_is_on(screen, program)
    press(program, "n")
    assert shows(screen, home, renders("page2")), "a run ended by n goes straight to page 2"
    assert "ended" not in title_of(screen, program)
    # Off again: run 2 at full pace goes to page 3 by itself.
    alt(screen, "h")
    assert wait_for_title(screen, program, f"{TITLE}{DASH}not holding run ends")
    as_fast_as_it_goes(screen, program)
    press(program, "space")
    assert shows(screen, home, renders("page3")), "without the hold, run 2 ends to page 3"


# --- Back, forward, title ----------------------------------------------------------------

# (what, start arguments, keys to get there, walk key, the screen that shows).
WALKS = [
    ("Alt+Left in run 3", ("--start", "3", "--rate", "100"), ["space"], "Left", "page3"),
    ("Alt+Left on page 5", ("--start", "5"), [], "Left", "page4"),
    ("Alt+Left on page 1", ("--start", "1"), [], "Left", "title"),
    ("Alt+Left on the title", (), [], "Left", "title"),
    ("Alt+Left on the introduction", (), ["space"], "Left", "intro"),
    ("Alt+Left on the credits", ("--start", "8", "--rate", "max"), ["space"], "Left", "page8"),
    ("Alt+Right on the title", (), [], "Right", "page1"),
    ("Alt+Right on the introduction", (), ["space"], "Right", "page1"),
    ("Alt+Right in run 4", ("--start", "4", "--rate", "100"), ["space"], "Right", "page5"),
    ("Alt+Right on page 8", ("--start", "8"), [], "Right", "credits"),
    ("Alt+Right on the credits", ("--start", "8", "--rate", "max"), ["space"], "Right",
     "credits"),
    ("Alt+Up in run 6", ("--start", "6", "--rate", "100"), ["space"], "Up", "title"),
]


@pytest.mark.parametrize("what,args,keys,walk_key,expected", WALKS, ids=[w[0] for w in WALKS])
def test_walk_keys(launch, screen, home, renders, what, args, keys, walk_key, expected):
    program = launch(*args)
    if keys:
        before = steady_picture(screen, program)
        press(program, *keys)
        assert changed_from(screen, program, before)
    # The walk key is taken from where the program stands: in a run only once it draws.
    if " in run " in what:
        run_is_on(screen, program)
    if "credits" in what:
        assert shows(screen, home, renders("credits"))
    alt(screen, walk_key)
    assert shows(screen, home, renders(expected)), f"{what} shows {expected}"
    # It stays there: the arrow's own key never reached the program.
    time.sleep(0.4)
    assert save(screen, home) == renders(expected), f"{what}: {expected} stays"


def test_back_from_a_run_replays_it_with_what_carried_over(launch, screen, home, renders):
    # From run 6, whose world window the sequences before it widened: page 6, then run 6 to
    # the very picture --render run6 draws, only possible with the masses and the window kept.
    program = launch("--start", "6", "--rate", "200")
    press(program, "space")
    run_is_on(screen, program)
    alt(screen, "Left")
    assert shows(screen, home, renders("page6")), "Alt+Left in run 6 shows page 6"
    # The hold and the pace in force before the run starts.
    alt(screen, "h")
    assert wait_for_title(screen, program, re.compile(".*holding each run's end.*"))
    as_fast_as_it_goes(screen, program)
    press(program, "space")
    assert wait_for_title(screen, program, re.compile(".*run 6 ended; Pause goes on.*"))
    assert shows(screen, home, renders("run6")), "run 6's end equals --render run6"


def test_walk_keys_in_a_story(launch, screen, home, renders, tmp_path):
    story = tmp_path / "two.toml"
    story.write_text(TWO_STORY)
    program = launch("--story", str(story))
    alt(screen, "Right")
    assert shows(screen, home, renders("page1", "--story", str(story)))
    alt(screen, "Right")
    assert shows(screen, home, renders("page2", "--story", str(story)))
    alt(screen, "Right")
    assert shows(screen, home, renders("credits", "--story", str(story)))
    alt(screen, "Left")
    assert shows(screen, home, renders("page2", "--story", str(story))), \
        "back from a story's credits is its last page"


NO_READOUT = re.compile("[^\u00b7]*")
NOT_PAUSED = re.compile("(?!.*paused).*")


def host_keys_in_turn(screen, program, keys):
    """Alt with each key, the next only once the window shows the last one's effect (for
    Alt+Period and Alt+Left outside a run there is none to see)."""
    on = {"i": False, "k": False, "p": False}
    for key in keys:
        alt(screen, key)
        if key == "h":
            on["h"] = not on.get("h", False)
            wanted = re.compile(".*holding each run's end.*" if on["h"] else
                                ".*not holding run ends.*")
            assert wait_for_title(screen, program, wanted), title_of(screen, program)
        elif key in on:
            on[key] = not on[key]
            if key == "k":
                assert wait_for(lambda: (panel_border_shown(screen, program) > 20) == on["k"],
                                EFFECT_S), f"Alt+K: the key panel {'on' if on['k'] else 'off'}"
            else:
                wanted = {("i", True): re.compile(".*\u00b7.*"), ("i", False): NO_READOUT,
                          ("p", True): re.compile(".*paused.*"), ("p", False): NOT_PAUSED}
                assert wait_for_title(screen, program, wanted[key, on[key]]), \
                    f"Alt+{key}: {title_of(screen, program)!r}"


def test_host_keys_never_reach_the_program(launch, screen, home, renders):
    program = launch()
    host_keys_in_turn(screen, program, ("h", "h", "i", "i", "k", "k", "period", "p", "p", "Left"))
    # A host key that reached the program would end the title within a frame or two: half a
    # second shows that none did.
    time.sleep(0.5)
    assert save(screen, home) == renders("title"), "the title still waits for its key"
    keys_in_turn(screen, program, "space", "space")
    assert shows(screen, home, renders("page1"))
    host_keys_in_turn(screen, program, ("h", "h", "i", "i", "k", "k", "period", "p", "p"))
    time.sleep(0.5)  # as above: long enough for a stray key to turn the page
    assert save(screen, home) == renders("page1"), "page 1 still waits for its key"


# --- Steps while paused, and the read-out -------------------------------------------------


def trajectory(exe, story, steps):
    """The story's positions at each step, as --trajectory prints them."""
    r = subprocess.run([exe, "--story", story, "--trajectory", "1", "--steps", str(steps)],
                       capture_output=True, text=True, timeout=60)
    assert r.returncode == 0, r.stderr
    rows = [line.split(",") for line in r.stdout.splitlines()[1:]]
    return [(float(f[1]), [float(v) for v in f[2:8]]) for f in rows]


def device(x, y):
    """Where the surface puts a world point, window -1 to 1 on the framed viewport: the point
    first rounded to single precision, then half to even."""
    fx = struct.unpack("f", struct.pack("f", x))[0]
    fy = struct.unpack("f", struct.pack("f", y))[0]
    return 180 + round((fx + 1) * 415 / 2), 17 + round((1 - fy) * 313 / 2)


def drawn_step(surface, rows, near):
    """The last step whose discs the picture shows, judged from steps around near: each body's
    centre in its colour there, and not yet three steps on."""
    def drawn(step):
        _, p = rows[step]
        return all(surface[device(p[b], p[3 + b])[1]][device(p[b], p[3 + b])[0]] ==
                   BODY_COLOURS[b] for b in range(3))
    candidates = [s for s in range(max(1, near - 60), min(len(rows) - 5, near + 60))
                  if drawn(s) and not any(drawn(s + k) for k in (3, 4, 5))]
    return candidates


def readout(screen, program):
    m = READOUT.fullmatch(title_of(screen, program))
    return m


def paused_readout(screen, program):
    """The read-out's t once it has settled (it is rewritten at most four times a second)."""
    last, deadline = None, time.monotonic() + EFFECT_S
    while time.monotonic() < deadline:
        time.sleep(0.3)  # longer than the read-out's quarter second between rewrites
        m = readout(screen, program)
        if m and last and m.group(3) == last.group(3):
            return m
        last = m
    return None


# (the pace, the doublings from 125 or 61 steps a second to it, the steps of one Alt+Period)
@pytest.mark.parametrize("rate,doublings,steps", [("2000", 4, 34), ("61", 0, 2), ("max", 20, 100)])
def test_steps_while_paused(launch, screen, home, threebody, tmp_path, figure, rate, doublings,
                            steps):
    story = tmp_path / "steps.toml"
    story.write_text(STEP_STORY)
    # Slowly into the run, paused, and only then at the pace under test.
    program = launch("--story", str(story), "--start", "1", "--rate",
                     "61" if rate == "61" else "125")
    alt(screen, "i")
    press(program, "space")
    # Paused some way into the run, as the read-out tells.
    assert wait_for(lambda: (lambda m: m and float(m.group(3)) >= 0.3)(readout(screen, program)),
                    EFFECT_S), f"run 1 goes on ({title_of(screen, program)!r})"
    screen.press_key("Pause")
    for _ in range(doublings):
        alt(screen, "equal")
    first = paused_readout(screen, program)
    assert first, f"the read-out while paused ({title_of(screen, program)!r})"
    t0 = float(first.group(3))
    rows = trajectory(threebody, str(story), 180)
    s0 = round(t0 / 0.01)
    before = save(screen, home)
    assert s0 in drawn_step(before, rows, s0), \
        f"paused, the read-out's t {t0:.2f} is the step the picture shows " \
        f"({drawn_step(before, rows, s0)})"
    assert f"{rows[s0][0]:.2f}" == first.group(3), "t as --trajectory gives it, rounded"
    alt(screen, "period")
    second = wait_for(lambda: (lambda m: m if m and m.group(3) != first.group(3) else None)(
        readout(screen, program)), EFFECT_S)
    assert second, "Alt+Period moves the read-out on"
    second = paused_readout(screen, program)
    s1 = round(float(second.group(3)) / 0.01)
    after = save(screen, home)
    shown = drawn_step(after, rows, s1)
    figure(f"Alt+Period at {rate}: read-out {s1 - s0} steps (expected {steps}); picture at "
           f"step {shown} for the read-out's {s1}")
    assert s1 - s0 == steps, f"Alt+Period at {rate} gives {steps} steps, not {s1 - s0}"
    assert s1 in shown, "the picture shows the step the read-out names"
    # Still paused: nothing moves.
    still = steady_picture(screen, program)
    assert still is not None and unchanged_over(screen, program, still, 0.6)
    assert wait_for_title(screen, program, re.compile(".*paused.*"), 5)


def test_step_does_nothing_outside_a_paused_run(launch, screen, home, renders):
    program = launch("--start", "2")
    screen.press_key("Pause")
    assert wait_for_title(screen, program, re.compile(".*paused.*"))
    alt(screen, "period")
    time.sleep(0.5)  # a step would show within a frame or two: half a second shows none
    assert save(screen, home) == renders("page2"), "Alt+Period on a paused page does nothing"
    screen.press_key("Pause")
    assert program.process.poll() is None


def test_the_readout(launch, screen, home, figure):
    program = launch("--start", "3")
    alt(screen, "i")
    m = wait_for(lambda: readout(screen, program), EFFECT_S)
    assert m and m.group(1, 2, 3, 4, 5) == ("3", "8", "0.00", "10.00", "2,000 steps a second"), \
        title_of(screen, program)
    press(program, "space")
    run_is_on(screen, program)
    # Counted over two seconds of run 3: never more than four new titles a second.
    changes, last, began = 0, None, time.monotonic()
    seen = []
    while time.monotonic() - began < 2.0:
        t = title_of(screen, program)
        if t != last:
            changes += 1
            last = t
            seen.append(t)
        time.sleep(0.005)
    elapsed = time.monotonic() - began
    figure(f"read-out: {changes} titles in {elapsed:.2f} s of a run")
    assert 4 <= changes <= 4 * elapsed + 2, seen
    alt(screen, "i")
    assert wait_for_title(screen, program, TITLE), "Alt+I again takes it away"


# --- Loop ---------------------------------------------------------------------------------


def test_loop_starts_again_with_the_start_up_state(launch, screen, home, renders):
    program = launch("--loop", "--hold", "--rate", "max", "--start", "8")
    press(program, "space")
    assert wait_for_title(screen, program, f"{TITLE}{DASH}run 8 ended; Pause goes on")
    screen.press_key("Pause")
    assert shows(screen, home, renders("credits"))
    press(program, "c")
    time.sleep(0.4)  # an end of the credits would show within a frame or two
    assert save(screen, home) == renders("credits"), "c on the credits does nothing"
    press(program, "x")
    assert shows(screen, home, renders("title")), "a key on the credits: the title again"
    assert program.process.poll() is None
    keys_in_turn(screen, program, "space", "space")
    assert shows(screen, home, renders("page1"))
    press(program, "space")
    # Run 1 drawn in the start-up world window, not the one run 8 left.
    assert wait_for_title(screen, program, f"{TITLE}{DASH}run 1 ended; Pause goes on")
    assert shows(screen, home, renders("run1")), "run 1 again equals --render run1"


def test_without_loop_the_credits_end(launch, screen, home, renders):
    program = launch("--rate", "max", "--start", "8")
    press(program, "space")
    assert shows(screen, home, renders("credits")), "run 8 ends to the credits"
    press(program, "x")
    assert program.wait(EFFECT_S) == 0


# --- Key panel, Caps Lock -----------------------------------------------------------------


def panel_border_shown(screen, program):
    """The panel's yellow border across the viewport's top left, where no screen has yellow."""
    s = shot_of(screen, program)
    p = program.picture
    # Column 17's left edge, rows 3 to 22 of the text grid.
    return sum(p.colour_at(s, 16 * 8, y) == 14 for y in range(3 * 14, 20 * 14, 7))


def test_key_panel(launch, screen, home, renders):
    program = launch("--start", "1")
    assert shows(screen, home, renders("page1"))
    assert panel_border_shown(screen, program) == 0
    alt(screen, "k")
    assert wait_for(lambda: panel_border_shown(screen, program) > 20, EFFECT_S), \
        "Alt+K shows it"
    assert save(screen, home) == renders("page1"), "Alt+S saves the picture without the panel"
    alt(screen, "k")
    assert wait_for(lambda: panel_border_shown(screen, program) == 0, EFFECT_S), \
        "Alt+K again: gone"


def test_caps_lock(launch, screen):
    program = launch()
    screen.press_key("Caps_Lock")
    time.sleep(0.5)  # the title would say it within a frame or two
    assert CAPS not in title_of(screen, program), "not on the title"
    keys_in_turn(screen, program, "space", "space")
    assert wait_for_title(screen, program, f"{TITLE}{DASH}{CAPS}"), \
        f"on a page with Caps Lock on ({title_of(screen, program)!r})"
    screen.press_key("Caps_Lock")
    assert wait_for_title(screen, program, TITLE), "gone with Caps Lock off"
