#!/usr/bin/env python3
"""Checks the example stories with an integrator of its own (classical RK4, G = 1, the run
loop's repeated addition of the step): what each story's comments and narration claim.
Reads the files with Python's tomllib, not with the program's reader. Exit status 1 on a
failed check. Takes about half a minute."""
import math
import sys
import tomllib
from pathlib import Path

HERE = Path(__file__).resolve().parent
failures = 0


def check(ok, what):
    global failures
    print(("ok    " if ok else "FAIL  ") + what)
    failures += 0 if ok else 1


def rhs(m, s):
    x, y = s[0:3], s[3:6]
    ax, ay = [0.0] * 3, [0.0] * 3
    for i in range(3):
        for j in range(3):
            if i != j:
                dx, dy = x[j] - x[i], y[j] - y[i]
                r3 = (dx * dx + dy * dy) ** 1.5
                ax[i] += m[j] * dx / r3
                ay[i] += m[j] * dy / r3
    return s[6:9] + s[9:12] + ax + ay


def rk4(m, s, h):
    k1 = rhs(m, s)
    k2 = rhs(m, [a + h / 2 * b for a, b in zip(s, k1)])
    k3 = rhs(m, [a + h / 2 * b for a, b in zip(s, k2)])
    k4 = rhs(m, [a + h * b for a, b in zip(s, k3)])
    return [a + h / 6 * (b + 2 * c + 2 * d + e) for a, b, c, d, e in zip(s, k1, k2, k3, k4)]


def energy(m, s):
    t = sum(0.5 * m[i] * (s[6 + i] ** 2 + s[9 + i] ** 2) for i in range(3))
    u = sum(-m[i] * m[j] / math.hypot(s[i] - s[j], s[3 + i] - s[3 + j])
            for i in range(3) for j in range(i + 1, 3))
    return t + u


def sides(s):
    return [math.hypot(s[i] - s[j], s[3 + i] - s[3 + j]) for i, j in ((0, 1), (1, 2), (2, 0))]


def state(seq):
    p, v = seq["positions"], seq["velocities"]
    return [float(p[b][0]) for b in range(3)] + [float(p[b][1]) for b in range(3)] + \
           [float(v[b][0]) for b in range(3)] + [float(v[b][1]) for b in range(3)]


def run(seq, watch):
    """The run loop: steps until the summed time exceeds end; watch(s) sees every state."""
    m = [float(x) for x in seq["masses"]]
    s, h, end = state(seq), float(seq["step"]), float(seq["end"])
    t, n = 0.0, 0
    while True:
        s = rk4(m, s, h)
        t += h
        n += 1
        watch(s)
        if t > end:
            return s, n


def load(name):
    with open(HERE / name, "rb") as f:
        return tomllib.load(f)["sequence"]


def pythagorean():
    seqs = load("pythagorean.toml")
    fine, coarse = seqs
    m = [float(x) for x in fine["masses"]]
    s0 = state(fine)
    check(all(abs(sum(m[b] * s0[k + b] for b in range(3))) == 0 for k in (0, 3)),
          "pythagorean: centre of mass at the origin")
    check(sorted(sides(s0)) == [3.0, 4.0, 5.0], "pythagorean: a 3-4-5 triangle")
    check(all(abs(sides(s0)[(b + 1) % 3] - m[b]) == 0 for b in range(3)),
          "pythagorean: each mass opposite the side of its length")
    e0 = energy(m, s0)
    closest = [math.inf]
    reach = [0.0]

    def watch(s):
        closest[0] = min(closest[0], sides(s)[1])
        reach[0] = max(reach[0], max(abs(v) for v in s[0:6]))

    s, n = run(fine, watch)
    drift = abs(energy(m, s) - e0) / abs(e0)
    print(f"      fine: {n} steps, closest pass of bodies 2 and 3 {closest[0]:.4g}, "
          f"energy drift {drift:.2g}, farthest coordinate {reach[0]:.4g}")
    check(n <= 400_000, "pythagorean: at most a few 100k steps")
    check(drift < 1e-6, "pythagorean: the fine step keeps the energy to 1e-6")
    check(0.009 < closest[0] < 0.0105, "pythagorean: bodies 2 and 3 pass within 0.01")
    check(reach[0] <= float(fine["window"]), "pythagorean: the fine run stays in the window")
    s, n = run(coarse, lambda s: None)
    drift = abs(energy(m, s) - e0) / abs(e0)
    print(f"      coarse: {n} steps, energy drift {drift:.3g}")
    check(drift > 1.0, "pythagorean: the coarse step goes quite wrong")


def triangle():
    rigid, nudged, stable = load("unequal-triangle.toml")
    m = [float(x) for x in rigid["masses"]]
    s0 = state(rigid)
    total = sum(m)
    check(all(abs(sum(m[b] * s0[k + b] for b in range(3))) < 1e-15 for k in (0, 3, 6, 9)),
          "triangle: centre of mass at rest at the origin")
    check(all(abs(d - 1.5) < 1e-15 for d in sides(s0)), "triangle: equilateral, side 1.5")
    w = math.sqrt(total / 1.5 ** 3)
    a = rhs(m, s0)
    # Rigid rotation: every acceleration is -w^2 r and every velocity w x r.
    worst = max(max(abs(a[6 + b] + w * w * s0[b]), abs(a[9 + b] + w * w * s0[3 + b]),
                    abs(s0[6 + b] + w * s0[3 + b]), abs(s0[9 + b] - w * s0[b]))
                for b in range(3))
    check(worst < 1e-14, f"triangle: rigid rotation at w = {w!r} (worst residual {worst:.2g})")
    check(27 * (m[0] * m[1] + m[1] * m[2] + m[2] * m[0]) > total ** 2,
          "triangle: masses 1, 2, 3 fail the stability test")

    spread = [0.0]

    def watch(s):
        spread[0] = max(spread[0], max(abs(d - 1.5) for d in sides(s)))

    run(rigid, watch)
    check(spread[0] < 1e-3, f"triangle: rigid to the end (sides within {spread[0]:.2g})")
    spread[0] = 0.0
    run(nudged, watch)
    check(spread[0] > 0.5, f"triangle: the nudged one breaks up (sides off by {spread[0]:.3g})")

    m = [float(x) for x in stable["masses"]]
    check(27 * (m[0] * m[1] + m[1] * m[2] + m[2] * m[0]) < sum(m) ** 2,
          "triangle: masses 1, 0.02, 0.002 pass the stability test")
    angles = [math.inf, -math.inf]
    reach = [0.0]

    def watchStable(s):
        u = (s[1] - s[0], s[4] - s[3])
        v = (s[2] - s[0], s[5] - s[3])
        ang = math.degrees(math.atan2(u[0] * v[1] - u[1] * v[0], u[0] * v[0] + u[1] * v[1]))
        angles[0], angles[1] = min(angles[0], ang), max(angles[1], ang)
        reach[0] = max(reach[0], max(abs(x) for x in s[0:6]))

    s, n = run(stable, watchStable)
    print(f"      stable: {n} steps, angle at body 1 from {angles[0]:.1f} to {angles[1]:.1f} "
          f"degrees, farthest coordinate {reach[0]:.3f}")
    check(40 < angles[0] and angles[1] < 80, "triangle: the stable one only swings")
    check(reach[0] < 1.5, "triangle: the stable one stays in the window")


pythagorean()
triangle()
print(f"{failures} checks failed" if failures else "all checks passed")
sys.exit(1 if failures else 0)
