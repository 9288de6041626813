#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Times bitmap2txt and txt2bitmap beside general tools that do a similar job, in one run.

usage: throughput.py BITMAP2TXT TXT2BITMAP [--portable BITMAP2TXT TXT2BITMAP] [--work DIR]
                     [--bitmaptext BITMAPTEXT]

--portable names a build of the same programs with the portable kernels only
(-DBITMAPTEXT_SIMD=OFF): what processors without a SIMD kernel get. They are timed in the
same run, against the same peers.

Makes a random picture of 8192 rows of 8192 bytes (64 MiB packed, 512 MiB as text), the same
as raw and plain PBM for netpbm, a picture of its first 1024 rows for the very slow
pnmtoplainpnm, and one with 65535 bytes a row for peak memory. Then the narrow rows that the
format is made for, 1, 2, 4, 16 and 31 bytes: a text of about 90 MB of each width (more
rows than a header's 65535: the row count acts with its whole value), and a 65535-row
picture of each, timed as whole runs, each beside cat of the same text, and a 20-byte
picture for the start-up. Every command reads a file and writes to /dev/null.

hyperfine gives the wall-clock table; GNU time gives peak memory. The ratios are of CPU time
(user + system), taken within pairs: a command and its peer run one straight after the other,
in either order, and each round of pairs runs in a new random order, so that the machine's
drift between rounds cancels out of every ratio. Each cell gives the median of its ratios,
which is what a goal is judged on, and their interquartile range. The slow peers (basenc,
netpbm) are far from their goals and are run RUNS times (default 10), every command once a
round; the goals against cat are close, and take PAIRS pairs each (default 31) for the wide
picture and NARROW_RUNS (default 41) for the narrow ones. The pipelines (bitmap2txt | cat,
cat | txt2bitmap, bitmap2txt | txt2bitmap) are set beside cat | cat by wall time, in PAIRS
pairs each, since there the pipes, not the processor, set the pace. About ten minutes.
Needs hyperfine, netpbm, coreutils' basenc and GNU time (/usr/bin/time).

--bitmaptext adds bitmaptext carray and uncarray on a font of 200,000 glyphs (c_arrays
below)."""
import argparse
import json
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROWS, ROW_BYTES, SMALL_ROWS = 8192, 8192, 1024
WIDE_ROWS, WIDE_BYTES = 64, 65535
NARROW_WIDTHS, NARROW_TEXT, NARROW_ROWS = (1, 2, 4, 16, 31), 90_000_000, 65535


def header(clear_width, row_count, row_bytes):
    return b"".join(w.to_bytes(2, "big") for w in (clear_width, row_count, row_bytes, 0, 0, 0, 0, 0))


def make_inputs(b2t, work):
    def path(name):
        return os.path.join(work, name)

    # The inputs are made once for a work folder; the name says which way they were made.
    ready = path("ready-2")
    if os.path.exists(ready):
        return path
    body = os.urandom(ROWS * ROW_BYTES)
    small_body = body[: SMALL_ROWS * ROW_BYTES]
    files = {
        "big.bin": header(65535, ROWS, ROW_BYTES) + body,
        "small.bin": header(65535, SMALL_ROWS, ROW_BYTES) + small_body,
        "wide.bin": header(65535, WIDE_ROWS, WIDE_BYTES) + os.urandom(WIDE_ROWS * WIDE_BYTES),
        "small.pbm": b"P4\n%d %d\n" % (8 * ROW_BYTES, SMALL_ROWS) + small_body,
        "big.pbm": b"P4\n%d %d\n" % (8 * ROW_BYTES, ROWS) + body,
        "no-body.txt": b"0 2147483647 0 0 0 0 0 0\n",
    }
    for name, data in files.items():
        with open(path(name), "wb") as f:
            f.write(data)
    for name in ("big", "small", "wide"):
        sh(f"{b2t} < {path(name + '.bin')} > {path(name + '.txt')}")
    for width in NARROW_WIDTHS:
        # The large text: a header line that holds the whole row count, then the rows' lines,
        # shown by bitmap2txt a picture of at most 65535 rows at a time.
        rows = NARROW_TEXT // (8 * width + 1)
        with open(path(f"narrow{width}.txt"), "wb") as f:
            f.write(b"%d %d %d 0 0 0 0 0\n" % (8 * width, rows, width))
            while rows > 0:
                part = min(rows, 65535)
                text = subprocess.run([b2t], input=header(8 * width, part, width) +
                                      os.urandom(part * width), stdout=subprocess.PIPE,
                                      check=True).stdout
                f.write(text[text.index(b"\n") + 1:])
                rows -= part
        with open(path(f"rows{width}.bin"), "wb") as f:
            f.write(header(8 * width, NARROW_ROWS, width) + os.urandom(NARROW_ROWS * width))
        sh(f"{b2t} < {path(f'rows{width}.bin')} > {path(f'rows{width}.txt')}")
    with open(path("tiny.bin"), "wb") as f:
        f.write(bytes.fromhex("00 10 00 02 00 02 00 01 00 02 00 03 00 04 00 05 A5 0F FF 00"))
    sh(f"{b2t} < {path('tiny.bin')} > {path('tiny.txt')}")
    sh(f"basenc --base2msbf -w0 < {path('big.bin')} > {path('big.base2')}")
    sh(f"pnmtoplainpnm < {path('big.pbm')} > {path('big.plain.pbm')}")
    open(ready, "w").close()
    return path


def sh(command):
    subprocess.run(["/bin/sh", "-c", command], check=True)


def cpu_seconds(command):
    proc = subprocess.Popen(["/bin/sh", "-c", "exec " + command], stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"throughput: command failed: {command}")
    return usage.ru_utime + usage.ru_stime


def peak_kib(command):
    out = subprocess.run(
        ["/usr/bin/time", "-f", "%M", "/bin/sh", "-c", "exec " + command + " > /dev/null"],
        check=True, stderr=subprocess.PIPE, text=True).stderr
    return int(out.strip().splitlines()[-1])


def median_and_quartiles(samples):
    if len(samples) < 2:
        return samples[0], samples[0], samples[0]
    low, median, high = statistics.quantiles(samples, n=4, method="inclusive")
    return median, low, high


def wall_seconds(command):
    start = time.perf_counter()
    subprocess.run(["/bin/sh", "-c", command], stdout=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start


def paired_ratios(cells, rounds, rng, measure=cpu_seconds):
    """The time of each cell's command against its peer's, {label: (ours, peer)}: each round
    runs every cell's two commands one straight after the other, the cells and the two in a new
    random order each round, and takes their ratio; gives {label: [ratio of each round]}."""
    ratios = {label: [] for label in cells}
    for _ in range(rounds):
        order = list(cells)
        rng.shuffle(order)
        for label in order:
            ours, peer = cells[label]
            if rng.random() < 0.5:
                ours_time = measure(ours)
                peer_time = measure(peer)
            else:
                peer_time = measure(peer)
                ours_time = measure(ours)
            ratios[label].append(ours_time / peer_time)
    return ratios


def report_ratio(label, ratios, goal, digits):
    """A row of the ratio table; a goal is judged on the median."""
    median, low, high = median_and_quartiles(ratios)
    met = median <= goal
    print(f"| {label} | {median:.{digits}f} | {low:.{digits}f}–{high:.{digits}f} | "
          f"{goal}{'' if met else ' (missed)'} |")
    return met


def main():
    parser = argparse.ArgumentParser(usage=__doc__)
    parser.add_argument("programs", nargs=2)
    parser.add_argument("--portable", nargs=2)
    parser.add_argument("--work")
    parser.add_argument("--bitmaptext")
    args = parser.parse_args()
    b2t, t2b = (os.path.abspath(p) for p in args.programs)
    work = args.work or tempfile.mkdtemp(prefix="bitmaptext-bench-")
    os.makedirs(work, exist_ok=True)
    for tool in ("hyperfine", "basenc", "pnmtoplainpnm", "pamtopnm", "/usr/bin/time"):
        if shutil.which(tool) is None:
            sys.exit(f"throughput: {tool} is missing (Debian packages hyperfine, netpbm, time)")
    path = make_inputs(b2t, work)

    commands = {
        "bitmap2txt": f"{b2t} < {path('big.bin')}",
        "basenc --base2msbf -w0": f"basenc --base2msbf -w0 < {path('big.bin')}",
        "cat (text picture)": f"cat {path('big.txt')}",
        "txt2bitmap": f"{t2b} < {path('big.txt')}",
        "basenc -d --base2msbf": f"basenc -d --base2msbf < {path('big.base2')}",
        "bitmap2txt (1024 rows)": f"{b2t} < {path('small.bin')}",
        "pnmtoplainpnm (1024 rows)": f"pnmtoplainpnm < {path('small.pbm')}",
        "pamtopnm": f"pamtopnm < {path('big.plain.pbm')}",
        "txt2bitmap (no body, 2147483647 rows)": f"{t2b} < {path('no-body.txt')}",
    }
    if args.portable:
        pb2t, pt2b = (os.path.abspath(p) for p in args.portable)
        commands["bitmap2txt (portable kernels)"] = f"{pb2t} < {path('big.bin')}"
        commands["txt2bitmap (portable kernels)"] = f"{pt2b} < {path('big.txt')}"
    # Pipelines, where the pipes between the commands set the pace: wall time is what counts.
    pipelines = {
        "cat | cat (text picture)": f"cat {path('big.txt')} | cat",
        "bitmap2txt | cat": f"{b2t} < {path('big.bin')} | cat",
        "cat | txt2bitmap": f"cat {path('big.txt')} | {t2b}",
        "bitmap2txt | txt2bitmap": f"{b2t} < {path('big.bin')} | {t2b}",
    }
    runs = int(os.environ.get("RUNS", "10"))
    report = os.path.join(work, "hyperfine.json")
    subprocess.run(["hyperfine", "--style", "basic", "--warmup", "2", "--runs", str(runs),
                    "--export-json", report] + [arg for name, command in {**commands, **pipelines}.items()
                                                for arg in ("-n", name, command)], check=True)
    wall = {r["command"]: r for r in json.load(open(report))["results"]}

    # CPU time: every command once a round, in a new order each round; a ratio is taken
    # within each round, so that the machine's drift from round to round cancels out.
    rng = random.Random(1)
    cpu = {name: [] for name in commands}
    for _ in range(runs):
        order = list(commands)
        rng.shuffle(order)
        for name in order:
            cpu[name].append(cpu_seconds(commands[name]))

    print("\n| command | wall median (ms) | CPU median (ms) | CPU interquartile range (ms) |")
    print("|---|---:|---:|---:|")
    for name in commands:
        _, low, high = median_and_quartiles(cpu[name])
        print(f"| {name} | {1000 * wall[name]['median']:.1f} | "
              f"{1000 * statistics.median(cpu[name]):.1f} | {1000 * low:.1f}–{1000 * high:.1f} |")

    # The slow peers are far from their goals: the rounds above give their ratios. The goals
    # against cat are close: each is taken from pairs of its own, run side by side.
    slow_goals = [
        ("bitmap2txt / basenc --base2msbf", "bitmap2txt", "basenc --base2msbf -w0", 0.10),
        ("bitmap2txt / pnmtoplainpnm", "bitmap2txt (1024 rows)", "pnmtoplainpnm (1024 rows)", 0.003),
        ("txt2bitmap / basenc -d --base2msbf", "txt2bitmap", "basenc -d --base2msbf", 0.10),
        ("txt2bitmap / pamtopnm", "txt2bitmap", "pamtopnm", 0.02),
    ]
    cat_text = f"cat {path('big.txt')}"
    cat_goals = {
        "bitmap2txt / cat of its output": (commands["bitmap2txt"], cat_text, 0.8),
        "txt2bitmap / cat of its input": (commands["txt2bitmap"], cat_text, 1.5),
    }
    if args.portable:
        cat_goals["bitmap2txt, portable kernels / cat of its output"] = (
            commands["bitmap2txt (portable kernels)"], cat_text, 0.8)
        cat_goals["txt2bitmap, portable kernels / cat of its input"] = (
            commands["txt2bitmap (portable kernels)"], cat_text, 1.5)
    pairs = paired_ratios({label: goal[:2] for label, goal in cat_goals.items()},
                          int(os.environ.get("PAIRS", "31")), rng)
    met = True
    print("\n| ratio of CPU time | median | interquartile range | goal |")
    print("|---|---:|---:|---:|")
    for label, ours, peer, goal in slow_goals:
        ratios = [a / b for a, b in zip(cpu[ours], cpu[peer])]
        met &= report_ratio(label, ratios, goal, 4)
    for label, (_, _, goal) in cat_goals.items():
        met &= report_ratio(label, pairs[label], goal, 3)
    no_body = wall["txt2bitmap (no body, 2147483647 rows)"]["median"]
    met &= no_body < 1
    print(f"| txt2bitmap on `0 2147483647 0 0 0 0 0 0`, wall median (s) | {no_body:.4f} | | < 1 |")

    def cell(name):
        return name.replace("|", "\\|")  # a bar inside a cell would end it

    # Pipelines against cat | cat, in pairs of wall time.
    cat_cat = pipelines["cat | cat (text picture)"]
    piped = paired_ratios({name: (command, cat_cat) for name, command in pipelines.items()
                           if command != cat_cat}, int(os.environ.get("PAIRS", "31")), rng,
                          measure=wall_seconds)
    print("\n| pipeline, wall time | median (ms) | ratio to `cat \\| cat`: median | "
          "interquartile range | goal |")
    print("|---|---:|---:|---:|---:|")
    print(f"| {cell('cat | cat (text picture)')} | {1000 * wall['cat | cat (text picture)']['median']:.1f}"
          " | 1 | | |")
    for name, ratios in piped.items():
        median, low, high = median_and_quartiles(ratios)
        met &= median <= 0.8
        print(f"| {cell(name)} | {1000 * wall[name]['median']:.1f} | {median:.3f} | "
              f"{low:.3f}–{high:.3f} | 0.8{'' if median <= 0.8 else ' (missed)'} |")

    print("\n| peak resident memory (KiB) | bitmap2txt | txt2bitmap |")
    print("|---|---:|---:|")
    for name, label in (("small", f"{SMALL_ROWS} rows of {ROW_BYTES} bytes"),
                        ("big", f"{ROWS} rows of {ROW_BYTES} bytes"),
                        ("wide", f"{WIDE_ROWS} rows of {WIDE_BYTES} bytes")):
        kib = (peak_kib(f"{b2t} < {path(name + '.bin')}"), peak_kib(f"{t2b} < {path(name + '.txt')}"))
        met &= max(kib) <= 4096
        print(f"| {label} | {kib[0]} | {kib[1]} |")
    met &= narrow_rows(path, (("", b2t, t2b),) + ((("portable kernels", *args.portable),)
                                                  if args.portable else ()), rng)
    if args.bitmaptext:
        met &= c_arrays(args.bitmaptext, work, rng)
    print("\nevery goal met" if met else "\nsome goal missed")


def narrow_rows(path, builds, rng):
    """CPU time of narrow pictures against cat of the same text, each in pairs of its own."""
    cells = {}
    for label, b2t, t2b in builds:
        b2t, t2b = os.path.abspath(b2t), os.path.abspath(t2b)
        cells[f"bitmap2txt tiny{label}"] = (f"{b2t} < {path('tiny.bin')}", f"cat {path('tiny.txt')}")
        for width in NARROW_WIDTHS:
            large, rows = path(f"narrow{width}.txt"), path(f"rows{width}.txt")
            cells[f"txt2bitmap large {width}{label}"] = (f"{t2b} < {large}", f"cat {large}")
            cells[f"bitmap2txt rows {width}{label}"] = (f"{b2t} < {path(f'rows{width}.bin')}",
                                                        f"cat {rows}")
            cells[f"txt2bitmap rows {width}{label}"] = (f"{t2b} < {rows}", f"cat {rows}")
    ratios = paired_ratios(cells, int(os.environ.get("NARROW_RUNS", "41")), rng)

    def shown(name):
        median, low, high = median_and_quartiles(ratios[name])
        return median, f"{median:.2f} ({low:.2f}–{high:.2f})"

    met = True
    print("\n| CPU time against cat of the same text: median (interquartile range) | " +
          " | ".join(f"{w} B" for w in NARROW_WIDTHS) + " | goal |")
    print("|---|" + "---:|" * (len(NARROW_WIDTHS) + 1))
    for label, _, _ in builds:
        suffix = f", {label}" if label else ""
        for title, what, goal in (
                (f"txt2bitmap, ~90 MB of text{suffix}", "txt2bitmap large", 1.4),
                (f"bitmap2txt, 65535 rows, whole run{suffix}", "bitmap2txt rows", 1.0),
                (f"txt2bitmap, 65535 rows, whole run{suffix}", "txt2bitmap rows", 1.3)):
            cells_shown = [shown(f"{what} {w}{label}") for w in NARROW_WIDTHS]
            # The portable kernels are measured, not held to the goals.
            missed = not label and max(median for median, _ in cells_shown) > goal
            met &= not missed
            print(f"| {title} | " + " | ".join(text for _, text in cells_shown) +
                  f" | {goal}{' (missed)' if missed else ''} |")
    for label, _, _ in builds:
        median, text = shown(f"bitmap2txt tiny{label}")
        missed = not label and median > 0.9
        met &= not missed
        print(f"| bitmap2txt, a 20-byte picture (start-up){', ' + label if label else ''} | "
              f"{text} | | | | | 0.9{' (missed)' if missed else ''} |")
    return met


# --- bitmaptext carray and uncarray -----------------------------------------------------------
GLYPHS = 200_000
C_ARRAY_LAYOUTS = ("rows", "rows-lsb", "pages", "columns", "columns-lsb")


def c_arrays(bitmaptext, work, rng, rounds=None):
    """CPU time of carray against cat of its output, and of uncarray against cat of its input
    (the same source), on a font of 200,000 random glyphs of 8 x 16 pixels (6.4 MB packed, a
    source of about 84 MB), and on the same glyphs each with a header of its own (a source
    with a table), each in pairs of its own. The goals (3) are held in the default
    layout, rows; the others are measured beside it. Gives whether the goals were met."""
    bitmaptext = os.path.abspath(bitmaptext)
    font = os.path.join(work, "glyphs.bin")
    if not os.path.exists(font):
        with open(font, "wb") as f:
            for n in range(GLYPHS):
                f.write(header(8, 16, 1) + os.urandom(16))
    # The same glyphs, each with a header of its own (its last word its number, as fonts keep
    # a glyph's code): a source with a table of each picture's offset and header.
    coded = os.path.join(work, "coded-glyphs.bin")
    if not os.path.exists(coded):
        with open(font, "rb") as f, open(coded, "wb") as out:
            for n in range(GLYPHS):
                glyph = f.read(32)
                out.write(glyph[:14] + (n % 65536).to_bytes(2, "big") + glyph[16:])
    cells = {}
    coded_source = os.path.join(work, "coded-glyphs.c")
    sh(f"{bitmaptext} carray {coded} > {coded_source}")
    cells["carray a header a glyph"] = (f"{bitmaptext} carray {coded}", f"cat {coded_source}")
    cells["uncarray a header a glyph"] = (f"{bitmaptext} uncarray {coded_source}",
                                          f"cat {coded_source}")
    for layout in C_ARRAY_LAYOUTS:
        source = os.path.join(work, f"glyphs-{layout}.c")
        sh(f"{bitmaptext} carray --layout={layout} {font} > {source}")
        cells[f"carray {layout}"] = (f"{bitmaptext} carray --layout={layout} {font}", f"cat {source}")
        cells[f"uncarray {layout}"] = (f"{bitmaptext} uncarray {source}", f"cat {source}")
    ratios = paired_ratios(cells, rounds or int(os.environ.get("PAIRS", "31")), rng)
    size = os.path.getsize(os.path.join(work, "glyphs-rows.c"))
    print(f"\n| {GLYPHS} glyphs of 8 x 16, a source of {size / 1e6:.0f} MB: CPU time against cat "
          "of the source | carray: median (interquartile range) | uncarray | goal |")
    print("|---|---:|---:|---:|")
    met = True
    for layout in C_ARRAY_LAYOUTS:
        shown = []
        for verb in ("carray", "uncarray"):
            median, low, high = median_and_quartiles(ratios[f"{verb} {layout}"])
            missed = layout == "rows" and median > 3
            met &= not missed
            shown.append(f"{median:.2f} ({low:.2f}–{high:.2f}){' (missed)' if missed else ''}")
        print(f"| {layout} | {shown[0]} | {shown[1]} | {'3' if layout == 'rows' else ''} |")
    shown = ["{:.2f} ({:.2f}–{:.2f})".format(*median_and_quartiles(ratios[f"{verb} a header a glyph"]))
             for verb in ("carray", "uncarray")]
    print(f"| rows, a header a glyph | {shown[0]} | {shown[1]} | |")
    return met


if __name__ == "__main__":
    main()
