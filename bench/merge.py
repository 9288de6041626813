#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Times bitmaptext merge on a font of 19,200 glyphs of 8 x 16 pixels (or GLYPHS), with 100
glyphs (or CHANGED) changed on each side, against git merge-file on the three fonts' texts, and
prints the ratio.

Each run merges into a fresh copy of ours, as git leaves it for a merge driver; the two
commands run in turns, and the figures are medians of the runs, in CPU time (user and system)
and wall time.

With "reversed" after them, ours holds the base's glyphs in reverse order, the worst case of an
alignment: both merges then conflict, and only their times are compared.

usage: bench/merge.py [BITMAPTEXT] [RUNS] [GLYPHS CHANGED [reversed]]
       (BITMAPTEXT: build/bitmaptext/bitmaptext)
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


def fonts(glyphs, changed_each, reversed_ours):
    draw = random.Random(29)
    base = [[draw.randrange(256) for _ in range(16)] for _ in range(glyphs)]
    changed = draw.sample(range(glyphs), 2 * changed_each)
    sides = []
    for picked in (changed[:changed_each], changed[changed_each:]):
        side = [list(rows) for rows in base]
        for n in picked:
            side[n][draw.randrange(16)] ^= 1 << draw.randrange(8)
        sides.append(side)
    if reversed_ours:
        sides[0] = base[::-1]
    return [b"".join(glyph(rows) for rows in font) for font in [base] + sides]


def timed(command, fresh_ours, ours_copy, conflicts):
    shutil.copyfile(fresh_ours, ours_copy)
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    status = subprocess.run(command, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL if conflicts else None).returncode
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    # git merge-file's status is its count of conflicts.
    if status != 0 and not (conflicts and 0 < status < 128):
        sys.exit(f"merge bench: {command[0]} ended with status {status}")
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return cpu, wall


def main():
    bitmaptext = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/bitmaptext/bitmaptext")
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 21
    glyphs, changed = (int(sys.argv[3]), int(sys.argv[4])) if len(sys.argv) > 4 else (GLYPHS, CHANGED)
    reversed_ours = len(sys.argv) > 5 and sys.argv[5] == "reversed"
    with tempfile.TemporaryDirectory() as scratch:
        path = lambda name: os.path.join(scratch, name)
        drawn = fonts(glyphs, changed, reversed_ours)
        for name, data in zip(("base.bin", "ours.bin", "theirs.bin"), drawn):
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
                times[what].append(timed(commands[what], fresh[what], ours[what], reversed_ours))
        size = os.path.getsize(path("base.bin"))
        # Both merged the same, and cleanly.
        if not reversed_ours:
            shown = subprocess.run([bitmaptext, "show", path("merged.bin")], capture_output=True,
                                   check=True).stdout
            with open(path("merged.txt"), "rb") as text:
                if shown != text.read():
                    sys.exit("merge bench: bitmaptext merge and git merge-file disagree")
    cpu = {what: statistics.median(t[0] for t in times[what]) for what in times}
    wall = {what: statistics.median(t[1] for t in times[what]) for what in times}
    print(f"{glyphs} glyphs of 8 x 16 pixels ({size} bytes packed), {changed} changed on each "
          f"side{', ours reversed' if reversed_ours else ''}; medians of {runs} runs")
    print(f"{'':24} {'CPU ms':>8} {'wall ms':>8}")
    print(f"{'bitmaptext merge':24} {1000 * cpu['merge']:8.1f} {1000 * wall['merge']:8.1f}")
    print(f"{'git merge-file on text':24} {1000 * cpu['git']:8.1f} {1000 * wall['git']:8.1f}")
    print(f"ratio (goal: at most 2): {cpu['merge'] / cpu['git']:.2f} in CPU time, "
          f"{wall['merge'] / wall['git']:.2f} in wall time")


if __name__ == "__main__":
    main()
