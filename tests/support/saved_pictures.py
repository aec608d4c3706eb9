"""Pictures the window saves (Alt+S) read back as surfaces, and `threebody --render` of the same
screens, so that a test can check exactly what a screen shows."""

import os
import subprocess
import time

from window_fixtures import EFFECT_S
from x_screen import SURFACE_H, SURFACE_W, wait_for

try:
    from PIL import Image
except ImportError:  # the display fixture fails, naming python3-pil
    Image = None


def surface_of_png(path):
    """The 640 x 350 colour numbers of a paletted PNG, from a 4:3 picture of any scale: each
    surface row from the picture row whose centre falls on it."""
    with Image.open(path) as im:
        assert im.mode == "P", f"{path} is paletted"
        w, h = im.size
        px = im.tobytes()
    scale = w // SURFACE_W
    if h == SURFACE_H:
        return [list(px[y * w:(y + 1) * w]) for y in range(h)]
    rows = {}
    for py in range(h):
        rows.setdefault(((2 * py + 1) * SURFACE_H) // (2 * h), py)
    return [[px[rows[sy] * w + sx * scale] for sx in range(SURFACE_W)] for sy in range(SURFACE_H)]


class Renders:
    """`threebody [args] --render SCREEN` as surfaces, each rendered once."""

    def __init__(self, exe, folder):
        self.exe, self.folder, self.done = exe, folder, {}

    def __call__(self, name, *args):
        key = (name, args)
        if key not in self.done:
            path = os.path.join(self.folder, f"render-{len(self.done)}.png")
            r = subprocess.run([self.exe, *args, "--render", name, "-o", path],
                               capture_output=True, text=True, timeout=60)
            assert r.returncode == 0, f"--render {name} {args}: {r.stderr}"
            self.done[key] = surface_of_png(path)
        return self.done[key]


def save(screen, home):
    """Alt+S: the surface of the picture it saves."""
    before = set(home.files(".png"))
    screen.chord("Alt_L", "s")
    files = wait_for(lambda: [f for f in home.files(".png") if f not in before], EFFECT_S,
                     0.01)
    assert files, "Alt+S saves a picture"
    return surface_of_png(os.path.join(home.pictures, files[0]))


def shows(screen, home, surface, timeout=EFFECT_S):
    """Whether the window comes to show exactly this surface within the timeout (saved again
    and again until it does)."""
    deadline = time.monotonic() + timeout
    while True:
        if save(screen, home) == surface:
            return True
        if time.monotonic() > deadline:
            return False
        time.sleep(0.1)  # between polls of a wait bounded by the deadline
