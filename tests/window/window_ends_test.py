#!/usr/bin/env python3
"""The window's three ordinary ends, each repeated many times on one virtual X server: the
break exit on a terminal (Ctrl+Pause, then a key at "Hit any key to return to system"), the
key after the credits, and the window's close button. Every end must give status 0 and leave
stderr empty; in particular Xlib must never report an error about the program's own window,
which a wake-up sent to a window already destroyed used to cause now and then.

Usage: window_ends_test.py THREEBODY [--rounds N] [--only break|credits|close]
Exit status 0 passed, 1 failed (also when Xvfb or xdotool is missing, naming the packages).
"""

import argparse
import functools
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from xvfb_session import Failed, check  # noqa: E402
from x_screen import (CYAN, TITLE, WHITE, YELLOW, Picture,  # noqa: E402
                      Program, missing_tools, run, wait_for, walk_on_xvfb)


def cell_count(program, screen, row, col1, col2, colour):
    """How many pixels of text cells row, col1..col2 (from 1) show in colour."""
    p = program.picture
    return p.cells(screen.shot(p.x, p.y, p.w, p.h), row, col1, col2)[colour]


def title_shown(program, screen):
    # The book's title in yellow on row 6.
    return cell_count(program, screen, 6, 30, 46, YELLOW) > 20


def break_end(program, screen):
    program.keys("ctrl+Pause")
    # "Hit any key to return to system" on row 19, below "*Break*".
    if not wait_for(lambda: cell_count(program, screen, 19, 1, 22, WHITE) > 30, 20):
        raise Failed("the break prompt did not appear")
    # The prompt listens only after a short pause that the screen does not show, and keys
    # typed during it are dropped: Enter is pressed until the program ends.
    wait_for(lambda: program.process.poll() is not None or program.keys("Return"), 20,
             interval=0.25)


def credits_end(program, screen):
    # Past the title, the introduction and eight pages and runs, each ended by n.
    program.keys(*(["n"] * 18), delay_ms=40)
    credits = lambda: (cell_count(program, screen, 4, 30, 37, CYAN) > 20 and
                       cell_count(program, screen, 5, 30, 46, YELLOW) > 20)
    if not wait_for(credits, 20):
        raise Failed("the credits did not appear")
    program.keys("space")


def close_end(program, screen):
    screen.ask_to_close(program.window)


ENDS = {
    "break": ("the break exit's key", break_end),
    "credits": ("the key after the credits", credits_end),
    "close": ("closing the window", close_end),
}


def repeat_end(exe, display, screen, kind, rounds):
    name, end = ENDS[kind]
    bad = []
    for i in range(rounds):
        program = Program(exe, display, interactive=True)
        try:
            program.picture = Picture(*program.find_window())
            if not wait_for(lambda: title_shown(program, screen), 20):
                raise Failed("the title did not come up")
            end(program, screen)
            status = program.wait(20)
            err = program.error_text()
            if status != 0 or err != "":
                bad.append(f"round {i + 1}: status {status}, stderr {err.strip()[:200]!r}")
        except Failed as e:
            bad.append(f"round {i + 1}: {e}")
        finally:
            program.stop()
        # The next round's search must not find this round's window.
        wait_for(lambda: not run(["xdotool", "search", "--name", "^" + TITLE + "$"],
                                 env=dict(os.environ, DISPLAY=display)).stdout, 5)
    print(f"figure: {name}: {rounds - len(bad)} of {rounds} clean ends")
    for line in bad:
        print("      " + line)
    check(not bad, f"{name}: status 0 and nothing on stderr, {rounds} times out of {rounds}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("exe")
    parser.add_argument("--rounds", type=int, default=20)
    parser.add_argument("--only", choices=sorted(ENDS))
    args = parser.parse_args()

    missing = missing_tools()
    if missing:
        print(missing)
        return 1

    exe = os.path.abspath(args.exe)
    return walk_on_xvfb([functools.partial(repeat_end, exe, kind=kind, rounds=args.rounds)
                         for kind in ([args.only] if args.only else ["break", "credits", "close"])])


if __name__ == "__main__":
    sys.exit(main())
