"""The window tests' pytest fixtures: the program under test, a virtual X server for each test
module, a window manager on it, the program started in a window (stopped again after the
test), a scratch HOME with a pictures folder, and the figures a test measures.

tests/window/conftest.py takes them in; elsewhere `-p window_fixtures` with this folder on
PYTHONPATH does. The program comes from --threebody PATH or the THREEBODY environment
variable. A module may set SCREEN_SIZE (width, height) for its server and TOOLS, the tools it
needs besides Xvfb and xdotool; a missing one fails the test and names its Debian package.
"""

import os
import subprocess
import time

import pytest

from x_screen import (LIGHT_BLUE, SCREEN_H, SCREEN_W, TITLE, Picture, Program, Screen,
                      missing_tools, run, wait_for)
from xvfb_session import Failed, start_xvfb

_figures = []

# A bound on each wait for a key's effect, generous for a sanitizer build on a machine whose
# every core is busy: the wait ends as soon as the effect shows, so it costs nothing when
# things are fast. A wait that shows that nothing happens takes a time of its own instead.
EFFECT_S = 30


def pytest_addoption(parser):
    parser.addoption("--threebody", default=os.environ.get("THREEBODY"),
                     help="the threebody program under test (default: $THREEBODY)")


def pytest_configure(config):
    config.addinivalue_line(
        "markers", "timing: measures time or processor use; run alone on a quiet machine")


def pytest_terminal_summary(terminalreporter):
    for line in _figures:
        terminalreporter.write_line("figure: " + line)


@pytest.fixture(scope="session")
def threebody(pytestconfig):
    """The absolute path of the program under test."""
    path = pytestconfig.getoption("threebody")
    if not path or not os.access(path, os.X_OK):
        pytest.fail(f"no program to test: give --threebody PATH or THREEBODY ({path!r})")
    return os.path.abspath(path)


@pytest.fixture(scope="session")
def figure():
    """Records a figure the test measured; the figures are printed after the summary."""
    return _figures.append


class XServer:
    """Xvfb on a free display of its own, and a connection to it for grabs and keys."""

    def __init__(self, width, height):
        self.width, self.height = width, height
        self.xvfb, self.name = start_xvfb(width, height)
        try:
            self.screen = Screen(self.name)
        except BaseException:
            self.stop()
            raise
        self.env = dict(os.environ, DISPLAY=self.name)
        self.env.pop("WAYLAND_DISPLAY", None)

    def windows(self):
        """The ids of the program's windows on this server."""
        return run(["xdotool", "search", "--name", "^" + TITLE + "$"], env=self.env).stdout.split()

    def stop(self):
        """Closes the connection first: Xlib ends a process whose server vanishes under an
        open connection."""
        if getattr(self, "screen", None) is not None:
            self.screen.close()
            self.screen = None
        if self.xvfb.poll() is None:
            self.xvfb.terminate()
            self.xvfb.wait()


def require_tools(module, extra=()):
    missing = missing_tools(("Xvfb", "xdotool", *getattr(module, "TOOLS", ()), *extra),
                            opengl=getattr(module, "OPENGL", False))
    if missing:
        pytest.fail(missing.removeprefix("FAIL  "), pytrace=False)


def x_server(request, size):
    require_tools(request.module)
    try:
        server = XServer(*size)
    except Failed as e:
        pytest.fail(str(e), pytrace=False)
    # Pillow grabs through its own connection, built with XCB; a Pillow without it cannot.
    try:
        server.screen.shot(0, 0, 1, 1)
    except Failed as e:
        server.stop()
        pytest.fail(str(e), pytrace=False)
    return server


@pytest.fixture(scope="module")
def display(request):
    """A virtual X server shared by the module's tests, SCREEN_SIZE (default 1280 x 1024)."""
    server = x_server(request, getattr(request.module, "SCREEN_SIZE", (SCREEN_W, SCREEN_H)))
    yield server
    server.stop()


@pytest.fixture(scope="module")
def screen(display):
    """The display's screen: grabs, keys through XTEST, window titles and close requests."""
    return display.screen


JWM_CONFIG = """<?xml version="1.0"?>
<JWM><FocusModel>click</FocusModel></JWM>
"""


