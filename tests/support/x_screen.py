"""What the window tests share besides the X server: the screen read back through Pillow, keys
and window messages sent through Xlib, where the 640 x 350 surface lands on the screen, the
program in a window, pictures the program writes with --render, and the tools the tests
need."""

import ctypes
import ctypes.util
import glob
import os
import pty
import shutil
import subprocess
import tempfile
import time

from xvfb_session import Failed

try:
    from PIL import Image, ImageGrab
except ImportError:  # named by missing_tools
    Image = ImageGrab = None

TITLE = "The Three-Body Problem"
SURFACE_W, SURFACE_H = 640, 350
SCREEN_W, SCREEN_H = 1280, 1024

PALETTE = [
    (0x00, 0x00, 0x00), (0x00, 0x00, 0xAA), (0x00, 0xAA, 0x00), (0x00, 0xAA, 0xAA),
    (0xAA, 0x00, 0x00), (0xAA, 0x00, 0xAA), (0xAA, 0x55, 0x00), (0xAA, 0xAA, 0xAA),
    (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF), (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF),
    (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0x55), (0xFF, 0xFF, 0xFF),
]
BLACK, CYAN, WHITE, LIGHT_BLUE, LIGHT_CYAN = 0, 3, 7, 9, 11
LIGHT_RED, LIGHT_MAGENTA, YELLOW, BRIGHT_WHITE = 12, 13, 14, 15



# --- The screen, read through Xlib -------------------------------------------------------


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5),
                ("pad", ctypes.c_long * 12)]


class Shot:
    """A rectangle of the screen as 32-bit pixels, blue-green-red-unused, row after row (as
    Xlib gives them; a row of w pixels is stride = 4 w bytes)."""

    def __init__(self, x, y, w, h, data):
        self.x, self.y, self.w, self.h = x, y, w, h
        self.data, self.stride = data, 4 * w

    def rgb(self, x, y):
        """The colour at screen point (x, y), which must lie inside the shot."""
        i = (y - self.y) * self.stride + (x - self.x) * 4
        return self.data[i + 2], self.data[i + 1], self.data[i]


