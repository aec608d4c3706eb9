"""The window's three ordinary ends, each repeated many times on one virtual X server: the
break exit on a terminal (Ctrl+Pause, then a key at "Hit any key to return to system"), the
key after the credits, and the window's close button. Every end must give status 0 and leave
stderr empty; in particular Xlib must never report an error about the program's own window,
which a wake-up sent to a window already destroyed used to cause now and then.

THREEBODY_ROUNDS sets the rounds of each end (20 unless told).
"""

import os

import pytest

from x_screen import CYAN, WHITE, YELLOW, wait_for
from window_fixtures import EFFECT_S, shot_of

ROUNDS = int(os.environ.get("THREEBODY_ROUNDS", "20"))


def cell_count(program, screen, row, col1, col2, colour):
    """How many pixels of text cells row, col1..col2 (from 1) show in colour."""
    return program.picture.cells(shot_of(screen, program), row, col1, col2)[colour]


def title_shown(program, screen):
    # The book's title in yellow on row 6.
    return cell_count(program, screen, 6, 30, 46, YELLOW) > 20


def break_end(program, screen):
    program.keys("ctrl+Pause")
    # "Hit any key to return to system" on row 19, below "*Break*".
    assert wait_for(lambda: cell_count(program, screen, 19, 1, 22, WHITE) > 30, EFFECT_S), \
        "the break prompt appears"
    # The prompt listens only after a short pause that the screen does not show, and keys
    # typed during it are dropped: Enter is pressed until the program ends.
    wait_for(lambda: program.process.poll() is not None or program.keys("Return"), EFFECT_S,
             interval=0.25)


def credits_end(program, screen):
    # Past the title, the introduction and eight pages and runs, each ended by n, each n once
    # the picture has changed after the one before: a stalled program sees no more keys than
    # its queue holds.
    for _ in range(18):
        before = shot_of(screen, program).data
        program.keys("n")
        assert wait_for(lambda: shot_of(screen, program).data != before, EFFECT_S), \
            "the picture changes after n"
    assert wait_for(lambda: cell_count(program, screen, 4, 30, 37, CYAN) > 20 and
                    cell_count(program, screen, 5, 30, 46, YELLOW) > 20, EFFECT_S), \
        "the credits appear"
    program.keys("space")


def close_end(program, screen):
    screen.ask_to_close(program.window)


@pytest.mark.parametrize("end", [break_end, credits_end, close_end],
                         ids=["break", "credits", "close"])
def test_end_is_clean_every_time(launch, display, screen, figure, end):
    bad = []
    for i in range(ROUNDS):
        program = launch(interactive=True)
        try:
            assert wait_for(lambda: title_shown(program, screen), EFFECT_S), "the title comes up"
            end(program, screen)
            status = program.wait(EFFECT_S)
            err = program.error_text()
            if status != 0 or err != "":
                bad.append(f"round {i + 1}: status {status}, stderr {err.strip()[:200]!r}")
        except AssertionError as e:
            bad.append(f"round {i + 1}: {e}")
        finally:
            program.stop()
        # The next round's search must not find this round's window.
        wait_for(lambda: not display.windows(), EFFECT_S)
    figure(f"{end.__name__}: {ROUNDS - len(bad)} of {ROUNDS} clean ends")
    assert not bad, f"status 0 and nothing on stderr, {ROUNDS} times out of {ROUNDS}:\n" + \
        "\n".join(bad)
