#!/usr/bin/env python3
"""Writes the fuzzer's seed corpus: byte strings in the encoding that operation_reader.cpp
reads, naming the operations of the table in display_operations.cpp, each a short program that
takes the layer somewhere worth mutating from, and the inputs the fuzzer once found, kept as
regressions. Run it from anywhere; it rewrites
fuzz/corpus/seed-* and fuzz/regressions/found-*. With --check it writes nothing and fails, naming
each file, when the committed inputs are not what it would write: a row added, moved or renamed
in the harness's table changes what the bytes mean.

The encoding: one byte picks the operation; its arguments follow. A float is 0xC0 and its four
bytes (little-endian), or an index into the table of edge values; an integer v from -1 to 222 is
the byte v + 0x21; a 16-bit coordinate v from -40 to 679 is 0x20 and (v + 40) as two bytes.
"""

import pathlib
import re
import struct
import sys

here = pathlib.Path(__file__).resolve().parent


def operation_table():
    """Each operation's name and the kinds of argument it reads, in the order of the harness's
    table, whose position is the operation's code."""
    source = (here / "display_operations.cpp").read_text()
    start = source.index("constexpr OperationRow operations[] = {")
    table = source[start:source.index("\n};", start)]
    rows = re.split(r'\n    \{\.name = "', table)[1:]
    shapes = {}
    for row in rows:
        name = row[:row.index('"')]
        assert name not in shapes, f"{name} twice in the table"
        counts = dict(re.findall(r"\.(shorts|floats|ints) = (\d)", row))
        last = re.findall(r"\.last = Arguments::(\w+)", row)
        shapes[name] = (["short"] * int(counts.get("shorts", 0))
                        + ["float"] * int(counts.get("floats", 0))
                        + ["int"] * int(counts.get("ints", 0)) + last)
    assert shapes, "no table of operations"
    return shapes


SHAPES = operation_table()
CODE = {name: code for code, name in enumerate(SHAPES)}


class Arg(bytes):
    """An argument's bytes and the kind of argument they spell."""

    def __new__(cls, kind, data):
        arg = super().__new__(cls, data)
        arg.kind = kind
        return arg


# Indices into edgeFloats and edgeInts (operation_reader.cpp) for the values a literal cannot spell.
NAN, INF, NEG_INF, FLT_MAX = 21, 19, 20, 17
INT_MIN, INT_MAX = 10, 11


def f(v):
    return Arg("float", bytes([0xC0]) + struct.pack("<f", v))


def f_edge(index):
    return Arg("float", bytes([index]))


def i(v):
    assert -1 <= v <= 222
    return Arg("int", bytes([v + 0x21]))


def i_edge(index):
    return Arg("int", bytes([index]))


def s(v):
    assert -40 <= v <= 679
    return Arg("short", bytes([0x20]) + struct.pack("<H", v + 40))


def op(name, *args):
    kinds = [a.kind for a in args]
    assert kinds == SHAPES[name], f"{name} reads {SHAPES[name]}, given {kinds}"
    return bytes([CODE[name]]) + b"".join(args)


def text(t):
    t = t.encode("latin-1") if isinstance(t, str) else t
    if len(t) < 0xFF:
        return Arg("text", bytes([len(t)]) + t)
    return Arg("text", bytes([0xFF]) + struct.pack("<H", len(t) - 0xFF) + t)


def keys(*ks):
    out = bytearray([len(ks)])
    for k in ks:
        if isinstance(k, tuple):  # an extended key
            out += bytes([0x00, k[1]])
        elif k == "c":
            out += bytes([0x08])
        elif k == "n":
            out += bytes([0x10])
        else:
            out += bytes([0x18, ord(k)])
    return Arg("keys", bytes(out))


def host_flags(interactive, refuse_graphics):
    return Arg("hostFlags", bytes([int(interactive) | 2 * int(refuse_graphics)]))


def at(row, column, colour, line):
    return (op("setTextColour", i(colour)) + op("setTextCursor", i(row), i(column))
            + op("printLine", text(line)))


def disc(x, y, colour):
    return op("programDisc", f(x), f(y), i(colour))


seeds = {}