class Screen:
    def __init__(self, display_name):
        self.x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.display = self.x11.XOpenDisplay(display_name.encode())
        if not self.display:
            raise Failed("cannot open the virtual display " + display_name)
        self.root = self.x11.XDefaultRootWindow(self.display)
        self.name = display_name

    def ask_to_close(self, window):
        """What a window manager's close button sends: WM_DELETE_WINDOW."""
        self.x11.XInternAtom.restype = ctypes.c_ulong
        self.x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        self.x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                        ctypes.c_long, ctypes.c_void_p]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        protocols = self.x11.XInternAtom(self.display, b"WM_PROTOCOLS", 0)
        delete = self.x11.XInternAtom(self.display, b"WM_DELETE_WINDOW", 0)
        client_message = 33
        event = ClientMessage(type=client_message, send_event=1, display=self.display,
                              window=int(window), message_type=protocols, format=32)
        event.data[0] = delete
        self.x11.XSendEvent(self.display, int(window), 0, 0, ctypes.byref(event))
        self.x11.XFlush(self.display)

    def close(self):
        """Closes the connection first, where the server is about to go away: Xlib ends a
        process whose server vanishes under an open connection."""
        if self.display:
            self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
            self.x11.XCloseDisplay(self.display)
            self.display = None

    def press_key(self, keysym_name):
        """Presses and releases a key through XTEST; returns the time the press went out."""
        return self.chord(keysym_name)

    def chord(self, *keysyms):
        """Presses keys together through XTEST (Alt_L, s) and lets them go; returns the time
        the last one went down."""
        xtst = ctypes.CDLL(ctypes.util.find_library("Xtst"))
        xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                           ctypes.c_ulong]
        x11 = self.x11
        x11.XStringToKeysym.restype = ctypes.c_ulong
        x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x11.XFlush.argtypes = [ctypes.c_void_p]
        codes = [x11.XKeysymToKeycode(self.display, x11.XStringToKeysym(k.encode()))
                 for k in keysyms]
        for code in codes:
            xtst.XTestFakeKeyEvent(self.display, code, 1, 0)
        x11.XFlush(self.display)
        sent = time.monotonic()
        for code in reversed(codes):
            xtst.XTestFakeKeyEvent(self.display, code, 0, 0)
        x11.XFlush(self.display)
        return sent

    def title(self, window):
        """The window's _NET_WM_NAME, as window managers show it."""
        x11 = self.x11
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XGetWindowProperty.argtypes = [
            ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
            ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
            ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
            ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
        x11.XFree.argtypes = [ctypes.c_void_p]
        name = x11.XInternAtom(self.display, b"_NET_WM_NAME", 0)
        utf8 = x11.XInternAtom(self.display, b"UTF8_STRING", 0)
        kind, fmt = ctypes.c_ulong(), ctypes.c_int()
        count, after, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
        if x11.XGetWindowProperty(self.display, int(window), name, 0, 1024, 0, utf8,
                                  ctypes.byref(kind), ctypes.byref(fmt), ctypes.byref(count),
                                  ctypes.byref(after), ctypes.byref(data)) != 0 or not data:
            return ""
        try:
            return ctypes.string_at(data, count.value).decode("utf-8", errors="replace")
        finally:
            x11.XFree(data)

    def shot(self, x=0, y=0, w=SCREEN_W, h=SCREEN_H):
        """The rectangle as the screen shows it now, grabbed by Pillow."""
        try:
            image = ImageGrab.grab(bbox=(x, y, x + w, y + h), xdisplay=self.name)
        except OSError as e:
            raise Failed(f"Pillow cannot grab the screen {self.name} ({e}): install the "
                         "Debian package python3-pil") from e
        if image.size != (w, h):
            raise Failed(f"a grab of {w} x {h} at ({x}, {y}) gave {image.size}")
        return Shot(x, y, w, h, image.convert("RGB").tobytes("raw", "BGRX"))


def close_to(rgb, colour, tolerance=40):
    p = PALETTE[colour]
    return all(abs(a - b) <= tolerance for a, b in zip(rgb, p))


_nearest = {}


def nearest_colour(rgb):
    colour = _nearest.get(rgb)
    if colour is None:
        colour = min(range(16), key=lambda c: sum((a - b) ** 2 for a, b in zip(rgb, PALETTE[c])))
        _nearest[rgb] = colour
    return colour


class Picture:
    """Where the surface lies on the screen: its pixel (sx, sy) maps to a screen rectangle."""

    def __init__(self, x, y, w, h):
        self.x, self.y, self.w, self.h = x, y, w, h

    def point(self, sx, sy):
        return (self.x + int((sx + 0.5) * self.w / SURFACE_W),
                self.y + int((sy + 0.5) * self.h / SURFACE_H))

    def colour_at(self, shot, sx, sy):
        return nearest_colour(shot.rgb(*self.point(sx, sy)))

    def has_colour_near(self, shot, sx, sy, colour, reach=2):
        """Whether the colour shows within a few screen pixels of the point (for thin lines,
        which the filter spreads over neighbouring pixels)."""
        px, py = self.point(sx, sy)
        return any(close_to(shot.rgb(x, y), colour)
                   for y in range(py - reach, py + reach + 1)
                   for x in range(px - reach, px + reach + 1))

    def census(self, shot, x1, y1, x2, y2, step=1):
        """How many of surface pixels x1..x2, y1..y2 (every step-th) show in each colour,
        each read at the centre of where it lands on the screen."""
        counts = [0] * 16
        for sy in range(y1, y2 + 1, step):
            for sx in range(x1, x2 + 1, step):
                counts[self.colour_at(shot, sx, sy)] += 1
        return counts

    def points_of(self, shot, x1, y1, x2, y2, colour, step=1):
        return [(sx, sy) for sy in range(y1, y2 + 1, step) for sx in range(x1, x2 + 1, step)
                if self.colour_at(shot, sx, sy) == colour]

    def cells(self, shot, row, col1, col2):
        """The census of text cells row, col1..col2 (counted from 1)."""
        return self.census(shot, 8 * (col1 - 1), 14 * (row - 1), 8 * col2 - 1, 14 * row - 1)


def viewport_census(picture, shot):
    return picture.census(shot, 182, 19, 593, 328, step=2)


# --- Processes -----------------------------------------------------------------------------


def exit_status(process, timeout):
    """The process's exit status once it ends, or None if it has not ended within timeout."""
    try:
        return process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        return None


def text_of(file):
    """All that a temporary file holds, as text."""
    file.seek(0)
    return file.read().decode(errors="replace")


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, **kwargs)


