"""What the bodies do, in the window: the events of a run read from its title, the sound on
SDL's dummy audio driver through a whole walk, a machine with no audio device, and the
read-out's energy and angular momentum against --trajectory --conserved. Run as

    /usr/bin/python3 -m pytest tests/window/describe_test.py --threebody build/release/app/threebody
"""

import os
import re
import subprocess
import time

from window_fixtures import wait_for_title
from x_screen import TITLE, wait_for

DASH = " \u2014 "
# The controls say at most one announcement in this time.
SPACING_S = 2.0


def cli_events(threebody, run):
    """The run's event sentences as --describe prints them, the run's end left out."""
    out = subprocess.run([threebody, "--describe", f"run{run}"], capture_output=True,
                         text=True, timeout=120, check=True).stdout
    lines = [line.split("  ", 1)[1] for line in out.splitlines() if "  " in line]
    return [s for s in lines if not s.startswith("the run ends")]


def news_of(title):
    return title[len(TITLE + DASH):] if title.startswith(TITLE + DASH) else ""


def audio_threads(pid):
    """The names of the program's threads that SDL's audio runs on."""
    names = []
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/comm") as f:
                names.append(f.read().strip())
        except OSError:
            pass
    return [n for n in names if n.startswith("SDLAudio")]


def test_the_title_tells_each_event_of_a_run(launch, screen, threebody):
    wanted = cli_events(threebody, 5)
    assert "the triangle breaks up" in wanted
    program = launch("--describe", "--start", "5")
    program.keys("space")
    seen = []  # (when first seen, news)
    deadline = time.monotonic() + 120
    while time.monotonic() < deadline:
        news = news_of(screen.title(program.window))
        if news and (not seen or seen[-1][1] != news):
            seen.append((time.monotonic(), news))
        if "Run 5 ended" in news:
            break
        time.sleep(0.02)
    said = [news for _, news in seen]
    # The last announcement: what still waited to be said, then the summary.
    last, _, summary = said[-1].partition("Run 5 ended")
    assert summary.startswith(" at t 38.0: the triangle broke up at t 15.1"), \
        f"the run's end is summed up: {said[-1:]!r}"
    heard = set()
    for news in said[:-1] + ([last.removesuffix("; ")] if last else []):
        heard.update(news.split("; "))
    missing = [s for s in wanted if s not in heard]
    assert not missing, f"each event is said in the title: {missing!r} not in {said!r}"
    assert heard <= set(wanted), f"nothing is said that did not happen: {heard - set(wanted)!r}"
    # Seen at most a poll late each, so two announcements show a little less than 2 s apart
    # at worst on a busy machine.
    gaps = [b[0] - a[0] for a, b in zip(seen, seen[1:])]
    assert min(gaps) > SPACING_S - 0.5, f"at most one announcement in 2 s: gaps {gaps!r}"


def test_a_whole_walk_with_sound_on_the_dummy_audio_driver(launch, screen, display):
    program = launch("--sound", "--rate", "max", env={"SDL_AUDIODRIVER": "dummy"})
    assert wait_for(lambda: audio_threads(program.process.pid), 10), \
        "the sound plays on SDL's audio thread"
    # The read-out says where the walk stands; one key a page, and each run at max ends by
    # itself on the next page.
    screen.chord("Alt_L", "i")
    titles = []
    for where in ["introduction \u00b7", "sequence 1 of 8"] + \
            [f"sequence {k} of 8" for k in range(2, 9)] + ["credits \u00b7"]:
        program.keys("space")
        said = wait_for_title(screen, program, re.compile(".*" + re.escape(where) + ".*"), 20)
        titles.append(said or screen.title(program.window))
        assert said, f"the walk reaches {where!r}: {titles[-1]!r}"
        assert "no sound" not in said, f"the sound played: {said!r}"
    program.keys("space")
    status = program.wait(10)
    assert status == 0, f"the walk ends at the credits with status 0 ({status}); " \
                        f"stderr {program.error_text()!r}"
    assert program.error_text() == ""


def test_without_an_audio_device_it_says_so_and_goes_on_silent(launch, screen):
    program = launch(env={"SDL_AUDIODRIVER": "no-such-driver"})
    screen.chord("Alt_L", "a")
    said = wait_for_title(screen, program,
                          re.compile(re.escape(TITLE + DASH) + r"no sound: no audio device .*"), 10)
    assert said, f"the title says why there is no sound: {screen.title(program.window)!r}"
    assert not audio_threads(program.process.pid), "no audio thread"
    program.keys("space", "space", "space")
    screen.chord("Alt_L", "i")
    assert wait_for_title(screen, program, re.compile(r".*sequence 1 of 8 \u00b7 t [1-9].*"), 20), \
        f"run 1 goes on regardless: {screen.title(program.window)!r}"
    assert program.process.poll() is None


def change_text(v):
    """Two significant digits as the read-out writes them: 2.1e-9, 4e-12, 0."""
    if v == 0:
        return "0"
    mantissa, exponent = f"{v:.1e}".split("e")
    if mantissa.endswith(".0"):
        mantissa = mantissa[:-2]
    sign = "-" if exponent.startswith("-") else ""
    return f"{mantissa}e{sign}{exponent.lstrip('+-').lstrip('0') or '0'}"


def relative(start, now):
    return now - start if start == 0 else (now - start) / abs(start)


def test_the_readouts_energy_and_angular_momentum_are_the_trajectorys(launch, screen,
                                                                      threebody):
    program = launch("--start", "4", "--rate", "500")
    program.keys("space")
    screen.chord("Alt_L", "i")
    pattern = re.compile(r".*sequence 4 of 8 \u00b7 t (\d+\.\d\d) of [\d.]+ \u00b7 .*"
                         r" \u00b7 E (\S+) \(\u0394 (\S+)\) \u00b7 L (\S+) \(\u0394 (\S+)\)")
    assert wait_for_title(screen, program, re.compile(r".*t (0\.[3-9]|[1-9]).*\u00b7 E .*"), 20), \
        f"run 4's read-out with E and L: {screen.title(program.window)!r}"
    screen.press_key("Pause")
    assert wait_for_title(screen, program, re.compile(r".*paused.*"), 10)

    def settled():
        # The read-out is rewritten at most every 250 ms: the same twice, 0.4 s apart.
        a = screen.title(program.window)
        time.sleep(0.4)
        b = screen.title(program.window)
        return b if a == b and pattern.fullmatch(b) else None
    title = wait_for(settled, 10)
    assert title, f"a settled read-out: {screen.title(program.window)!r}"
    t, e, de, l, dl = pattern.fullmatch(title).groups()
    csv = subprocess.run([threebody, "--trajectory", "4", "--conserved", "--steps",
                          str(int(float(t) / 7e-4) + 40)], capture_output=True, text=True,
                         timeout=60, check=True).stdout.splitlines()
    header = csv[0].split(",")
    rows = [dict(zip(header, map(float, line.split(",")))) for line in csv[1:]]
    e0, l0 = rows[0]["energy"], rows[0]["angular_momentum"]
    candidates = [(f"{r['energy']:.4f}", change_text(relative(e0, r["energy"])),
                   f"{r['angular_momentum']:.4f}",
                   change_text(relative(l0, r["angular_momentum"])))
                  for r in rows if f"{r['t']:.2f}" == t]
    assert candidates, f"rows at t {t}"
    assert (e, de, l, dl) in candidates, \
        f"the read-out {(e, de, l, dl)!r} is a row's at t {t}: {sorted(set(candidates))!r}"