# The program's start-up, its panel and a page, then discs along a path and a wipe.
seeds["startup-and-run"] = (
    op("programStartUp")
    + at(5, 30, 7, "*****************") + at(6, 30, 14, "Trellimbarquovent")
    + b"".join(at(12 + k, 2, 7, " Press C           ") for k in range(9))
    + op("clearScreen")
    + at(10, 30, 7, "The first sequence is the")
    + op("typeKeys", keys("c", "c", "x")) + op("waitForPageKey")
    + b"".join(disc(-0.5 + 0.01 * k, 0.02 * k, 12) + disc(0.5 - 0.01 * k, -0.02 * k, 15)
               for k in range(12))
    + op("typeKeys", keys("c")) + op("pollKey") + op("clearScreen")
    + disc(10000.0, 0.0, 9) + disc(0.0, 0.0, 9)
)

# The wider window of the later sequences; discs at and beyond its corners.
seeds["wide-window"] = (
    op("programStartUp") + op("setWorldWindow", f(-1.5), f(-1.5), f(1.5), f(1.5))
    + disc(0.0, 0.0, 12) + disc(-1.5, 1.5, 15) + disc(1.5, -1.5, 9) + disc(1.51, 0.0, 12)
    + disc(-1.49, -1.49, 15) + op("drawCircle", f(0.3), f(0.3), f(0.2), i(14))
    + op("floodFill", f(0.3), f(0.3), i(4), i(14))
)

# Each refused argument in turn; each stop ends a program and the next one starts afresh.
seeds["error-stops"] = (
    op("programStartUp") + op("setViewport", s(10), s(10), s(10), s(40), s(0), s(14))
    + op("programStartUp") + op("setViewport", s(-1), s(0), s(100), s(100), s(-1), s(-1))
    + op("programStartUp") + op("setWorldWindow", f(1.0), f(-1.0), f(1.0), f(1.0))
    + op("programStartUp") + op("setWorldWindow", f_edge(NAN), f(-1.0), f(1.0), f(1.0))
    + op("programStartUp") + op("setTextColour", i(16))
    + op("programStartUp") + op("setTextCursor", i(26), i(1))
    + op("programStartUp") + op("setTextCursor", i(1), i(81))
    + op("programStartUp") + op("drawCircle", f(0.0), f(0.0), f(-0.012), i(12))
    + op("programStartUp") + op("drawCircle", f(0.0), f(0.0), f(158.0), i(12))
    + op("programStartUp") + op("drawCircle", f(0.0), f(0.0), f_edge(INF), i(12))
    + op("programStartUp") + op("drawCircle", f(0.0), f(0.0), f(0.012), i(16))
    + op("programStartUp") + op("floodFill", f(0.0), f(0.0), i(9), i(200))
    + op("enterGraphicsMode") + op("drawCircle", f(9.0), f(9.0), f(32766.5), i(1))
    + op("drawCircle", f(9.0), f(9.0), f(32767.5), i(1))
    + op("enterGraphicsMode") + op("drawCircle", f(9.0), f(9.0), f(32768.0), i(1))
    + op("setHost", host_flags(True, True)) + op("clearScreen") + op("enterGraphicsMode")
)

# A radius just inside the limit, drawn with and without a window.
seeds["big-circles"] = (
    op("programStartUp") + op("drawCircle", f(0.0), f(0.0), f(157.9), i(12))
    + op("floodFillOneColour", f(0.0), f(0.0), i(12))
    + op("enterGraphicsMode") + op("drawCircle", f(320.0), f(175.0), f(32767.0), i(-1))
    + op("drawCircle", f(5.0), f(5.0), f(10.0), i(3)) + op("floodFill", f(5.0), f(5.0), i(2), i(3))
    + op("floodFillOneColour", f(100.0), f(100.0), i(6))
)

# Coordinates that are no ordinary number.
seeds["unusable-points"] = (
    op("programStartUp")
    + op("programDisc", f_edge(NAN), f(0.0), i(12))
    + op("programDisc", f_edge(INF), f_edge(NEG_INF), i(15))
    + op("programDisc", f_edge(FLT_MAX), f(0.0), i(9))
    + op("drawCircle", f(0.0), f_edge(NAN), f_edge(NAN), i(12))
    + op("setWorldWindow", f(-1e30), f(-1e-30), f(1e30), f(1e-30)) + disc(1e29, 0.0, 12)
    + op("setWorldWindow", f_edge(FLT_MAX), f(0.0), f(-3.4e38), f(1.0)) + disc(0.0, 0.5, 15)
)