class Program:
    """The program under test, in a window on the virtual screen. With interactive=True its
    input and output are a terminal, so the break exit asks for a key."""

    def __init__(self, exe, display, args=(), interactive=False, env=None, preexec=None):
        env = dict(os.environ, DISPLAY=display, **(env or {}))
        env.pop("WAYLAND_DISPLAY", None)
        self.stderr = tempfile.TemporaryFile()
        self.terminal = None
        if interactive:
            self.terminal, child = pty.openpty()
            self.process = subprocess.Popen([exe, *args], env=env, stdin=child, stdout=child,
                                            stderr=self.stderr, preexec_fn=preexec)
            os.close(child)
        else:
            self.process = subprocess.Popen([exe, *args], env=env, stdin=subprocess.DEVNULL,
                                            stdout=subprocess.DEVNULL, stderr=self.stderr,
                                            preexec_fn=preexec)
        self.display = display
        self.window = None

    def find_window(self, timeout=30):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            r = run(["xdotool", "search", "--onlyvisible", "--name", "^" + TITLE + "$"],
                    env=dict(os.environ, DISPLAY=self.display))
            ids = r.stdout.split()
            if ids:
                self.window = ids[-1]
                run(["xdotool", "windowfocus", "--sync", self.window],
                    env=dict(os.environ, DISPLAY=self.display), timeout=30)
                return self.geometry()
            if self.process.poll() is not None:
                break
            time.sleep(0.05)
        raise Failed(f"the window did not appear (status {self.process.poll()}); stderr: " +
                     self.error_text())

    def geometry(self):
        r = run(["xdotool", "getwindowgeometry", "--shell", self.window],
                env=dict(os.environ, DISPLAY=self.display))
        values = dict(line.split("=", 1) for line in r.stdout.split() if "=" in line)
        if not all(k in values for k in ("X", "Y", "WIDTH", "HEIGHT")):
            raise Failed(f"the window {self.window} is gone (status {self.process.poll()}); "
                         f"stderr: {self.error_text()[-600:]}")
        return tuple(int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))

    def keys(self, *keys, delay_ms=60):
        run(["xdotool", "key", "--delay", str(delay_ms), *keys],
            env=dict(os.environ, DISPLAY=self.display), timeout=30)

    def cpu_seconds(self):
        with open(f"/proc/{self.process.pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def cpu_share(self, seconds):
        c0, t0 = self.cpu_seconds(), time.monotonic()
        time.sleep(seconds)
        return (self.cpu_seconds() - c0) / (time.monotonic() - t0)

    def wait(self, timeout):
        return exit_status(self.process, timeout)

    def error_text(self):
        return text_of(self.stderr)

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        if self.terminal is not None:
            os.close(self.terminal)
            self.terminal = None


def wait_for(predicate, timeout, interval=0.02):
    """Polls until predicate() gives something true; returns it, or None after the timeout."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            return None
        time.sleep(interval)


def read_png(path):
    """The colour numbers of a paletted PNG, as a list of rows."""
    try:
        with Image.open(path) as im:
            if im.mode != "P":
                raise Failed(f"{path} is not a paletted PNG ({im.mode})")
            w, h = im.size
            data = im.tobytes()
    except OSError as e:
        raise Failed(f"{path} is not a PNG file ({e})") from e
    return [list(data[y * w:(y + 1) * w]) for y in range(h)]


def rendered_surface(exe, screen):
    """The surface of one screen as `threebody --render SCREEN` writes it, 350 rows of 640."""
    folder = tempfile.mkdtemp(prefix="threebody-window-")
    try:
        path = os.path.join(folder, screen + ".png")
        r = subprocess.run([exe, "--render", screen, "-o", path], capture_output=True, text=True,
                           timeout=60)
        if r.returncode != 0:
            raise Failed(f"--render {screen} failed: {r.stderr.strip()}")
        rows = read_png(path)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    if len(rows) != SURFACE_H or any(len(row) != SURFACE_W for row in rows):
        raise Failed(f"--render {screen} is not {SURFACE_W} x {SURFACE_H}")
    return rows


# What each tool comes in, on Debian.
PACKAGES = {"Xvfb": "xvfb", "xdotool": "xdotool", "xprop": "x11-utils", "jwm": "jwm",
            "libX11": "libx11-6", "libXtst": "libxtst6", "Pillow": "python3-pil",
            "Pillow's X screen grab": "python3-pil", "pytest": "python3-pytest",
            "Mesa's software OpenGL (swrast_dri.so)": "libgl1-mesa-dri"}


def missing_tools(tools=("Xvfb", "xdotool"), libraries=("X11", "Xtst"), opengl=False):
    """A line naming what is missing and the packages to install, or None. A missing tool is a
    failure, never a skip: a machine without them would otherwise pass without testing."""
    missing = [tool for tool in tools if shutil.which(tool) is None]
    missing += ["lib" + lib for lib in libraries if ctypes.util.find_library(lib) is None]
    if Image is None:
        missing.append("Pillow")
    else:
        from PIL import features
        if not features.check("xcb"):
            missing.append("Pillow's X screen grab")
    if opengl and not glob.glob("/usr/lib/*/dri/swrast_dri.so") + glob.glob(
            "/usr/lib/dri/swrast_dri.so"):
        missing.append("Mesa's software OpenGL (swrast_dri.so)")
    if not missing:
        return None
    packages = sorted({PACKAGES.get(m, m) for m in missing})
    one = len(packages) == 1
    what = ("package " if one else "packages ") + " ".join(packages)
    return (f"FAIL  missing {', '.join(missing)}: install the Debian {what} "
            f"(scripts/install-deps test installs {'it' if one else 'them'})")
