#!/usr/bin/env python3
"""The window's figures on a virtual X server: processor use of a waiting page and of a paced
run at the default rate, and peak memory against what SDL itself takes for the same window; and the sound's cost: two
windows in the same run of sequence 1 side by side, one with --sound on SDL's dummy audio
driver, whose callback mixes as a real device's would, the other silent.

Usage: window_figures.py THREEBODY
Prints one line per figure and per budget. Exit status 0 when every budget is met, 1 when one
is missed or the program did not come up, 77 when Xvfb or xdotool is missing.

SDL's own share is measured in a child of this script: SDL loaded through ctypes, a window of
the program's opening size, drawn the way the window host would settle on (the window's own
pixels where OpenGL runs on the processor, otherwise a renderer and a streaming texture as
large as the window), and two seconds of frames. Its peak memory less this interpreter's own before SDL
is what SDL needs; the program may take 10 MiB beyond that.
"""

import ctypes
import ctypes.util
import os
import shutil
import signal
import subprocess
import sys
import time

SKIPPED = 77
MiB = 1024 * 1024


def status_kib(pid, key):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    return 0


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def cpu_share(pid, seconds):
    c0, t0 = cpu_seconds(pid), time.monotonic()
    time.sleep(seconds)
    return (cpu_seconds(pid) - c0) / (time.monotonic() - t0)


