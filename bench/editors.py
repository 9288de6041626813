#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Times opening and saving a file of pictures in Vim with the bitmaptext package beside
opening and saving the same text as a plain file, in one run.

usage: editors.py BITMAPTEXT VIM_PACKAGE [--runs N] [--work DIR]

VIM_PACKAGE is the package's folder (editors/vim, or an installed
share/vim/vimfiles/pack/bitmaptext/opt/bitmaptext). The file is a font of 19,200 glyphs of
8 x 16 pixels, one picture a glyph (614,400 bytes; 326,400 lines of text). Each run starts
Vim in normal mode without a terminal (its screen written to /dev/null), opens the file and
quits with ":wq", which writes it: the font is shown as text by "bitmaptext show" and packed
back by "bitmaptext pack"; the plain text file is read and written by Vim alone. Both use the
same vimrc (the package added, the font's name given), and the runs of the two alternate.
Wall time is the median of the runs; CPU time (user + system, Vim and the processes it ran)
the median too. Goal: the font takes at most 3 times what the plain file takes."""
import argparse
import os
import random
import statistics
import subprocess
import sys
import tempfile
import time

GLYPHS, ROWS, GOAL = 19_200, 16, 3.0


def font():
    """A glyph a picture: a header of 8 x 16 pixels, one byte a row, then 16 random rows."""
    rng = random.Random(23)
    header = b"".join(w.to_bytes(2, "big") for w in (8, ROWS, 1, 8, ROWS, 0, 0, 0))
    return b"".join(header + rng.randbytes(ROWS) for _ in range(GLYPHS))


def run(command):
    """Wall and CPU seconds of one run of COMMAND, which must succeed."""
    start = time.monotonic()
    proc = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.monotonic() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"editors: command failed: {' '.join(command)}")
    return wall, usage.ru_utime + usage.ru_stime


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("bitmaptext")
    parser.add_argument("vim_package")
    parser.add_argument("--runs", type=int, default=20)
    parser.add_argument("--work")
    args = parser.parse_args()
    work = args.work or tempfile.mkdtemp(prefix="bitmaptext-editors-")
    os.makedirs(os.path.join(work, "vimfiles", "pack", "bitmaptext", "opt"), exist_ok=True)
    link = os.path.join(work, "vimfiles", "pack", "bitmaptext", "opt", "bitmaptext")
    if not os.path.lexists(link):
        os.symlink(os.path.abspath(args.vim_package), link)
    bitmaptext = os.path.abspath(args.bitmaptext)
    env = dict(os.environ, PATH=os.path.dirname(bitmaptext) + os.pathsep + os.environ["PATH"])

    packed = font()
    paths = {name: os.path.join(work, name) for name in ("font.bin", "font.txt", "vimrc")}
    with open(paths["font.bin"], "wb") as f:
        f.write(packed)
    with open(paths["font.txt"], "wb") as f:
        subprocess.run([bitmaptext, "show", paths["font.bin"]], stdout=f, check=True)
    text = open(paths["font.txt"], "rb").read()
    with open(paths["vimrc"], "w") as f:
        f.write(f"set packpath={os.path.join(work, 'vimfiles')}\n"
                "packadd bitmaptext\nBitmaptextFiles *.bin\n")

    def vim(name):
        return ["vim", "-N", "-u", paths["vimrc"], "-i", "NONE", "--not-a-term",
                "-c", "wq", paths[name]]

    commands = {"font, with the package": vim("font.bin"), "plain text file": vim("font.txt")}
    os.environ.update(env)
    for command in commands.values():
        run(command)
    samples = {name: [] for name in commands}
    for _ in range(args.runs):
        for name, command in commands.items():
            samples[name].append(run(command))
    for name, data in (("font.bin", packed), ("font.txt", text)):
        if open(paths[name], "rb").read() != data:
            sys.exit(f"editors: opening and saving {name} changed it")

    wall = {name: statistics.median(s[0] for s in runs) for name, runs in samples.items()}
    cpu = {name: statistics.median(s[1] for s in runs) for name, runs in samples.items()}
    lines = text.count(b"\n")
    print(f"Vim opening and saving {GLYPHS} glyphs of 8 x {ROWS} pixels "
          f"({len(packed)} bytes, {lines} lines of text), medians of {args.runs} runs:\n")
    print("| command | wall median (ms) | CPU median (ms) |\n|---|---:|---:|")
    for name in commands:
        print(f"| {name} | {wall[name] * 1000:.1f} | {cpu[name] * 1000:.1f} |")
    font_name, plain = commands
    ratios = (wall[font_name] / wall[plain], cpu[font_name] / cpu[plain])
    print("\n| ratio to the plain file | wall | CPU | goal |\n|---|---:|---:|---:|")
    print(f"| font, with the package | {ratios[0]:.2f} | {ratios[1]:.2f} | {GOAL} |")
    return 0 if max(ratios) <= GOAL else 1


if __name__ == "__main__":
    sys.exit(main())
