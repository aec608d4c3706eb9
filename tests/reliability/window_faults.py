#!/usr/bin/env python3
"""The window host's faults, on a virtual X server of its own for each case: the window closed
during a wait, during a run and at the break prompt; the display going away during a wait, a
run and the prompt. Each must end the program promptly and cleanly: status 0 for a closed
window (the user's way out), a non-zero status with a message when the display is lost, never
a hang, a signal or a sanitizer report; and a terminal the program ran on is left as it was.

Usage: window_faults.py PATH/TO/threebody. Without Xvfb, xdotool or libX11 it fails and names
the packages to install. Faults come once the screen shows the place they are aimed at.
"""

import os
import pty
import subprocess
import sys
import tempfile
import termios
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from xvfb_session import Failed, check, start_xvfb, summary  # noqa: E402
from x_screen import (BLACK, LIGHT_BLUE, LIGHT_RED, TITLE, WHITE, YELLOW, Picture,  # noqa: E402
                      Screen, exit_status, missing_tools, text_of, viewport_census, wait_for)

SANITIZER_REPORTS = ("AddressSanitizer", "LeakSanitizer", "runtime error:", "ThreadSanitizer")

class Session:
    """A virtual X server with the program in a window on it; on a terminal when asked."""

    def __init__(self, exe, on_terminal):
        self.xvfb, self.display = start_xvfb(1024, 768)
        self.process = None
        self.terminal = None
        try:
            self.start(exe, on_terminal)
        except BaseException:
            self.end()  # no server or program is left behind when the start fails
            raise

    def start(self, exe, on_terminal):
        self.env = dict(os.environ, DISPLAY=self.display)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.stderr = tempfile.TemporaryFile()
        self.terminal_before = None
        if on_terminal:
            self.terminal, self.child_end = pty.openpty()
            self.terminal_before = termios.tcgetattr(self.child_end)
            self.process = subprocess.Popen([exe], env=self.env, stdin=self.child_end,
                                            stdout=self.child_end, stderr=self.stderr)
        else:
            self.process = subprocess.Popen([exe], env=self.env, stdin=subprocess.DEVNULL,
                                            stdout=subprocess.DEVNULL, stderr=self.stderr)
        self.window = self.find_window()

    def find_window(self):
        deadline = time.monotonic() + 15
        while time.monotonic() < deadline:
            r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^" + TITLE + "$"],
                               env=self.env, capture_output=True, text=True)
            ids = r.stdout.split()
            if ids:
                subprocess.run(["xdotool", "windowfocus", "--sync", ids[-1]], env=self.env,
                               capture_output=True, timeout=10)
                r = subprocess.run(["xdotool", "getwindowgeometry", "--shell", ids[-1]],
                                   env=self.env, capture_output=True, text=True, timeout=10)
                values = dict(line.split("=", 1) for line in r.stdout.split() if "=" in line)
                self.picture = Picture(*(int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT")))
                self.screen = Screen(self.display)
                if not self.shows(self.title_shown, 10):
                    raise Failed("the title did not come up: " + self.error_text())
                return int(ids[-1])
            if self.process.poll() is not None:
                break
            time.sleep(0.05)
        raise Failed("the window did not appear: " + self.error_text())

    def keys(self, *names):
        subprocess.run(["xdotool", "key", "--delay", "80", *names], env=self.env,
                       capture_output=True, timeout=30)

    def shot(self):
        p = self.picture
        return self.screen.shot(p.x, p.y, p.w, p.h)

    def shows(self, predicate, timeout):
        """Whether the screen comes to show what predicate(shot) looks for within timeout."""
        return wait_for(lambda: predicate(self.shot()), timeout) is not None

    # What the screen shows at each place.
    def title_shown(self, s):
        return self.picture.colour_at(s, 20, 20) == LIGHT_BLUE and \
            self.picture.cells(s, 6, 30, 46)[YELLOW] > 0

    def page_shown(self, s):
        v = viewport_census(self.picture, s)
        return v[WHITE] > 100 and v[LIGHT_RED] == 0 and \
            self.picture.census(s, 8, 154, 159, 279)[WHITE] > 50

    def run_shown(self, s):
        return viewport_census(self.picture, s)[LIGHT_RED] > 0

    def prompt_shown(self, s):
        cells = self.picture.cells(s, 19, 1, 22)
        return cells[WHITE] > 30 and cells[BLACK] > cells[WHITE]

    def close_window(self):
        # A connection of its own, closed at once: Xlib ends the process that holds a
        # connection to a server that goes away.
        x11 = Screen(self.display)
        x11.ask_to_close(self.window)
        x11.close()

    def lose_display(self):
        self.screen.close()
        self.xvfb.terminate()
        self.xvfb.wait()

    def wait(self, timeout):
        return exit_status(self.process, timeout)

    def error_text(self):
        return text_of(self.stderr)

    def terminal_after(self):
        return termios.tcgetattr(self.child_end)

    def end(self):
        if self.process is not None and self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        if self.xvfb.poll() is None:
            self.xvfb.terminate()
            self.xvfb.wait()
        if self.terminal is not None:
            os.close(self.terminal)
            os.close(self.child_end)


# Where the program is when the fault comes: the keys that take it there from the title.
PLACES = {
    "on the title": (),
    "on a narration page": ("space", "space"),
    "in a run": ("space", "space", "space"),
    # Ctrl+Pause is the break chord; on a terminal the break exit then waits at its prompt.
    "at the break prompt": ("space", "space", "space", "ctrl+Pause"),
}


def one_case(exe, place, fault, on_terminal):
    name = f"{fault} {place}" + (" on a terminal" if on_terminal else "")
    session = None
    try:
        session = Session(exe, on_terminal)
        if PLACES[place]:
            session.keys(*PLACES[place])
        shown = {"on the title": session.title_shown, "on a narration page": session.page_shown,
                 "in a run": session.run_shown, "at the break prompt": session.prompt_shown}
        if not session.shows(shown[place], 10):
            check(False, f"{name}: the screen never showed the program {place}")
            return
        if place == "at the break prompt":
            check(session.process.poll() is None, f"{name}: the prompt waits for a key")
        if fault == "window closed":
            session.close_window()
        else:
            session.lose_display()
        status = session.wait(10)
        err = session.error_text()
        check(status is not None, f"{name}: the program ends within 10 s")
        if status is None:
            return
        check(status >= 0, f"{name}: it is not killed by a signal (status {status})")
        if fault == "window closed":
            check(status == 0, f"{name}: status 0 (status {status})")
            check(err == "", f"{name}: nothing on stderr ({err!r})")
        else:
            check(status != 0, f"{name}: a lost display is not reported as success "
                               f"(status {status})")
            check(err.strip() != "", f"{name}: and is reported on stderr")
        check(not any(s in err for s in SANITIZER_REPORTS),
              f"{name}: no sanitizer report ({err[:300]!r})")
        if on_terminal:
            check(session.terminal_after() == session.terminal_before,
                  f"{name}: the terminal is left as it was")
    except (Failed, OSError, subprocess.SubprocessError) as e:
        check(False, f"{name}: {e}")
    finally:
        if session is not None:
            session.end()


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    exe = os.path.abspath(sys.argv[1])
    missing = missing_tools()
    if missing:
        print(missing)
        return 1

    for fault in ("window closed", "display lost"):
        for place in PLACES:
            # The prompt only waits on a terminal; elsewhere the break exit ends at once.
            on_terminal = place == "at the break prompt" or place == "in a run"
            # Races show only now and then, so these cases are tried a few times: a display
            # lost in a run finds both of the host's threads talking to it, and a window closed
            # on a page can meet a wake-up that SDL sent to it just before.
            tries = {("display lost", "in a run"): 3, ("window closed", "on a narration page"): 6}
            for _ in range(tries.get((fault, place), 1)):
                one_case(exe, place, fault, on_terminal)
    return summary()


if __name__ == "__main__":
    sys.exit(main())
