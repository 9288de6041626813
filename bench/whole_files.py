#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Times bitmaptext on whole files of pictures beside cat, in one run.

usage: whole_files.py BITMAPTEXT [--work DIR]

Makes a font of 200,000 random glyphs of 8 x 16 pixels (6.4 MB packed, 32 MB as text), and
the same font six times over (about 200 MB of text), and the same glyphs as a PSF2 console
font, with and without a Unicode table. Then, as CPU time (user + system) of
the whole process, in PAIRS pairs each (default 31) run one straight after the other in
either order, each round in a new random order:
- bitmaptext show against cat of its output (the font's text), and
- bitmaptext pack against cat of its input (the same text),
each reading a file and writing to /dev/null; show and pack of the PSF2 font against the
same of the file of pictures. Then the large text packed and shown from a
pipe (cat FILE | bitmaptext ...) against the same from the file, by wall time, in RUNS pairs
(default 11). Last, peak memory (GNU time's maximum resident set): show of the large file,
pack of the large text from the file and from a pipe, and the refusal of a typo whose short
text announces 256 MiB of rows, and show and pack of the PSF2 font with a Unicode table.
Each goal is judged on the median of its ratios.
Needs GNU time (/usr/bin/time)."""
import argparse
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from throughput import header, median_and_quartiles, paired_ratios, wall_seconds  # noqa: E402

GLYPHS, COPIES = 200_000, 6


def make_inputs(bitmaptext, work):
    def path(name):
        return os.path.join(work, name)

    ready = path("whole-files-ready-2")
    if os.path.exists(ready):
        return path
    glyph_header = header(8, 16, 1)
    with open(path("font.bin"), "wb") as f:
        for _ in range(GLYPHS):
            f.write(glyph_header + os.urandom(16))
    with open(path("font.bin"), "rb") as f:
        font = f.read()
    with open(path("large.bin"), "wb") as f:
        for _ in range(COPIES):
            f.write(font)
    for name in ("font", "large"):
        subprocess.run(f"{bitmaptext} show {path(name + '.bin')} > {path(name + '.txt')}",
                       shell=True, check=True)
    # The same glyphs as a PSF2 console font, without a Unicode table and with a code point
    # a glyph.
    glyphs = b"".join(font[i * 32 + 16:i * 32 + 32] for i in range(GLYPHS))
    for name, flags, table in (
            ("font.psf", 0, b""),
            ("unicode.psf", 1, b"".join(chr(0x100 + i % 50000).encode() + b"\xff"
                                        for i in range(GLYPHS)))):
        with open(path(name), "wb") as f:
            f.write(b"\x72\xb5\x4a\x86" + struct.pack("<7I", 0, 32, flags, GLYPHS, 16, 16, 8))
            f.write(glyphs + table)
        subprocess.run(f"{bitmaptext} show {path(name)} > {path(name + '.txt')}", shell=True,
                       check=True)
    with open(path("typo.txt"), "wb") as f:
        f.write(b"0 4096 65535 0 0 0 0 0\n#")
    open(ready, "w").close()
    return path


def peak_of(command):
    """Peak resident memory of a command that may refuse its input (exit 1), in MiB."""
    out = subprocess.run(["/usr/bin/time", "-f", "%M", "/bin/sh", "-c", command + " > /dev/null"],
                         stderr=subprocess.PIPE, text=True)
    return int(out.stderr.strip().splitlines()[-1]) / 1024


def main():
    parser = argparse.ArgumentParser(usage=__doc__)
    parser.add_argument("bitmaptext")
    parser.add_argument("--work")
    args = parser.parse_args()
    if shutil.which("/usr/bin/time") is None:
        sys.exit("whole_files: /usr/bin/time is missing (Debian package time)")
    bt = os.path.abspath(args.bitmaptext)
    work = args.work or tempfile.mkdtemp(prefix="bitmaptext-bench-")
    os.makedirs(work, exist_ok=True)
    path = make_inputs(bt, work)
    rng = random.Random(1)
    pairs = int(os.environ.get("PAIRS", "31"))
    runs = int(os.environ.get("RUNS", "11"))

    print(f"CPU time against cat, {GLYPHS} glyphs of 8 x 16 pixels, medians of {pairs} pairs:\n")
    print("| command | median | interquartile range | goal |")
    print("|---|---|---|---|")
    cpu = paired_ratios({
        "show, against cat of its output": (f"{bt} show {path('font.bin')} > /dev/null",
                                            f"cat {path('font.txt')} > /dev/null"),
        "pack, against cat of its input": (f"{bt} pack {path('font.txt')} > /dev/null",
                                           f"cat {path('font.txt')} > /dev/null"),
    }, pairs, rng)
    for label, goal in (("show, against cat of its output", 1.2),
                        ("pack, against cat of its input", 2.0)):
        median, low, high = median_and_quartiles(cpu[label])
        print(f"| {label} | {median:.2f} | {low:.2f}–{high:.2f} | {goal}"
              f"{'' if median <= goal else ' (missed)'} |")

    print(f"\nCPU time of the same glyphs as a PSF2 font, against the file of pictures, "
          f"medians of {pairs} pairs:\n")
    print("| command | median | interquartile range | goal |")
    print("|---|---|---|---|")
    psf = paired_ratios({
        "show, no Unicode table": (f"{bt} show {path('font.psf')} > /dev/null",
                                   f"{bt} show {path('font.bin')} > /dev/null"),
        "show, a code point a glyph": (f"{bt} show {path('unicode.psf')} > /dev/null",
                                       f"{bt} show {path('font.bin')} > /dev/null"),
        "pack, no Unicode table": (f"{bt} pack {path('font.psf.txt')} > /dev/null",
                                   f"{bt} pack {path('font.txt')} > /dev/null"),
        "pack, a code point a glyph": (f"{bt} pack {path('unicode.psf.txt')} > /dev/null",
                                       f"{bt} pack {path('font.txt')} > /dev/null"),
    }, pairs, rng)
    for label in psf:
        median, low, high = median_and_quartiles(psf[label])
        print(f"| {label} | {median:.2f} | {low:.2f}–{high:.2f} | 1.5"
              f"{'' if median <= 1.5 else ' (missed)'} |")

    size = os.path.getsize(path("large.txt")) / 1e6
    print(f"\nWall time from a pipe against from the file, {size:.0f} MB of text, "
          f"medians of {runs} pairs:\n")
    print("| command | median | interquartile range | goal |")
    print("|---|---|---|---|")
    wall = paired_ratios({
        "cat TEXT | pack, against pack TEXT": (
            f"cat {path('large.txt')} | {bt} pack > /dev/null",
            f"{bt} pack {path('large.txt')} > /dev/null"),
        "cat FILE | show, against show FILE": (
            f"cat {path('large.bin')} | {bt} show > /dev/null",
            f"{bt} show {path('large.bin')} > /dev/null"),
    }, runs, rng, measure=wall_seconds)
    for label in wall:
        median, low, high = median_and_quartiles(wall[label])
        print(f"| {label} | {median:.2f} | {low:.2f}–{high:.2f} | 1.5"
              f"{'' if median <= 1.5 else ' (missed)'} |")

    text_mib = os.path.getsize(path("large.txt")) / 2**20
    psf_text_mib = os.path.getsize(path("unicode.psf.txt")) / 2**20
    print("\nPeak memory (maximum resident set):\n")
    print("| command | MiB | goal, MiB |")
    print("|---|---|---|")
    for label, command, goal in (
            ("show of the large file", f"{bt} show {path('large.bin')}", 8),
            ("pack of the large text, from the file", f"{bt} pack {path('large.txt')}",
             1.1 * text_mib + 8),
            ("pack of the large text, from a pipe", f"cat {path('large.txt')} | {bt} pack",
             1.1 * text_mib + 8),
            ("refusal of the typo", f"{bt} pack {path('typo.txt')}", 16),
            # A console font is held to the same bounds as the file of pictures.
            ("show of the PSF2 font with a Unicode table", f"{bt} show {path('unicode.psf')}", 8),
            ("pack of its text, from the file", f"{bt} pack {path('unicode.psf.txt')}",
             1.1 * psf_text_mib + 8),
            ("pack of its text, from a pipe", f"cat {path('unicode.psf.txt')} | {bt} pack",
             1.1 * psf_text_mib + 8)):
        peak = peak_of(command)
        print(f"| {label} | {peak:.1f} | {goal:.0f}{'' if peak <= goal else ' (missed)'} |")


if __name__ == "__main__":
    main()
