#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Times bitmaptext merge on a font of 19,200 glyphs of 8 x 16 pixels, with 100 glyphs changed
on each side, against git merge-file on the three fonts' texts, and prints the ratio.

Each run merges into a fresh copy of ours, as git leaves it for a merge driver; the two
commands run in turns, and the figures are medians of the runs, in CPU time (user and system)
and wall time.

usage: bench/merge.py [BITMAPTEXT] [RUNS]   (BITMAPTEXT: build/bitmaptext/bitmaptext)
"""
import os
import random
import resource
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time

GLYPHS = 19200
CHANGED = 100  # on each side


def glyph(rows):
    return struct.pack(">8H", 8, 16, 1, 0, 0, 0, 0, 0) + bytes(rows)


def fonts():
    draw = random.Random(29)
    base = [[draw.randrange(256) for _ in range(16)] for _ in range(GLYPHS)]
    changed = draw.sample(range(GLYPHS), 2 * CHANGED)
    sides = []
    for picked in (changed[:CHANGED], changed[CHANGED:]):
        side = [list(rows) for rows in base]
        for n in picked:
            side[n][draw.randrange(16)] ^= 1 << draw.randrange(8)
        sides.append(side)
    return [b"".join(glyph(rows) for rows in font) for font in [base] + sides]


def timed(command, fresh_ours, ours_copy):
    shutil.copyfile(fresh_ours, ours_copy)
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    status = subprocess.run(command, stdout=subprocess.DEVNULL).returncode
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if status != 0:
        sys.exit(f"merge bench: {command[0]} ended with status {status}")
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return cpu, wall


def main():
    bitmaptext = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/bitmaptext/bitmaptext")
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 21
    with tempfile.TemporaryDirectory() as scratch:
        path = lambda name: os.path.join(scratch, name)
        for name, data in zip(("base.bin", "ours.bin", "theirs.bin"), fonts()):
            with open(path(name), "wb") as f:
                f.write(data)
            with open(path(name[:-4] + ".txt"), "wb") as f:
                subprocess.run([bitmaptext, "show", path(name)], stdout=f, check=True)
        ours = {"merge": path("merged.bin"), "git": path("merged.txt")}
        commands = {
            "merge": [bitmaptext, "merge", path("base.bin"), ours["merge"], path("theirs.bin"),
                      "font.bin"],
            "git": ["git", "merge-file", ours["git"], path("base.txt"), path("theirs.txt")],
        }
        fresh = {"merge": path("ours.bin"), "git": path("ours.txt")}
        times = {"merge": [], "git": []}
        for _ in range(runs):
            for what in ("merge", "git"):
                times[what].append(timed(commands[what], fresh[what], ours[what]))
        # Both merged the same, and cleanly.
        with open(path("merged.txt"), "rb") as text, open(path("merged.bin"), "rb") as packed:
            shown = subprocess.run([bitmaptext, "show", path("merged.bin")], capture_output=True,
                                   check=True).stdout
            if shown != text.read():
                sys.exit("merge bench: bitmaptext merge and git merge-file disagree")
            size = len(packed.read())
    cpu = {what: statistics.median(t[0] for t in times[what]) for what in times}
    wall = {what: statistics.median(t[1] for t in times[what]) for what in times}
    print(f"{GLYPHS} glyphs of 8 x 16 pixels ({size} bytes packed), {CHANGED} changed on each "
          f"side; medians of {runs} runs")
    print(f"{'':24} {'CPU ms':>8} {'wall ms':>8}")
    print(f"{'bitmaptext merge':24} {1000 * cpu['merge']:8.1f} {1000 * wall['merge']:8.1f}")
    print(f"{'git merge-file on text':24} {1000 * cpu['git']:8.1f} {1000 * wall['git']:8.1f}")
    print(f"ratio (goal: at most 2): {cpu['merge'] / cpu['git']:.2f} in CPU time, "
          f"{wall['merge'] / wall['git']:.2f} in wall time")


if __name__ == "__main__":
    main()
