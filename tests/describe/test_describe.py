"""The runs in words, captions and sound, held to a model worked out from `--trajectory`
(events_model.py), to the published period of the figure-of-eight, to a WebVTT reader and
the recording's own frame times, and to the sound's pitches read back from the WAV file."""

import array
import cmath
import csv
import io
import math
import re
import subprocess
import wave
from pathlib import Path

import pytest

import events_model as model

HERE = Path(__file__).resolve().parent
STORY = HERE.parent.parent / "docs" / "stories" / "figure-eight.toml"
PUBLISHED_PERIOD = 6.32591398  # Simó's figure-of-eight, as Chenciner and Montgomery give it

# The built-in runs: masses and world half-width, as the docs give them.
MASSES = {n: (0.5, 0.5, 0.5) if n <= 6 else (1.0, 1.0, 1.0) for n in range(1, 9)}
HALF = {n: 1.0 if n <= 3 else 1.5 for n in range(1, 9)}
RATE = 2000  # the starting pace, steps a second
PITCH = (220.0, 275.0, 330.0)


def run(program, *args, cwd=None):
    done = subprocess.run([program, "-q", *args], capture_output=True, timeout=120, cwd=cwd)
    assert done.returncode == 0, done.stderr.decode()
    return done.stdout


def trajectory(program, n, *extra):
    text = run(program, "--trajectory", str(n), "--conserved", *extra).decode()
    rows = list(csv.reader(io.StringIO(text)))
    assert rows[0][-2:] == ["energy", "angular_momentum"]
    return [[float(v) for v in row] for row in rows[1:]]


LINE = re.compile(r"^t (\d+\.\d\d)  (.+)$")


def described(program, *args):
    """[(t, sentence)] of the events, and the run's end line apart."""
    lines = run(program, "--describe", *args).decode().splitlines()
    parsed = []
    for line in lines:
        m = LINE.match(line)
        assert m, f"not an event line: {line!r}"
        parsed.append((float(m.group(1)), m.group(2)))
    assert parsed[-1][1].startswith("the run ends: ")
    return parsed[:-1], parsed[-1]


@pytest.fixture(scope="module")
def runs(threebody):
    """For each built-in run: its trajectory, the model's events and the program's."""
    out = {}
    for n in range(1, 9):
        rows = trajectory(threebody, n)
        h = rows[1][1]
        expected = model.events(rows, MASSES[n], HALF[n], h)
        said, end = described(threebody, f"run{n}")
        out[n] = dict(rows=rows, h=h, expected=expected, said=said, end=end)
    return out


@pytest.mark.parametrize("n", range(1, 9))
def test_events_of_each_run_are_the_models(runs, n):
    r = runs[n]
    expected = [(t, text) for t, _, text in r["expected"]]
    said = r["said"]
    assert [text for _, text in said] == [text for _, text in expected]
    for (t_said, _), (t_model, text) in zip(said, expected):
        assert abs(t_said - t_model) <= 0.0051, text


def kinds(r, kind):
    return [e for e in r["expected"] if e[1] == kind]


def said(r, sentence):
    return [t for t, text in r["said"] if text.startswith(sentence)]


def test_the_triangle_holds_in_run4_and_breaks_up_in_5_and_6(runs):
    assert said(runs[4], "the triangle breaks up") == []
    for n in (5, 6):
        assert len(said(runs[n], "the triangle breaks up")) == 1, n
        assert len(kinds(runs[n], "break-up")) == 1, n


