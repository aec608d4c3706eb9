"""A virtual X server of a test's own (start_xvfb), and Failed, which stops a test. The window
tests run on pytest with the fixtures in window_fixtures.py; check, summary and
x_screen.walk_on_xvfb remain for a script not yet moved to them."""

import os
import subprocess
import time

failures = []
figures = []  # what the walks measured, printed at the end


def check(condition, what):
    print(("ok    " if condition else "FAIL  ") + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


class Failed(Exception):
    """Stops the walk it is raised in. A check that has printed itself is `reported`; any
    other is counted as a failed check where the walk is stopped, so that none is lost."""

    def __init__(self, what, reported=False):
        super().__init__(what)
        self.reported = reported


def stopped(e):
    """A walk stopped by e: its failure counts, once."""
    if not e.reported:
        check(False, str(e))


def summary():
    """Prints the figures and the count of failed checks; returns the test's exit status."""
    for figure in figures:
        print("figure: " + figure)
    if failures:
        print(f"{len(failures)} check(s) failed")
        return 1
    return 0


def start_xvfb(width, height):
    """Starts Xvfb on a free display, which it names itself; returns (process, ":N")."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x24",
         "-nolisten", "tcp", "-noreset"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    deadline = time.monotonic() + 10
    while not number.endswith(b"\n") and time.monotonic() < deadline:
        chunk = os.read(read_end, 16)
        if not chunk:
            break
        number += chunk
    os.close(read_end)
    if not number.strip():
        xvfb.kill()
        xvfb.wait()
        raise Failed("Xvfb did not start")
    return xvfb, ":" + number.decode().strip()
