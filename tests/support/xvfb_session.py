"""A virtual X server of a test's own (start_xvfb), and Failed, which stops a test. The window
tests run on pytest with the fixtures in window_fixtures.py."""

import os
import subprocess
import time

class Failed(Exception):
    """Stops the test it is raised in, with what went wrong."""


def start_xvfb(width, height):
    """Starts Xvfb on a free display, which it names itself; returns (process, ":N")."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x24",
         "-nolisten", "tcp", "-noreset"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    deadline = time.monotonic() + 10
    while not number.endswith(b"\n") and time.monotonic() < deadline:
        chunk = os.read(read_end, 16)
        if not chunk:
            break
        number += chunk
    os.close(read_end)
    if not number.strip():
        xvfb.kill()
        xvfb.wait()
        raise Failed("Xvfb did not start")
    return xvfb, ":" + number.decode().strip()
