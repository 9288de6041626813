#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Times bitmap2txt and txt2bitmap beside general tools that do a similar job, in one run.

usage: throughput.py BITMAP2TXT TXT2BITMAP [--portable BITMAP2TXT TXT2BITMAP] [--work DIR]

--portable names a build of the same programs with the portable kernels only
(-DBITMAPTEXT_SIMD=OFF): what processors without a SIMD kernel get. They are timed in the
same run, against the same peers.

Makes a random picture of 8192 rows of 8192 bytes (64 MiB packed, 512 MiB as text), the same
as raw and plain PBM for netpbm, a picture of its first 1024 rows for the very slow
pnmtoplainpnm, and one with 65535 bytes a row for peak memory. Then the narrow rows that the
format is made for, 1, 2, 4, 16 and 31 bytes: a text of about 90 MB of each width (more
rows than a header's 65535: the row count acts with its whole value), and a 65535-row
picture of each, timed as whole runs, each beside cat of the same text, and a 20-byte
picture for the start-up. Every command reads
a file and writes to /dev/null. hyperfine gives the wall-clock table; the ratios are of median
CPU time (user + system), from runs of all commands interleaved; GNU time gives peak memory.
The pipelines (bitmap2txt | cat, cat | txt2bitmap, bitmap2txt | txt2bitmap) are set beside
cat | cat by their median wall time, since there the pipes, not the processor, set the pace.
Needs hyperfine, netpbm, coreutils' basenc and GNU time (/usr/bin/time)."""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

ROWS, ROW_BYTES, SMALL_ROWS = 8192, 8192, 1024
WIDE_ROWS, WIDE_BYTES = 64, 65535
NARROW_WIDTHS, NARROW_TEXT, NARROW_ROWS = (1, 2, 4, 16, 31), 90_000_000, 65535


def header(clear_width, row_count, row_bytes):
    return b"".join(w.to_bytes(2, "big") for w in (clear_width, row_count, row_bytes, 0, 0, 0, 0, 0))


def make_inputs(b2t, work):
    def path(name):
        return os.path.join(work, name)

    if os.path.exists(path("ready")):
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
        # The large text: a stream's body with a header line that holds the whole row count.
        rows = NARROW_TEXT // (8 * width + 1)
        with open(path(f"narrow{width}.bin"), "wb") as f:
            f.write(header(8 * width, rows % 65536, width) + os.urandom(rows * width))
        with open(path(f"narrow{width}.txt"), "wb") as f:
            f.write(b"%d %d %d 0 0 0 0 0\n" % (8 * width, rows, width))
            f.flush()
            sh(f"{b2t} < {path(f'narrow{width}.bin')} | tail -n +2 >> {path(f'narrow{width}.txt')}")
        with open(path(f"rows{width}.bin"), "wb") as f:
            f.write(header(8 * width, NARROW_ROWS, width) + os.urandom(NARROW_ROWS * width))
        sh(f"{b2t} < {path(f'rows{width}.bin')} > {path(f'rows{width}.txt')}")
    with open(path("tiny.bin"), "wb") as f:
        f.write(bytes.fromhex("00 10 00 02 00 02 00 01 00 02 00 03 00 04 00 05 A5 0F FF 00"))
    sh(f"{b2t} < {path('tiny.bin')} > {path('tiny.txt')}")
    sh(f"basenc --base2msbf -w0 < {path('big.bin')} > {path('big.base2')}")
    sh(f"pnmtoplainpnm < {path('big.pbm')} > {path('big.plain.pbm')}")
    open(path("ready"), "w").close()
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


def main():
    parser = argparse.ArgumentParser(usage=__doc__)
    parser.add_argument("programs", nargs=2)
    parser.add_argument("--portable", nargs=2)
    parser.add_argument("--work")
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

    cpu = {name: [] for name in commands}
    for _ in range(runs):
        for name, command in commands.items():
            cpu[name].append(cpu_seconds(command))
    median_cpu = {name: statistics.median(samples) for name, samples in cpu.items()}

    print("\n| command | wall median (ms) | CPU median (ms) |")
    print("|---|---:|---:|")
    for name in commands:
        print(f"| {name} | {1000 * wall[name]['median']:.1f} | {1000 * median_cpu[name]:.1f} |")

    goals = [
        ("bitmap2txt / basenc --base2msbf", "bitmap2txt", "basenc --base2msbf -w0", 0.10),
        ("bitmap2txt / cat of its output", "bitmap2txt", "cat (text picture)", 0.8),
        ("bitmap2txt / pnmtoplainpnm", "bitmap2txt (1024 rows)", "pnmtoplainpnm (1024 rows)", 0.003),
        ("txt2bitmap / basenc -d --base2msbf", "txt2bitmap", "basenc -d --base2msbf", 0.10),
        ("txt2bitmap / cat of its input", "txt2bitmap", "cat (text picture)", 1.5),
        ("txt2bitmap / pamtopnm", "txt2bitmap", "pamtopnm", 0.02),
    ]
    if args.portable:
        goals += [
            ("bitmap2txt, portable kernels / cat of its output", "bitmap2txt (portable kernels)",
             "cat (text picture)", 0.8),
            ("txt2bitmap, portable kernels / cat of its input", "txt2bitmap (portable kernels)",
             "cat (text picture)", 1.5),
        ]
    met = True
    print("\n| ratio of median CPU time | measured | goal |")
    print("|---|---:|---:|")
    for label, ours, peer, goal in goals:
        ratio = median_cpu[ours] / median_cpu[peer]
        met &= ratio <= goal
        print(f"| {label} | {ratio:.4f} | {goal}{'' if ratio <= goal else ' (missed)'} |")
    no_body = wall["txt2bitmap (no body, 2147483647 rows)"]["median"]
    met &= no_body < 1
    print(f"| txt2bitmap on `0 2147483647 0 0 0 0 0 0`, wall (s) | {no_body:.4f} | < 1 |")

    def cell(name):
        return name.replace("|", "\\|")  # a bar inside a cell would end it

    print("\n| pipeline | wall median (ms) | ratio to `cat \\| cat` | goal |")
    print("|---|---:|---:|---:|")
    base = wall["cat | cat (text picture)"]["median"]
    for name in pipelines:
        median = wall[name]["median"]
        if name.startswith("cat | cat"):
            print(f"| {cell(name)} | {1000 * median:.1f} | 1 | |")
            continue
        met &= median / base <= 0.8
        print(f"| {cell(name)} | {1000 * median:.1f} | {median / base:.3f} |"
              f" 0.8{'' if median / base <= 0.8 else ' (missed)'} |")

    print("\n| peak resident memory (KiB) | bitmap2txt | txt2bitmap |")
    print("|---|---:|---:|")
    for name, label in (("small", f"{SMALL_ROWS} rows of {ROW_BYTES} bytes"),
                        ("big", f"{ROWS} rows of {ROW_BYTES} bytes"),
                        ("wide", f"{WIDE_ROWS} rows of {WIDE_BYTES} bytes")):
        kib = (peak_kib(f"{b2t} < {path(name + '.bin')}"), peak_kib(f"{t2b} < {path(name + '.txt')}"))
        met &= max(kib) <= 4096
        print(f"| {label} | {kib[0]} | {kib[1]} |")
    met &= narrow_rows(path, (("", b2t, t2b),) + ((("portable kernels", *args.portable),)
                                                  if args.portable else ()))
    print("\nevery goal met" if met else "\nsome goal missed")


def narrow_rows(path, builds):
    """CPU time of narrow pictures against cat of the same text, all commands interleaved."""
    runs = int(os.environ.get("NARROW_RUNS", "30"))
    commands = {"cat tiny": f"cat {path('tiny.txt')}"}
    for label, b2t, t2b in builds:
        b2t, t2b = os.path.abspath(b2t), os.path.abspath(t2b)
        commands[f"bitmap2txt tiny{label}"] = f"{b2t} < {path('tiny.bin')}"
        for width in NARROW_WIDTHS:
            commands[f"cat large {width}"] = f"cat {path(f'narrow{width}.txt')}"
            commands[f"cat rows {width}"] = f"cat {path(f'rows{width}.txt')}"
            commands[f"txt2bitmap large {width}{label}"] = f"{t2b} < {path(f'narrow{width}.txt')}"
            commands[f"bitmap2txt rows {width}{label}"] = f"{b2t} < {path(f'rows{width}.bin')}"
            commands[f"txt2bitmap rows {width}{label}"] = f"{t2b} < {path(f'rows{width}.txt')}"
    cpu = {name: [] for name in commands}
    for _ in range(runs):
        for name, command in commands.items():
            cpu[name].append(cpu_seconds(command + " > /dev/null"))
    median = {name: statistics.median(samples) for name, samples in cpu.items()}

    met = True
    print("\n| ratio of median CPU time to cat of the same text | " +
          " | ".join(f"{w} B" for w in NARROW_WIDTHS) + " | goal |")
    print("|---|" + "---:|" * (len(NARROW_WIDTHS) + 1))
    for label, _, _ in builds:
        suffix = f", {label}" if label else ""
        for title, what, peer, goal in (
                (f"txt2bitmap, ~90 MB of text{suffix}", "txt2bitmap large", "cat large", 2.0),
                (f"bitmap2txt, 65535 rows, whole run{suffix}", "bitmap2txt rows", "cat rows", 1.0),
                (f"txt2bitmap, 65535 rows, whole run{suffix}", "txt2bitmap rows", "cat rows", 1.3)):
            ratios = [median[f"{what} {w}{label}"] / median[f"{peer} {w}"] for w in NARROW_WIDTHS]
            # The portable kernels are measured, not held to the goals.
            missed = not label and max(ratios) > goal
            met &= not missed
            print(f"| {title} | " + " | ".join(f"{r:.2f}" for r in ratios) +
                  f" | {goal}{' (missed)' if missed else ''} |")
    for label, _, _ in builds:
        ratio = median[f"bitmap2txt tiny{label}"] / median["cat tiny"]
        missed = not label and ratio > 0.9
        met &= not missed
        print(f"| bitmap2txt, a 20-byte picture (start-up){', ' + label if label else ''} | "
              f"{ratio:.2f} | | | | | 0.9{' (missed)' if missed else ''} |")
    return met


if __name__ == "__main__":
    main()
