"""The window as a projector shows it: in full screen on a 1920 x 1080 screen the messages are
drawn in the bands beside the picture, in the program's font (each grab compared with the
text drawn from the font's own data, display/font/terminus_8x14.cpp), and never into the
picture that Alt+S saves; Esc leaves full screen without reaching the program; a click turns
a page; with --presenter, Page Down and Page Up walk. Run as

    /usr/bin/python3 -m pytest tests/window/projector_test.py --threebody build/release/app/threebody
"""

import ctypes
import ctypes.util
import os
import re
import subprocess

from classroom_test import Renders, alt, save, shows  # noqa: F401
from story_window_test import open_alone  # noqa: F401
from window_fixtures import unchanged_over, wait_for
from x_screen import PALETTE, run

import pytest

SCREEN_SIZE = (1920, 1080)
TOOLS = ("xprop", "xwininfo")
FULL = (0, 0, 1920, 1080)
# The 4:3 picture between bands of 240 pixels, left and right.
LEFT_BAND = (0, 0, 240, 1080)
RIGHT_BAND = (1680, 0, 1920, 1080)
FONT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "display", "font",
                    "terminus_8x14.cpp")
BLUE, LIGHT_CYAN, YELLOW, BRIGHT_WHITE = 1, 11, 14, 15


def font_glyphs():
    glyphs = {}
    with open(FONT, encoding="utf-8") as f:
        for line in f:
            m = re.match(r"\s*\{\{([^}]*)\}\},\s*// (\d+)", line)
            if m:
                glyphs[int(m.group(2))] = [int(v, 16) for v in m.group(1).split(",")]
    assert len(glyphs) == 256, "the font's 256 glyphs"
    return glyphs


GLYPHS = font_glyphs()


