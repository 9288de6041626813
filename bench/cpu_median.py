#!/usr/bin/env python3
"""Median CPU time (user + system) of shell commands, run interleaved so that they share the
machine's state; prints one JSON object of command -> {user, system, cpu} medians in seconds."""
import json
import os
import statistics
import subprocess
import sys


def cpu_of(command):
    proc = subprocess.Popen(["/bin/sh", "-c", "exec " + command], stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"cpu_median: command failed: {command}")
    return usage.ru_utime, usage.ru_stime


def main():
    runs = int(sys.argv[1])
    commands = sys.argv[2:]
    samples = {c: [] for c in commands}
    for c in commands:  # warm the page cache and the binaries
        cpu_of(c)
    for _ in range(runs):
        for c in commands:
            samples[c].append(cpu_of(c))
    result = {}
    for c, s in samples.items():
        result[c] = {
            "user": statistics.median(u for u, _ in s),
            "system": statistics.median(t for _, t in s),
            "cpu": statistics.median(u + t for u, t in s),
        }
    json.dump(result, sys.stdout, indent=1)
    print()


if __name__ == "__main__":
    main()
