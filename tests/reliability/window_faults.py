"""The window host's faults, on a virtual X server of its own for each case: the window closed
on the title, on a page, during a run and at the break prompt; the display going away at the
same places. Each must end the program promptly and cleanly: status 0 for a closed window
(the user's way out), a non-zero status with a message when the display is lost, never a
hang, a signal or a sanitizer report; and a terminal the program ran on is left as it was.
Faults come once the screen shows the place they are aimed at.

Run with pytest and the window tests' fixtures:
    /usr/bin/python3 -m pytest -p window_fixtures tests/reliability/window_faults.py
with tests/support on PYTHONPATH and --threebody PATH.
"""

import os
import pty
import subprocess
import tempfile
import termios

import pytest

from x_screen import (BLACK, LIGHT_BLUE, LIGHT_RED, WHITE, YELLOW, Picture, Screen,
                      exit_status, text_of, viewport_census, wait_for)
from window_fixtures import XServer, require_tools

SANITIZER_REPORTS = ("AddressSanitizer", "LeakSanitizer", "runtime error:", "ThreadSanitizer")


def title_shown(picture, s):
    return picture.colour_at(s, 20, 20) == LIGHT_BLUE and picture.cells(s, 6, 30, 46)[YELLOW] > 0


def page_shown(picture, s):
    v = viewport_census(picture, s)
    return v[WHITE] > 100 and v[LIGHT_RED] == 0 and picture.census(s, 8, 154, 159, 279)[WHITE] > 50


def run_shown(picture, s):
    return viewport_census(picture, s)[LIGHT_RED] > 0


def prompt_shown(picture, s):
    cells = picture.cells(s, 19, 1, 22)
    return cells[WHITE] > 30 and cells[BLACK] > cells[WHITE]


# Where the program is when the fault comes: the keys that take it there from the title, and
# what the screen then shows. Ctrl+Pause is the break chord; on a terminal the break exit
# then waits at its prompt.
PLACES = {
    "on the title": ((), title_shown),
    "on a narration page": (("space", "space"), page_shown),
    "in a run": (("space", "space", "space"), run_shown),
    "at the break prompt": (("space", "space", "space", "ctrl+Pause"), prompt_shown),
}

# Races show only now and then, so some cases are tried a few times: a display lost in a run
# finds both of the host's threads talking to it, and a window closed on a page can meet a
# wake-up that SDL sent to it just before.
TRIES = {("display lost", "in a run"): 3, ("window closed", "on a narration page"): 6}
CASES = [pytest.param(fault, place, id=f"{fault} {place} #{n + 1}")
         for fault in ("window closed", "display lost") for place in PLACES
         for n in range(TRIES.get((fault, place), 1))]


class Session:
    """The program in a window on a server of its own; on a terminal when asked."""

    def __init__(self, threebody, on_terminal):
        self.server = XServer(1024, 768)
        self.process = self.terminal = None
        self.stderr = tempfile.TemporaryFile()
        self.terminal_before = None
        if on_terminal:
            self.terminal, self.child_end = pty.openpty()
            self.terminal_before = termios.tcgetattr(self.child_end)
            streams = dict(stdin=self.child_end, stdout=self.child_end)
        else:
            streams = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
        self.process = subprocess.Popen([threebody], env=self.server.env, stderr=self.stderr,
                                        **streams)

    def find_window(self):
        window = wait_for(lambda: (lambda w: w if w else None)(self.visible_window()), 15)
        assert window, "the window appears: " + self.error_text()
        subprocess.run(["xdotool", "windowfocus", "--sync", window], env=self.server.env,
                       capture_output=True, timeout=10)
        r = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window],
                           env=self.server.env, capture_output=True, text=True, timeout=10)
        values = dict(line.split("=", 1) for line in r.stdout.split() if "=" in line)
        self.picture = Picture(*(int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT")))
        self.window = int(window)

    def visible_window(self):
        if self.process.poll() is not None:
            raise AssertionError("the program ended before its window showed: " +
                                 self.error_text())
        r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name",
                            "^The Three-Body Problem$"], env=self.server.env,
                           capture_output=True, text=True)
        ids = r.stdout.split()
        return ids[-1] if ids else None

    def shows(self, predicate, timeout):
        p = self.picture
        return wait_for(lambda: predicate(p, self.server.screen.shot(p.x, p.y, p.w, p.h)),
                        timeout) is not None

    def keys(self, *names):
        subprocess.run(["xdotool", "key", "--delay", "80", *names], env=self.server.env,
                       capture_output=True, timeout=30)

    def close_window(self):
        # A connection of its own, closed at once: Xlib ends the process that holds a
        # connection to a server that goes away.
        x11 = Screen(self.server.name)
        x11.ask_to_close(self.window)
        x11.close()

    def lose_display(self):
        self.server.stop()

    def error_text(self):
        return text_of(self.stderr)

    def end(self):
        if self.process is not None and self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.server.stop()
        if self.terminal is not None:
            os.close(self.terminal)
            os.close(self.child_end)


@pytest.fixture
def session(request, threebody):
    require_tools(request.module)
    made = []

    def start(on_terminal):
        made.append(Session(threebody, on_terminal))
        return made[-1]

    yield start
    for s in made:
        s.end()


@pytest.mark.parametrize("fault, place", CASES)
def test_a_fault_ends_the_program_cleanly(session, fault, place):
    # The prompt only waits on a terminal; elsewhere the break exit ends at once.
    on_terminal = place in ("at the break prompt", "in a run")
    s = session(on_terminal)
    s.find_window()
    assert s.shows(title_shown, 10), "the title comes up: " + s.error_text()
    keys, shown = PLACES[place]
    if keys:
        s.keys(*keys)
    assert s.shows(shown, 10), f"the screen shows the program {place}"
    if place == "at the break prompt":
        assert s.process.poll() is None, "the prompt waits for a key"
    if fault == "window closed":
        s.close_window()
    else:
        s.lose_display()
    status = exit_status(s.process, 10)
    err = s.error_text()
    assert status is not None, "the program ends within 10 s"
    assert status >= 0, f"it is not killed by a signal (status {status})"
    if fault == "window closed":
        assert status == 0, f"status 0 (status {status})"
        assert err == "", f"nothing on stderr ({err!r})"
    else:
        assert status != 0, f"a lost display is not reported as success (status {status})"
        assert err.strip() != "", "and is reported on stderr"
    assert not any(r in err for r in SANITIZER_REPORTS), f"no sanitizer report ({err[:300]!r})"
    if on_terminal:
        assert termios.tcgetattr(s.child_end) == s.terminal_before, \
            "the terminal is left as it was"