def text_mask(text, scale):
    """The text's pixels as the font draws it, each font pixel scale x scale: rows of bools."""
    rows = []
    for y in range(14 * scale):
        row = []
        for c in text:
            bits = GLYPHS[ord(c)][y // scale]
            row.extend(bool(bits & (0x80 >> (x // scale))) for x in range(8 * scale))
        rows.append(row)
    return rows


def shows_text(shot, band, text, colour, scale=2):
    """Whether text stands somewhere in band in the colour, exactly as the font draws it: the
    mask is tried at each cell-aligned place of the ink found in the band."""
    want = PALETTE[colour]
    x0, y0, x1, y1 = band
    ink = [(x, y) for y in range(y0, y1, 1) for x in range(x0, x1, 2) if shot.rgb(x, y) == want]
    if not ink:
        return False
    mask = text_mask(text, scale)
    h, w = len(mask), len(mask[0])
    tops = sorted({y for _, y in ink})
    lefts = sorted({x for x, _ in ink})
    for top in tops:
        for oy in range(0, 6 * scale, scale):
            for left in lefts[:1]:
                for ox in range(0, 5 * scale, 1):
                    ax, ay = left - ox, top - oy
                    if ax < x0 or ay < y0 or ax + w > x1 or ay + h > y1:
                        continue
                    if all((shot.rgb(ax + x, ay + y) == want) == mask[y][x]
                           for y in range(h) for x in range(w)):
                        return True
    return False


@pytest.fixture
def renders(threebody, scratch):
    return Renders(threebody, scratch)


def grab(screen):
    return screen.shot(0, 0, *SCREEN_SIZE)


def full_screen(program):
    return wait_for(lambda: program.geometry() == FULL, 10)


def test_messages_in_the_bands_and_never_in_the_picture(launch, screen, home, renders,
                                                        window_manager):
    program = launch("--fullscreen", "--hold", "--rate", "max", "--start", "1",
                     wait_for_picture=False)
    assert full_screen(program), f"--fullscreen covers the screen ({program.geometry()})"
    screen.press_key("space")
    assert wait_for(lambda: shows_text(grab(screen), LEFT_BAND, "run 1", BRIGHT_WHITE), 30), \
        "the held badge in the left band"
    assert save(screen, home) == renders("run1"), "Alt+S's picture is --render run1's, no badge"
    assert wait_for(lambda: shows_text(grab(screen), LEFT_BAND, "saved", YELLOW), 5), \
        "a save's news in the band"
    screen.press_key("Caps_Lock")
    try:
        assert wait_for(lambda: shows_text(grab(screen), LEFT_BAND, "Caps Lock",
                                           BRIGHT_WHITE), 5), "the Caps Lock warning"
    finally:
        screen.press_key("Caps_Lock")
    alt(screen, "i")
    assert wait_for(lambda: shows_text(grab(screen), RIGHT_BAND, "sequence 1", LIGHT_CYAN),
                    5), "the read-out in the right band"
    screen.press_key("Pause")  # goes on from the held end, to page 2
    assert shows(screen, home, renders("page2"))
    screen.press_key("Pause")
    assert wait_for(lambda: shows_text(grab(screen), LEFT_BAND, "paused", BRIGHT_WHITE), 5), \
        "the paused badge"
    screen.press_key("Pause")
    # Esc leaves full screen, and page 2 does not take it as its key.
    screen.press_key("Escape")
    assert wait_for(lambda: program.geometry() != FULL, 5), "Esc leaves full screen"
    assert save(screen, home) == renders("page2")
    # A second to show that Esc never reached page 2, which any key would end.
    shot = grab(screen).data
    unchanged_over(screen, program, shot, 1.0)
    assert save(screen, home) == renders("page2"), "Esc did not reach the program"
    screen.press_key("Escape")
    assert wait_for(lambda: save(screen, home) != renders("page2"), 5), \
        "outside full screen Esc is the program's key: page 2 goes on"


def test_a_click_on_the_picture_turns_a_page(launch, screen, display, home, renders):
    program = launch("--start", "2")
    p = program.picture
    assert shows(screen, home, renders("page2"))
    subprocess.run(["xdotool", "mousemove", str(p.x + p.w // 2), str(p.y + p.h // 2),
                    "click", "1"], env=display.env, check=True, timeout=10)
    assert wait_for(lambda: save(screen, home) != renders("page2"), 5), "the click turned page 2"


@pytest.mark.parametrize("presenter", [True, False])
def test_page_down_and_up(launch, screen, home, renders, presenter):
    args = ["--start", "3"] + (["--presenter"] if presenter else [])
    launch(*args)
    assert shows(screen, home, renders("page3"))
    screen.press_key("Next")  # Page Down
    if not presenter:
        # The program's key as before: any key ends page 3, into its run.
        assert wait_for(lambda: save(screen, home) != renders("page3"), 5)
        return
    assert shows(screen, home, renders("page4")), "Page Down walks as Alt+Right"
    screen.press_key("Prior")  # Page Up
    assert shows(screen, home, renders("page3")), "Page Up walks as Alt+Left"


@pytest.mark.timing
def test_at_rest_in_full_screen_with_badges(launch, screen, home, window_manager, figure):
    program = launch("--fullscreen", "--start", "2", wait_for_picture=False)
    assert full_screen(program)
    screen.press_key("Pause")
    # The badge shows the window has the keyboard before Caps Lock is pressed.
    assert wait_for(lambda: shows_text(grab(screen), LEFT_BAND, "paused", BRIGHT_WHITE), 10)
    screen.press_key("Caps_Lock")
    try:
        assert wait_for(lambda: shows_text(grab(screen), LEFT_BAND, "Caps Lock", BRIGHT_WHITE),
                        10)
        share = program.cpu_share(3)
    finally:
        screen.press_key("Caps_Lock")
    figure(f"processor use at rest in full screen with two badges: {100 * share:.2f} % of a core")
    assert share <= 0.005, f"at rest with badges: {100 * share:.2f} % of a core, over 0.5 %"


BAD_STORY = """intro = ["x"]

[[sequence]]
narration = ["a"]
masses = [1, -0.1, 1]
positions = [[0, 0], [1, 0], [0, 1]]
velocities = [[0, 0], [0, 0], [0, 0]]
step = 0.01
end = 1
"""


BOX_TITLE = "threebody: the story cannot be shown"
DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"


def give_the_server_a_font(display, folder):
    """SDL's message box asks the X server for a scalable font, and Xvfb has only its two
    built-in ones: DejaVu Sans is added to its font path, through a fonts.dir of its own."""
    if not os.path.exists(DEJAVU):
        pytest.fail(f"{DEJAVU} is missing: install fonts-dejavu-core", pytrace=False)
    folder.mkdir(exist_ok=True)
    os.symlink(DEJAVU, folder / "DejaVuSans.ttf")
    name = "-misc-dejavu sans-medium-r-normal--0-0-0-0-p-0"
    (folder / "fonts.dir").write_text(f"2\nDejaVuSans.ttf {name}-iso10646-1\n"
                                      f"DejaVuSans.ttf {name}-iso8859-1\n")
    x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XGetFontPath.restype = ctypes.POINTER(ctypes.c_char_p)
    x11.XGetFontPath.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int)]
    x11.XSetFontPath.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    d = x11.XOpenDisplay(display.name.encode())
    count = ctypes.c_int()
    paths = x11.XGetFontPath(d, ctypes.byref(count))
    wanted = [paths[i] for i in range(count.value)]
    if str(folder).encode() not in wanted:
        wanted.append(str(folder).encode())
        x11.XSetFontPath(d, (ctypes.c_char_p * len(wanted))(*wanted), len(wanted))
    x11.XSync(d, 0)
    x11.XCloseDisplay(d)


def box_window(display):
    """The message box's window id. SDL names the box in UTF-8 only, which xdotool's search
    does not read; xwininfo does."""
    tree = run(["xwininfo", "-root", "-tree"], env=display.env).stdout
    m = re.search(r"^\s*(0x[0-9a-f]+) \"" + re.escape(BOX_TITLE) + '"', tree, re.M)
    return m.group(1) if m else None


@pytest.mark.parametrize("closed_by", ["a key in the window", "the box's button"])
def test_a_bad_story_shows_its_place_on_the_screen_and_in_a_box(open_alone, screen, display,
                                                               tmp_path, closed_by):
    give_the_server_a_font(display, tmp_path / "fonts")
    story = tmp_path / "bad.toml"
    story.write_text(BAD_STORY)
    program = open_alone(str(story))
    p = program.picture
    where = f"{story}:5:14:"
    assert wait_for(lambda: shows_text(grab(screen), (p.x, p.y, p.x + p.w, p.y + p.h), where,
                                       BRIGHT_WHITE, scale=1), 10), \
        f"{where} drawn on the screen in the font"
    box = wait_for(lambda: box_window(display), 10)
    assert box, "a message box window appears"
    if closed_by == "a key in the window":
        run(["xdotool", "windowfocus", "--sync", program.window], env=display.env, timeout=5)
        screen.press_key("space")
    else:
        run(["xdotool", "windowfocus", "--sync", box], env=display.env, timeout=5)
        screen.press_key("Return")
    assert program.wait(10) == 2, f"{closed_by} closes it, status 2"
    assert wait_for(lambda: box_window(display) is None, 5), "and the box is gone"


# SDL's renderer through Mesa's OpenGL on the processor, as the window test of the renderer
# takes it (without the leak check, which cannot name Mesa's own allocations).
RENDERER_ENV = {"SDL_RENDER_DRIVER": "opengl",
                "ASAN_OPTIONS": ":".join(filter(None, [os.environ.get("ASAN_OPTIONS", ""),
                                                       "detect_leaks=0:fast_unwind_on_malloc=1"]))}


@pytest.mark.parametrize("presenter", ["window pixels", "renderer"])
def test_a_window_without_a_title_bar_has_a_strip(launch, screen, home, renders, presenter):
    """With no window manager there is no title bar: the window's own messages go in a strip
    along the picture's bottom edge, over what the window shows but not in its picture; by
    either way of drawing."""
    program = launch("--start", "2", env=RENDERER_ENV if presenter == "renderer" else None)
    if presenter == "renderer":
        with open(f"/proc/{program.process.pid}/maps") as f:
            assert "libGL" in f.read(), "SDL's renderer draws through OpenGL"
    p = program.picture
    assert shows(screen, home, renders("page2"))
    screen.press_key("Pause")
    strip = (p.x, p.y + p.h * 3 // 4, p.x + p.w, p.y + p.h)
    assert wait_for(lambda: shows_text(grab(screen), strip, "paused", BRIGHT_WHITE, scale=1),
                    5), "the paused badge in the strip along the bottom edge"
    assert save(screen, home) == renders("page2"), "and not in the picture Alt+S saves"
    screen.press_key("Pause")
    assert wait_for(lambda: not shows_text(grab(screen), strip, "paused", BRIGHT_WHITE,
                                           scale=1), 5), "going on takes the badge away"