def sdl_baseline():
    """In the child: SDL with a window like the program's; prints peak memory before and after."""
    before = status_kib(os.getpid(), "VmHWM")
    sdl = ctypes.CDLL(ctypes.util.find_library("SDL2-2.0") or "libSDL2-2.0.so.0")
    sdl.SDL_CreateWindow.restype = ctypes.c_void_p
    sdl.SDL_CreateWindow.argtypes = [ctypes.c_char_p] + [ctypes.c_int] * 4 + [ctypes.c_uint32]
    sdl.SDL_CreateRenderer.restype = ctypes.c_void_p
    sdl.SDL_CreateRenderer.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_uint32]
    sdl.SDL_CreateTexture.restype = ctypes.c_void_p
    sdl.SDL_CreateTexture.argtypes = [ctypes.c_void_p, ctypes.c_uint32, ctypes.c_int,
                                      ctypes.c_int, ctypes.c_int]
    sdl.SDL_LockTexture.argtypes = [ctypes.c_void_p, ctypes.c_void_p,
                                    ctypes.POINTER(ctypes.c_void_p),
                                    ctypes.POINTER(ctypes.c_int)]
    sdl.SDL_UnlockTexture.argtypes = [ctypes.c_void_p]
    sdl.SDL_RenderCopy.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p,
                                   ctypes.c_void_p]
    sdl.SDL_RenderPresent.argtypes = [ctypes.c_void_p]
    sdl.SDL_PumpEvents.argtypes = []
    sdl.SDL_SetHint.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
    # As the window host: a window's own pixels are the display's, not an OpenGL texture.
    sdl.SDL_SetHint(b"SDL_FRAMEBUFFER_ACCELERATION", b"0")
    if sdl.SDL_Init(0x20) != 0:  # SDL_INIT_VIDEO
        sys.exit(1)

    class Surface(ctypes.Structure):
        _fields_ = [("flags", ctypes.c_uint32), ("format", ctypes.c_void_p),
                    ("w", ctypes.c_int), ("h", ctypes.c_int), ("pitch", ctypes.c_int),
                    ("pixels", ctypes.c_void_p)]

    class Rect(ctypes.Structure):
        _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int),
                    ("w", ctypes.c_int), ("h", ctypes.c_int)]

    usable = Rect(0, 0, 1024, 768)
    sdl.SDL_GetDisplayUsableBounds(0, ctypes.byref(usable))
    # Three quarters of the desktop at 4:3, as the program opens.
    w, h = usable.w * 3 // 4, usable.h * 3 // 4
    w, h = min(w, h * 4 // 3), min(h, w * 3 // 4)
    sdl.SDL_GetRendererInfo.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
    sdl.SDL_GL_GetProcAddress.restype = ctypes.c_void_p
    sdl.SDL_GL_GetProcAddress.argtypes = [ctypes.c_char_p]
    sdl.SDL_DestroyRenderer.argtypes = [ctypes.c_void_p]
    sdl.SDL_DestroyWindow.argtypes = [ctypes.c_void_p]

    class RendererInfo(ctypes.Structure):
        _fields_ = [("name", ctypes.c_char_p), ("flags", ctypes.c_uint32),
                    ("num_texture_formats", ctypes.c_uint32),
                    ("texture_formats", ctypes.c_uint32 * 16),
                    ("max_texture_width", ctypes.c_int), ("max_texture_height", ctypes.c_int)]

    def software_opengl(renderer):
        info = RendererInfo()
        if sdl.SDL_GetRendererInfo(renderer, ctypes.byref(info)) != 0 or not info.name:
            return False
        if not info.name.startswith(b"opengl"):
            return False
        address = sdl.SDL_GL_GetProcAddress(b"glGetString")
        if not address:
            return False
        name = ctypes.CFUNCTYPE(ctypes.c_char_p, ctypes.c_uint)(address)(0x1F01) or b""
        return any(k in name for k in (b"llvmpipe", b"softpipe", b"swrast"))

    sdl.SDL_GetWindowSurface.restype = ctypes.POINTER(Surface)
    sdl.SDL_GetWindowSurface.argtypes = [ctypes.c_void_p]
    sdl.SDL_UpdateWindowSurface.argtypes = [ctypes.c_void_p]

    # The window host's choice: an accelerated renderer, unless it draws on the processor
    # after all; then a fresh window's own pixels, or SDL's software renderer without them.
    flags = 0x2020  # SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI
    window = sdl.SDL_CreateWindow(b"baseline", 0x2FFF0000, 0x2FFF0000, w, h, flags)
    renderer = sdl.SDL_CreateRenderer(window, -1, 0x4)  # SDL_RENDERER_PRESENTVSYNC
    info = RendererInfo()
    processor_only = (not renderer or
                      (sdl.SDL_GetRendererInfo(renderer, ctypes.byref(info)) == 0 and
                       info.flags & 0x1) or software_opengl(renderer))
    surface = None
    if processor_only:
        if renderer:
            sdl.SDL_DestroyRenderer(renderer)
        sdl.SDL_DestroyWindow(window)
        renderer = None
        window = sdl.SDL_CreateWindow(b"baseline", 0x2FFF0000, 0x2FFF0000, w, h, flags)
        surface = sdl.SDL_GetWindowSurface(window)
        if not surface:
            surface = None
            renderer = sdl.SDL_CreateRenderer(window, -1, 0x1)  # SDL_RENDERER_SOFTWARE
    texture = None
    if renderer:
        texture = sdl.SDL_CreateTexture(renderer, 0x16362004, 1, w, h)  # ARGB8888, streaming
    pixels, pitch = ctypes.c_void_p(), ctypes.c_int()
    end = time.monotonic() + 2
    while time.monotonic() < end:
        sdl.SDL_PumpEvents()
        if surface is not None:
            s = surface.contents
            ctypes.memset(s.pixels, 0x40, s.pitch * s.h)
            sdl.SDL_UpdateWindowSurface(window)
            continue
        if sdl.SDL_LockTexture(texture, None, ctypes.byref(pixels), ctypes.byref(pitch)) == 0:
            ctypes.memset(pixels, 0x40, pitch.value * h)
            sdl.SDL_UnlockTexture(texture)
        sdl.SDL_RenderCopy(renderer, texture, None, None)
        sdl.SDL_RenderPresent(renderer)
    print(before, status_kib(os.getpid(), "VmHWM"))


def start_window(program, env, args):
    """The program in a window, its window id (or None)."""
    p = subprocess.Popen([program, *args], env=env)
    found = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(p.pid)],
                           env=env, capture_output=True, text=True, timeout=30)
    ids = found.stdout.split()
    return p, (ids[0] if ids else None)


