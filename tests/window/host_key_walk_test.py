"""One walk through the host keys in the window: tests/support/host_key_walk.json, the table
that the page's test runs through the page too. After each step the window's title must come
to say the step's message, and the read-out in it must name the step's screen. Run as

    /usr/bin/python3 -m pytest tests/window/host_key_walk_test.py --threebody build/release/app/threebody
"""

import json
import os
import re
import time

from window_fixtures import wait_for_title
from x_screen import TITLE

DASH = " \u2014 "
NEWS_SECONDS = 5.0
WALK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support",
                    "host_key_walk.json")

# The window's chord for each action of the host key table, as X key names.
CHORDS = {
    "pause": ("Pause",),
    "slower": ("Alt_L", "minus"),
    "faster": ("Alt_L", "equal"),
    "startingPace": ("Alt_L", "0"),
    "hold": ("Alt_L", "h"),
    "back": ("Alt_L", "Left"),
    "forward": ("Alt_L", "Right"),
    "toTitle": ("Alt_L", "Up"),
    "step": ("Alt_L", "period"),
    "readout": ("Alt_L", "i"),
    "keyPanel": ("Alt_L", "k"),
}
TYPED = {" ": "space"}


def title_pattern(message):
    """The whole title for a step's message, '*' standing for any run of characters."""
    text = TITLE + (DASH + message if message else "")
    return re.compile(".*".join(re.escape(part) for part in text.split("*")))


def screen_named(title):
    """Where the read-out in a title says the walk stands, as --render names screens."""
    m = re.search(r"(?:^|; | \u2014 )(title|introduction|credits) \u00b7 ", title)
    if m:
        return {"introduction": "intro"}.get(m.group(1), m.group(1))
    m = re.search(r"sequence (\d+) of \d+ \u00b7", title)
    if not m:
        return None
    held = re.search(r"run (\d+) ended; Pause goes on", title)
    return f"run{m.group(1)}" if held else f"page{m.group(1)}"


def test_the_host_key_walk(launch, screen):
    with open(WALK, encoding="utf-8") as f:
        walk = json.load(f)
    start = walk["start"]
    args = ["--rate", str(start["rate"])] + (["--hold"] if start.get("hold") else [])
    program = launch(*args)
    assert wait_for_title(screen, program, TITLE, 10), "the title screen's plain title"
    for number, step in enumerate(walk["steps"], 1):
        if "press" in step:
            sent = screen.chord(*CHORDS[step["press"]])
            what = step["press"]
        else:
            sent = screen.press_key(TYPED[step["type"]])
            what = repr(step["type"])
        said = wait_for_title(screen, program, title_pattern(step["message"]), 10)
        seen = time.monotonic()
        now = screen.title(program.window)
        assert said, f"step {number} ({what}): {step['message']!r}, not {now!r}"
        if "screen" in step:
            assert screen_named(said) == step["screen"], \
                f"step {number} ({what}) stands at {step['screen']}: {said!r}"
        if "news_over" in step:
            # News shows for five seconds; a second more for a busy machine.
            over = wait_for_title(screen, program, title_pattern(step["news_over"]), 6.5)
            ended = time.monotonic()
            assert over, f"step {number} ({what}) once the news is over: " \
                         f"{step['news_over']!r}, not {screen.title(program.window)!r}"
            # The news began after the key went out and ended five seconds later; seen at
            # most a poll late, and a busy machine may be a little later still.
            assert ended - sent >= NEWS_SECONDS - 0.02, \
                f"step {number} ({what}): the news lasted {ended - sent:.2f} s, not 5"
            assert ended - seen <= NEWS_SECONDS + 1.5, \
                f"step {number} ({what}): the news stayed {ended - seen:.2f} s, not 5"
    assert program.process.poll() is None, "the walk never ends the program"
