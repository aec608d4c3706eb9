#!/usr/bin/env python3
"""A recording read by a decoder apart from the one that wrote it (Pillow): its size, frame
count, frame times, loop flag, and its last frame against the rendered run."""
import os
import subprocess
import sys
import tempfile

try:
    from PIL import Image, ImageSequence
except ImportError:
    sys.exit("Pillow is missing: install Debian's python3-pil")


def main():
    exe = sys.argv[1]
    with tempfile.TemporaryDirectory(prefix="gif_with_pillow_") as scratch:
        gif = os.path.join(scratch, "run1.gif")
        png = os.path.join(scratch, "run1.png")
        # The run's steps from the trajectory: a header, the start, then one row a step.
        rows = subprocess.run([exe, "--trajectory", "1"], check=True, capture_output=True,
                              text=True).stdout.splitlines()
        steps = len(rows) - 2
        rate, fps = 2500, 20  # 125 steps and 5 hundredths of a second a frame
        subprocess.run([exe, "--record", "run1", "-o", gif, "--rate", str(rate), "--fps",
                        str(fps), "--scale", "2"], check=True)
        subprocess.run([exe, "--render", "run1", "-o", png, "--scale", "2"], check=True)

        frames_to_end = -(-steps * fps // rate)
        want_durations = [50] * frames_to_end + [2000]
        problems = []
        with Image.open(gif) as im:
            if im.size != (1280, 960):
                problems.append(f"size {im.size}, not 1280 x 960")
            if im.info.get("loop") != 0:
                problems.append(f"loop {im.info.get('loop')}, not 0 (for ever)")
            durations = [f.info.get("duration") for f in ImageSequence.Iterator(im)]
            if durations != want_durations:
                problems.append(f"{len(durations)} frames with times {durations[:3]} ... "
                                f"{durations[-2:]}, not {len(want_durations)} of 50 ms and "
                                "a last of 2000 ms")
            im.seek(im.n_frames - 1)
            last = im.convert("RGB").tobytes()
        with Image.open(png) as rendered:
            if rendered.convert("RGB").tobytes() != last:
                problems.append("the last frame is not the rendered run")
        for p in problems:
            print("gif_with_pillow:", p, file=sys.stderr)
        return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