def sound_cost(program, env):
    """Processor use of sequence 1 with the sound on less that without, in % of a core: both
    windows run at once, measured over the same seconds, the middle of three rounds."""
    costs = []
    for _ in range(3):
        loud, loud_window = start_window(program, dict(env, SDL_AUDIODRIVER="dummy"),
                                         ["--start", "1", "--sound"])
        quiet, quiet_window = start_window(program, dict(env, SDL_AUDIODRIVER="dummy"),
                                           ["--start", "1"])
        try:
            if loud_window is None or quiet_window is None:
                return None
            for window in (loud_window, quiet_window):
                subprocess.run(["xdotool", "key", "--window", window, "space"], env=env,
                               timeout=10)
            time.sleep(0.5)
            c0 = [cpu_seconds(loud.pid), cpu_seconds(quiet.pid)]
            t0 = time.monotonic()
            time.sleep(5)
            c1 = [cpu_seconds(loud.pid), cpu_seconds(quiet.pid)]
            elapsed = time.monotonic() - t0
            costs.append(100 * ((c1[0] - c0[0]) - (c1[1] - c0[1])) / elapsed)
        finally:
            for p in (loud, quiet):
                p.send_signal(signal.SIGTERM)
                p.wait(timeout=10)
    print(f"     {'sound on less off, three rounds':<44} " +
          " ".join(f"{c:.2f}" for c in costs) + " % of a core")
    return sorted(costs)[1]


def main():
    if len(sys.argv) == 2 and sys.argv[1] == "--sdl-baseline":
        sdl_baseline()
        return 0
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    program = sys.argv[1]
    for tool in ("Xvfb", "xdotool"):
        if shutil.which(tool) is None:
            print(f"skipped: {tool} is not installed")
            return SKIPPED

    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                             "-nolisten", "tcp"], pass_fds=(write_end,),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as f:
        env = dict(os.environ, DISPLAY=":" + f.readline().strip())
    met = True

    def budget(what, value, limit, unit):
        nonlocal met
        ok = value <= limit
        met = met and ok
        print(f"{'ok  ' if ok else 'MISS'} {what:<44} {value:9.2f} {unit:<12} (at most {limit})")

    try:
        r = subprocess.run([sys.executable, __file__, "--sdl-baseline"], env=env,
                           capture_output=True, text=True, timeout=60)
        before, after = (int(v) for v in r.stdout.split())
        sdl_own = (after - before) / 1024

        p = subprocess.Popen([program], env=env)
        try:
            found = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid",
                                    str(p.pid)], env=env, capture_output=True, text=True,
                                   timeout=30)
            window = found.stdout.split()[0] if found.stdout.split() else None
            if window is None:
                print("FAULT the window did not come up")
                return 1
            time.sleep(2)
            waiting = cpu_share(p.pid, 3)
            # The title, the introduction and the first page; then sequence 1 runs for 8.5 s.
            subprocess.run(["xdotool", "windowfocus", "--sync", window], env=env, timeout=10)
            subprocess.run(["xdotool", "key", "--delay", "150", "space", "space", "space"],
                           env=env, timeout=10)
            time.sleep(0.5)
            running = cpu_share(p.pid, 4)
            peak = status_kib(p.pid, "VmHWM") / 1024
        finally:
            p.send_signal(signal.SIGTERM)
            p.wait(timeout=10)

        print(f"     {'peak memory of SDL with such a window':<44} {sdl_own:9.2f} MiB")
        print(f"     {'peak memory of the window program':<44} {peak:9.2f} MiB")
        budget("waiting page, processor use", 100 * waiting, 1, "% of a core")
        budget("paced run, processor use", 100 * running, 10, "% of a core")
        budget("peak memory beyond SDL's own", peak - sdl_own, 10, "MiB")
        cost = sound_cost(program, env)
        if cost is None:
            print("FAULT the windows with and without the sound did not come up")
            return 1
        budget("sound on, processor use beyond sound off", cost, 2, "% of a core")
    finally:
        xvfb.terminate()
        xvfb.wait(timeout=10)
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main())
