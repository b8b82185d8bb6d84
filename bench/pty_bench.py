#!/usr/bin/env python3
"""The cost of --pty beside the pipes: the round trip of a line and the throughput of a
bulk stream, through `varimux cat` and `varimux --pty cat`, each run interleaved.

    bench/pty_bench.py [path/to/varimux] [--rounds N]

Figures to read, never assertions; see bench/README.md.
"""
import argparse
import os
import statistics
import subprocess
import time

ROUND_TRIPS = 2000
WARM_UP = 100
BULK_LINES = 400_000
LINE = b"x" * 59 + b"\n"


def round_trip_us(varimux, pty):
    """Median and 99th percentile of one line's trip to cat and back, in microseconds."""
    words = [varimux] + (["--pty"] if pty else []) + ["cat"]
    child = subprocess.Popen(words, stdin=subprocess.PIPE, stdout=subprocess.PIPE, bufsize=0)
    times = []
    for trip in range(WARM_UP + ROUND_TRIPS):
        start = time.perf_counter()
        os.write(child.stdin.fileno(), LINE)
        got = b""
        while len(got) < len(LINE):
            got += os.read(child.stdout.fileno(), 65536)
        if trip >= WARM_UP:
            times.append((time.perf_counter() - start) * 1e6)
    child.stdin.close()
    child.wait()
    times.sort()
    return statistics.median(times), times[int(len(times) * 0.99)]


def bulk_mb_per_s(varimux, pty):
    """Megabytes a second of a stream of lines through cat, from the first write to the
    last byte read."""
    words = [varimux] + (["--pty"] if pty else []) + ["cat"]
    data = LINE * BULK_LINES
    child = subprocess.Popen(words, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    start = time.perf_counter()
    out, _ = child.communicate(data)
    elapsed = time.perf_counter() - start
    if out != data:
        raise SystemExit("bulk: the bytes came back changed")
    return len(data) / elapsed / 1e6


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("varimux", nargs="?", default="build/varimux")
    parser.add_argument("--rounds", type=int, default=5)
    arguments = parser.parse_args()
    figures = {(kind, pty): [] for kind in ("median", "p99", "bulk") for pty in (False, True)}
    for _ in range(arguments.rounds):
        for pty in (False, True):
            median, p99 = round_trip_us(arguments.varimux, pty)
            figures[("median", pty)].append(median)
            figures[("p99", pty)].append(p99)
            figures[("bulk", pty)].append(bulk_mb_per_s(arguments.varimux, pty))
    print(f"{'':24}{'pipes':>10}{'--pty':>10}{'ratio':>8}")
    for kind, label in (("median", "round trip median, us"), ("p99", "round trip p99, us"),
                        ("bulk", "bulk, MB/s")):
        pipes = statistics.median(figures[(kind, False)])
        pty = statistics.median(figures[(kind, True)])
        print(f"{label:24}{pipes:10.1f}{pty:10.1f}{pty / pipes:8.2f}")


if __name__ == "__main__":
    main()