@pytest.fixture
def window_manager(request, display, tmp_path_factory):
    """A small window manager (jwm) on the display for one test, for what only a window
    manager grants, such as full screen; up once it names its check window on the root
    window."""
    require_tools(request.module, ("jwm", "xprop"))
    config = tmp_path_factory.mktemp("jwm") / "jwmrc"
    config.write_text(JWM_CONFIG)
    wm = subprocess.Popen(["jwm", "-display", display.name, "-f", str(config)],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        if not wait_for(lambda: "window id" in run(["xprop", "-root", "-display", display.name,
                                                    "_NET_SUPPORTING_WM_CHECK"]).stdout, 10):
            pytest.fail("jwm did not start")
        yield wm
    finally:
        wm.terminate()
        wm.wait()


class Home:
    """A scratch HOME whose user-dirs.dirs names $HOME/Pictures, as xdg-user-dirs writes it,
    or the folder pictures_line gives."""

    def __init__(self, path, pictures_line='XDG_PICTURES_DIR="$HOME/Pictures"'):
        self.path = str(path)
        self.config = os.path.join(self.path, "config")
        os.makedirs(self.config, exist_ok=True)
        with open(os.path.join(self.config, "user-dirs.dirs"), "w") as f:
            f.write('# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR="$HOME/Desktop"\n' +
                    pictures_line + "\n")
        self.pictures = os.path.join(self.path, "Pictures")
        os.makedirs(self.pictures, exist_ok=True)

    def env(self):
        return {"HOME": self.path, "XDG_CONFIG_HOME": self.config, "TZ": "UTC"}

    def files(self, extension):
        return sorted(f for f in os.listdir(self.pictures) if f.endswith(extension))

    def leftovers(self):
        return [f for f in os.listdir(self.pictures) if f.startswith(".")]


@pytest.fixture
def home(tmp_path):
    """A scratch HOME in the test's own folder."""
    return Home(tmp_path / "home")


@pytest.fixture
def launch(threebody, display, home):
    """Starts the program in a window on the display, in the scratch HOME:
    launch(*args, interactive=False, env=None, preexec=None, wait_for_picture=True) gives the
    Program with its window found and focused, program.picture where the surface lies, and
    (unless told not to) the picture come up. Every program started is stopped after the
    test, and its window gone before the next test looks for one."""
    started = []

    def start(*args, interactive=False, env=None, preexec=None, wait_for_picture=True):
        program = Program(threebody, display.name, args=args, interactive=interactive,
                          env=dict(home.env(), **(env or {})), preexec=preexec)
        started.append(program)
        program.picture = Picture(*program.find_window())
        if wait_for_picture:
            p = program.picture
            assert wait_for(lambda: p.colour_at(display.screen.shot(p.x, p.y, p.w, p.h), 20,
                                                20) == LIGHT_BLUE, EFFECT_S), \
                f"the picture comes up; stderr: {program.error_text()!r}"
        return program

    yield start
    for program in started:
        program.stop()
    wait_for(lambda: not display.windows(), EFFECT_S)


@pytest.fixture
def scratch(tmp_path):
    """A folder of the test's own for files it renders."""
    folder = tmp_path / "work"
    folder.mkdir()
    return str(folder)


def shot_of(screen, program):
    """The program's picture as the screen shows it now."""
    p = program.picture
    return screen.shot(p.x, p.y, p.w, p.h)


def wait_for_title(screen, program, wanted, timeout=EFFECT_S):
    """Waits until the window's title matches wanted (a text, or a compiled pattern);
    returns it, or None."""
    def matches():
        t = screen.title(program.window)
        ok = wanted.fullmatch(t) if hasattr(wanted, "fullmatch") else t == wanted
        return t if ok else None
    return wait_for(matches, timeout, interval=0.01)


def unchanged_over(screen, program, data, seconds):
    """Whether the picture stays data for the whole stretch, grabbed again and again: the one
    way to show that nothing changes is to watch for that long."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if shot_of(screen, program).data != data:
            return False
    return shot_of(screen, program).data == data


def steady_picture(screen, program, timeout=EFFECT_S, hold=0.3):
    """Waits until the picture stands for hold seconds (frames already on their way, which a
    slow build draws late, have been shown); returns its bytes, or None."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        data = shot_of(screen, program).data
        if unchanged_over(screen, program, data, hold):
            return data
    return None


def changed_from(screen, program, data, timeout=EFFECT_S):
    """Waits until the picture is no longer data; returns its new bytes, or None."""
    return wait_for(lambda: (lambda now: now if now != data else None)(
        shot_of(screen, program).data), timeout, interval=0.01)


def keys_in_turn(screen, program, *keys):
    """Types keys on screens that stand still (the title, a page), one at a time, each only
    once the picture has stood and then changed after the one before: the next key never
    arrives before the screen the last one leads to."""
    for key in keys:
        before = steady_picture(screen, program)
        assert before is not None, f"the picture stands before {key}"
        program.keys(key)
        assert changed_from(screen, program, before) is not None, \
            f"the picture changes after {key} ({screen.title(program.window)!r})"


__all__ = ["pytest_addoption", "pytest_configure", "pytest_terminal_summary", "threebody",
           "figure", "display", "screen", "window_manager", "home", "launch", "scratch"]
