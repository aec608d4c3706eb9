"""The events of a run worked out from its trajectory (`threebody --trajectory N`), as
docs/describe.md defines them, by code of its own: the tests hold the program's detector to it.

A trajectory is a list of rows (step, t, x1, x2, x3, y1, y2, y3, vx1, ..., vy3). The model takes
the run's masses, its world window's half-width and its step size, as the docs give them."""

import math

COLOURS = ("light red", "bright white", "light blue")
PAIRS = ((0, 1), (0, 2), (1, 2))

# The thresholds as docs/describe.md states them.
CLOSE = 0.15          # of the half-width
CLOSE_REARM = 2.0
ESCAPE_SEPARATION = 3.0
LINE = 0.02
LINE_REPEAT = 2.0
EQUILATERAL = 1.1
EQUILATERAL_HOLD = 1.0
BROKEN = 1.5
RETURN = 0.02
RETURN_REARM = 2.0


def pos(r, b):
    return r[2 + b], r[5 + b]


def vel(r, b):
    return r[8 + b], r[11 + b]


def dist(r, i, j):
    (xi, yi), (xj, yj) = pos(r, i), pos(r, j)
    return math.hypot(xi - xj, yi - yj)


def events(rows, masses, half, h):
    """[(t, kind, sentence)] in the order found."""
    out = []
    start = rows[0]
    speed = math.sqrt(sum(masses) / half)
    armed = [True] * 3
    hist = [[dist(start, i, j)] * 2 for i, j in PAIRS]
    inside = [True] * 3
    escaped = False
    line_now, last_line = False, None
    near_since, triangle = None, False
    ret_armed, ret_hist, last_return = False, [0.0, 0.0], 0.0
    prev_t = 0.0
    for k, r in enumerate(rows):
        t = r[1]
        d = [dist(r, i, j) for i, j in PAIRS]
        for p, (i, j) in enumerate(PAIRS):
            m = masses[i] + masses[j]
            if d[p] ** 3 < m * h * h:
                out.append((t, "collision", f"{COLOURS[i]} and {COLOURS[j]} collide; the steps no "
                                            "longer follow them"))
                return out
        for p, (i, j) in enumerate(PAIRS):
            before, last = hist[p]
            if armed[p] and last < before and last <= d[p] and last < CLOSE * half:
                armed[p] = False
                out.append((prev_t, "close pass", f"{COLOURS[i]} passes close to {COLOURS[j]}"))
            elif not armed[p] and d[p] > CLOSE * half * CLOSE_REARM:
                armed[p] = True
            hist[p] = [last, d[p]]
        for b in range(3):
            x, y = pos(r, b)
            now = -half <= x <= half and -half <= y <= half
            if now != inside[b]:
                inside[b] = now
                if k == 0:
                    out.append((t, "starts outside", f"{COLOURS[b]} starts outside the picture"))
                elif now:
                    out.append((t, "comes back", f"{COLOURS[b]} comes back into the picture"))
                else:
                    out.append((t, "leaves", f"{COLOURS[b]} leaves the picture"))
        if not escaped:
            for i in range(3):
                j, l = [b for b in range(3) if b != i]
                mp = masses[j] + masses[l]
                cx = (masses[j] * pos(r, j)[0] + masses[l] * pos(r, l)[0]) / mp
                cy = (masses[j] * pos(r, j)[1] + masses[l] * pos(r, l)[1]) / mp
                cvx = (masses[j] * vel(r, j)[0] + masses[l] * vel(r, l)[0]) / mp
                cvy = (masses[j] * vel(r, j)[1] + masses[l] * vel(r, l)[1]) / mp
                rx, ry = pos(r, i)[0] - cx, pos(r, i)[1] - cy
                ux, uy = vel(r, i)[0] - cvx, vel(r, i)[1] - cvy
                dd = math.hypot(rx, ry)
                energy = 0.5 * (ux * ux + uy * uy) - (masses[i] + mp) / dd
                if dd > ESCAPE_SEPARATION * dist(r, j, l) and rx * ux + ry * uy > 0 and energy > 0:
                    escaped = True
                    wx, wy = vel(r, j)[0] - vel(r, l)[0], vel(r, j)[1] - vel(r, l)[1]
                    bound = 0.5 * (wx * wx + wy * wy) - mp / dist(r, j, l) < 0
                    text = f"{COLOURS[i]} escapes"
                    if bound:
                        text += f", leaving {COLOURS[j]} and {COLOURS[l]} bound"
                    out.append((t, "escape", text))
                    break
        (x1, y1), (x2, y2), (x3, y3) = pos(r, 0), pos(r, 1), pos(r, 2)
        area2 = abs((x2 - x1) * (y3 - y1) - (x3 - x1) * (y2 - y1))
        roundness = 2 * math.sqrt(3) * area2 / sum(v * v for v in d)
        if roundness < LINE:
            if not line_now and (last_line is None or t - last_line >= LINE_REPEAT):
                last_line = t
                out.append((t, "line", "the three are in a line"))
            line_now = True
        else:
            line_now = False
        stretch = max(d) / min(d)
        if stretch < EQUILATERAL:
            if near_since is None:
                near_since = t
            if t - near_since >= EQUILATERAL_HOLD:
                triangle = True
        else:
            near_since = None
        if triangle and stretch > BROKEN:
            triangle = False
            out.append((t, "break-up", "the triangle breaks up"))
        away = math.sqrt(sum(((r[2 + v] - start[2 + v]) / half) ** 2 for v in range(6)) +
                         sum(((r[8 + v] - start[8 + v]) / speed) ** 2 for v in range(6)))
        before, last = ret_hist
        if ret_armed and last < before and last <= away and last < RETURN:
            ret_armed = False
            out.append((prev_t, "return", f"all three are back where they started, after "
                                          f"{prev_t - last_return:.3f}"))
            last_return = prev_t
        elif not ret_armed and away > RETURN * RETURN_REARM:
            ret_armed = True
        ret_hist = [last, away]
        prev_t = t
    return out


def closest_return(rows, half, masses, after):
    """The time after `after` at which the state is nearest its start: the period, found
    without any threshold."""
    start = rows[0]
    speed = math.sqrt(sum(masses) / half)
    best = (math.inf, None)
    for r in rows:
        if r[1] <= after:
            continue
        away = sum(((r[2 + v] - start[2 + v]) / half) ** 2 for v in range(6)) + \
            sum(((r[8 + v] - start[8 + v]) / speed) ** 2 for v in range(6))
        best = min(best, (away, r[1]))
    return best[1]


def energy(r, m):
    """Kinetic minus potential, each sum taken over bodies and pairs in order."""
    kinetic = 0.0
    for b in range(3):
        vx, vy = vel(r, b)
        kinetic += 0.5 * m[b] * (vx * vx + vy * vy)
    potential = 0.0
    for i, j in PAIRS:
        dx = r[2 + i] - r[2 + j]
        dy = r[5 + i] - r[5 + j]
        potential += m[i] * m[j] / math.sqrt(dx * dx + dy * dy)
    return kinetic - potential


def angular_momentum(r, m):
    total = 0.0
    for b in range(3):
        (x, y), (vx, vy) = pos(r, b), vel(r, b)
        total += m[b] * (x * vy - y * vx)
    return total