# More keystrokes than the queue holds, polled, waited for and broken into.
seeds["key-flood"] = (
    op("programStartUp")
    + op("typeKeys", keys(*(["c"] * 40 + ["n", ("x", 72), "C", "x"] * 5)))
    + b"".join(op("pollKey") for _ in range(20))
    + op("typeKeys", keys("c", "c", "c")) + op("waitForPageKey")
    + op("typeKeys", keys("n", "c")) + op("waitForAnyKey") + op("waitForPageKey")
    + op("typeKeys", keys("a", "b")) + op("pressBreakChord") + op("pollKey") + op("checkBreak")
    + op("setHost", host_flags(True, False)) + op("programStartUp") + op("typeKeys", keys("q"))
    + op("pressBreakChord") + op("waitForAnyKey")
    + op("programStartUp") + op("endProgram")
)

# The key the page wait passes over is one any-key wait takes; the next key is still queued.
seeds["any-key-takes-c"] = (
    op("programStartUp") + op("typeKeys", keys("c", "n")) + op("waitForAnyKey") + op("pollKey")
    + op("typeKeys", keys("c", ("x", 73), "c")) + op("waitForPageKey") + op("pollKey")
)

# Text that wraps past column 80 and scrolls past row 25, with every byte value.
seeds["text-edges"] = (
    op("programStartUp")
    + at(25, 75, 14, "wraps and scrolls") + at(1, 1, 0, "")
    + op("setTextCursor", i(24), i(1)) + op("printLine", text(bytes(range(256))))
    + op("setTextColour", i(11)) + op("printLine", text("x" * 400))
    + op("floodFill", f(0.0), f(0.0), i(5), i(7))
)

# Drawing before any viewport, on the host's text screen and on the blank surface.
seeds["no-viewport"] = (
    op("drawCircle", f(1.0), f(1.0), f(3.0), i(7)) + op("floodFillOneColour", f(1.0), f(1.0), i(7))
    + op("clearScreen") + op("enterGraphicsMode")
    + op("floodFillOneColour", f(1.0), f(1.0), i(9))
    + op("drawCircle", f(639.0), f(349.0), f(20.0), i(12))
    + op("setWorldWindow", f(0.0), f(0.0), f(10.0), f(10.0)) + disc(5.0, 5.0, 12)
    + op("setViewport", s(600), s(300), s(639), s(349), s(1), s(2)) + disc(9.99, 0.01, 13)
    + op("clearScreen")
)

# What the fuzzer found, rewritten in the encoding of today so that it still says what it did.
regressions = {
    # The first finding, a fault of the checks rather than of the layer: the normal end with a
    # break pending and keys queued was taken for a break exit that had left keys behind.
    "end-with-a-break-pending-and-keys-queued": (
        op("programStartUp") + op("typeKeys", keys("a", "b")) + op("pressBreakChord")
        + op("endProgram")
    ),
}


def write(folders):
    for folder, prefix, inputs in folders:
        folder.mkdir(exist_ok=True)
        for old in folder.glob(prefix + "*"):
            old.unlink()
        for name, data in inputs.items():
            (folder / f"{prefix}{name}").write_bytes(data)


def check(folders):
    stale = []
    for folder, prefix, inputs in folders:
        wanted = {f"{prefix}{name}": data for name, data in inputs.items()}
        kept = {p.name: p.read_bytes() for p in folder.glob(prefix + "*")}
        for name in sorted(wanted.keys() | kept.keys()):
            if wanted.get(name) != kept.get(name):
                stale.append(folder / name)
    for path in stale:
        print(f"{path}: not what make_seeds.py writes; run it and commit the inputs",
              file=sys.stderr)
    return not stale


folders = ((here / "corpus", "seed-", seeds), (here / "regressions", "found-", regressions))
if sys.argv[1:] == ["--check"]:
    sys.exit(0 if check(folders) else 1)
elif sys.argv[1:]:
    sys.exit("usage: make_seeds.py [--check]")
write(folders)