def test_run7_returns_at_the_figure_of_eights_period_and_run8_does_not(runs):
    r = runs[7]
    returns = said(r, "all three are back where they started")
    assert returns, r["said"]
    # The period from the trajectory alone: the state nearest the start once it has gone.
    period = model.closest_return(r["rows"][: len(r["rows"]) // 3], HALF[7], MASSES[7], 1.0)
    assert abs(returns[0] - period) <= 0.01 * period
    words = [text for _, text in r["said"] if text.startswith("all three")][0]
    assert abs(float(words.rsplit(" ", 1)[1]) - period) <= 0.01 * period
    assert said(runs[8], "all three are back") == []


def test_run3_says_a_body_starts_outside_the_picture(runs):
    assert said(runs[3], "light blue starts outside the picture") == [0.0]


def test_a_story_of_its_own_returns_at_the_published_period(threebody):
    events, _ = described(threebody, "run1", "--story", str(STORY))
    returns = [(t, text) for t, text in events if text.startswith("all three are back")]
    assert len(returns) == 1, events
    t, text = returns[0]
    assert abs(t - PUBLISHED_PERIOD) <= 0.01 * PUBLISHED_PERIOD
    assert abs(float(text.rsplit(" ", 1)[1]) - PUBLISHED_PERIOD) <= 0.01 * PUBLISHED_PERIOD


PYTHAGOREAN = HERE.parent.parent / "docs" / "stories" / "pythagorean.toml"


@pytest.mark.parametrize("n,ends", [(1, "close pass"), (2, "collision")])
def test_a_close_pass_at_a_fine_step_is_a_collision_at_a_coarse_one(threebody, n, ends):
    """The Pythagorean story's bodies 2 and 3 pass within 0.01: its fine step follows them,
    its coarse one does not, and the description says which, once, and then nothing more."""
    rows = trajectory(threebody, n, "--story", str(PYTHAGOREAN))
    expected = model.events(rows, (3.0, 4.0, 5.0), 3.5, rows[1][1])
    said_, _ = described(threebody, f"run{n}", "--story", str(PYTHAGOREAN))
    assert [text for _, text in said_] == [text for _, _, text in expected]
    assert [kind for _, kind, _ in expected].count(ends) == 1
    assert expected[-1][1] == ends
    assert said_[-1][1].startswith("bright white")
    for (t_said, _), (t_model, _, text) in zip(said_, expected):
        assert abs(t_said - t_model) <= 0.0051, text


def change(start, now):
    v = now - start if start == 0 else (now - start) / abs(start)
    if v == 0:
        return "0"
    mantissa, exponent = f"{v:.1e}".split("e")
    if mantissa.endswith(".0"):
        mantissa = mantissa[:-2]
    return f"{mantissa}e{int(exponent)}"


@pytest.mark.parametrize("n", range(1, 9))
def test_the_read_out_is_the_conserved_quantities_of_the_trajectory(runs, n):
    r = runs[n]
    first, last = r["rows"][0], r["rows"][-1]
    m = MASSES[n]
    e0, e = model.energy(first, m), model.energy(last, m)
    l0, l = model.angular_momentum(first, m), model.angular_momentum(last, m)
    expected = (f"the run ends: E {e:.4f} (\u0394 {change(e0, e)}) \u00b7 "
                f"L {l:.4f} (\u0394 {change(l0, l)})")
    assert r["end"][1] == expected
    assert abs(r["end"][0] - last[1]) < 0.0051
    # The columns --conserved adds are the same sums.
    for row in (first, r["rows"][len(r["rows"]) // 2], last):
        assert row[14] == pytest.approx(model.energy(row, m), rel=1e-15, abs=1e-300)
        assert row[15] == pytest.approx(model.angular_momentum(row, m), rel=1e-12, abs=1e-15)


def test_the_default_columns_stay_as_they_were(threebody):
    text = run(threebody, "--trajectory", "1", "--steps", "1").decode()
    assert text.splitlines()[0] == "step,t,x1,x2,x3,y1,y2,y3,vx1,vx2,vx3,vy1,vy2,vy3"


# WebVTT as the W3C's format gives it: the signature line, then cues apart by blank lines,
# each an optional identifier, a timing line and at least one line of text.
TIMING = re.compile(r"^(\d{2,}:)?(\d{2}):(\d{2})\.(\d{3}) --> (\d{2,}:)?(\d{2}):(\d{2})\.(\d{3})$")


def parse_vtt(text):
    assert text.startswith("WEBVTT") and text[6:7] in ("\n", " ", "\t")
    blocks = [b for b in text.split("\n\n")[1:] if b.strip()]
    cues = []
    for block in blocks:
        lines = block.split("\n")
        if "-->" not in lines[0]:
            lines = lines[1:]
        m = TIMING.match(lines[0])
        assert m, f"not a timing line: {lines[0]!r}"
        g = m.groups()

        def ms(h, mm, s, f):
            return ((int(h[:-1]) if h else 0) * 3600 + int(mm) * 60 + int(s)) * 1000 + int(f)

        start, end = ms(*g[0:4]), ms(*g[4:8])
        payload = [line for line in lines[1:] if line]
        assert payload and all("-->" not in line for line in payload)
        assert start < end
        cues.append((start, end, "\n".join(payload)))
    assert [c[0] for c in cues] == sorted(c[0] for c in cues)
    return cues


def gif_frame_times(path):
    from PIL import Image
    times, at = [], 0
    with Image.open(path) as im:
        for k in range(im.n_frames):
            im.seek(k)
            times.append(at)
            at += im.info["duration"]
    return times, at


@pytest.mark.parametrize("n,rate,fps", [(7, 2000, 25), (5, 5000, 10), (1, 300, 50)])
def test_captions_parse_as_webvtt_and_fall_on_the_recordings_frames(threebody, tmp_path, n,
                                                                    rate, fps):
    gif, vtt = tmp_path / "run.gif", tmp_path / "run.vtt"
    run(threebody, "--record", f"run{n}", "-o", str(gif), "--captions", str(vtt), "--rate",
        str(rate), "--fps", str(fps))
    cues = parse_vtt(vtt.read_text(encoding="utf-8"))
    times, total = gif_frame_times(gif)
    frames = set(times) | {total}
    events, _ = described(threebody, f"run{n}")
    assert [text for _, _, text in cues] == [text for _, text in events]
    for (start, end, text), (t, _) in zip(cues, events):
        assert start in frames and end in frames, (start, end, text)
        # On the first frame that shows the event, within a frame after it; t is given to
        # two decimals, which is this many milliseconds of the recording either way.
        shown_ms = t / runs_step(n) / rate * 1000
        rounding_ms = 0.0051 / runs_step(n) / rate * 1000
        assert shown_ms - rounding_ms <= start <= shown_ms + rounding_ms + 1000 / fps + 10


def runs_step(n):
    return {1: 0.0002, 2: 0.0002, 3: 0.0007, 4: 0.0007}.get(n, 0.001)


def test_describe_as_vtt_is_the_captions_of_a_recording_at_the_starting_pace(threebody, tmp_path):
    run(threebody, "--record", "run6", "-o", str(tmp_path / "r.gif"), "--captions",
        str(tmp_path / "r.vtt"))
    assert run(threebody, "--describe", "run6", "--format", "vtt").decode() == \
        (tmp_path / "r.vtt").read_text(encoding="utf-8")


def read_wav(path):
    with wave.open(str(path)) as w:
        assert (w.getnchannels(), w.getsampwidth(), w.getframerate()) == (2, 2, 44100)
        data = array.array("h", w.readframes(w.getnframes()))
    return data[0::2], data[1::2], 44100


def amplitude(samples, rate, centre_s, f, width_s):
    """The size of the tone of frequency f in a Hann window of width_s about centre_s."""
    n = int(width_s * rate)
    first = int(centre_s * rate) - n // 2
    if first < 0 or first + n > len(samples):
        return None
    w = 2 * math.pi * f / rate
    acc = 0j
    for k in range(n):
        hann = 0.5 - 0.5 * math.cos(2 * math.pi * k / (n - 1))
        acc += hann * samples[first + k] * cmath.exp(-1j * w * (first + k))
    return abs(acc)


def test_the_sound_track_is_the_same_bytes_twice(threebody, runs, tmp_path):
    a, b = tmp_path / "a.wav", tmp_path / "b.wav"
    run(threebody, "--sound-track", "run5", "-o", str(a))
    run(threebody, "--sound-track", "run5", "-o", str(b))
    assert a.read_bytes() == b.read_bytes()
    left, right, rate = read_wav(a)
    # As long as the run at the starting pace, and not silence on either side.
    assert len(left) == (len(runs[5]["rows"]) - 1) * rate // RATE
    assert max(map(abs, left)) > 1000 and max(map(abs, right)) > 1000


def test_loudness_peaks_at_the_close_passes(threebody, runs, tmp_path):
    path = tmp_path / "run1.wav"
    run(threebody, "--sound-track", "run1", "-o", str(path))
    left, right, rate = read_wav(path)
    mono = [a + b for a, b in zip(left, right)]
    r = runs[1]
    passes = kinds(r, "close pass")
    assert len(passes) >= 3
    for t, _, text in passes:
        centre = t / r["h"] / RATE
        bodies = [b for b, c in enumerate(model.COLOURS) if c in text]
        for b in bodies:
            hops = [centre + k * 0.005 for k in range(-30, 31)]
            levels = [amplitude(mono, rate, s, PITCH[b], 0.04) for s in hops]
            levels = [(v, s) for v, s in zip(levels, hops) if v is not None]
            peak = max(levels)[1]
            assert abs(peak - centre) <= 0.05, (text, model.COLOURS[b], peak, centre)
            assert max(levels)[0] > 1.5 * min(levels)[0], (text, model.COLOURS[b])


def test_left_right_balance_follows_x(threebody, runs, tmp_path):
    path = tmp_path / "run7.wav"
    run(threebody, "--sound-track", "run7", "-o", str(path))
    left, right, rate = read_wav(path)
    r = runs[7]
    signs = set()
    for row in r["rows"][500::1500]:
        at = row[0] / RATE
        for b in range(3):
            lv = amplitude(left, rate, at, PITCH[b], 0.08)
            rv = amplitude(right, rate, at, PITCH[b], 0.08)
            if lv is None:
                continue
            balance = (rv * rv - lv * lv) / (rv * rv + lv * lv)
            p = max(-1.0, min(1.0, row[2 + b] / HALF[7]))
            # Equal-power panning: the balance of a voice at p is sin(p pi / 2).
            assert abs(balance - math.sin(p * math.pi / 2)) < 0.15, (row[1], b, p, balance)
            if abs(p) > 0.3:
                signs.add(p > 0)
    assert signs == {True, False}
