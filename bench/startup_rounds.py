#!/usr/bin/python3
"""Times programs from their start to a line they print on standard error.

    startup_rounds.py ROUNDS NAME LINE COMMAND [NAME LINE COMMAND ...]

Each COMMAND is one shell-free command line, split on blanks. The programs are
started alternately, ROUNDS times each, after one untimed start of each (so that
the first timed start does not pay for a cold disk cache). A start is timed from
just before the process is created to the moment its standard error delivers
the line LINE; the program is then ended (SIGTERM) and waited for before the
next one starts. A program that ends, or stays silent for 60 seconds, fails the
run. Prints one line per round and the medians, in milliseconds, and as its last
line the ratio of the first program's median to the second's:

    startup ratio FIRST/SECOND: R
"""

import os
import selectors
import signal
import statistics
import subprocess
import sys
import time

LIMIT_SECONDS = 60


def time_to_line(command, line):
    start = time.monotonic()
    process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE)
    try:
        selector = selectors.DefaultSelector()
        selector.register(process.stderr, selectors.EVENT_READ)
        pending = b""
        wanted = line.encode()
        while True:
            left = LIMIT_SECONDS - (time.monotonic() - start)
            if left <= 0 or not selector.select(timeout=left):
                sys.exit(f"startup: {command[0]} printed no '{line}' within {LIMIT_SECONDS} s")
            chunk = os.read(process.stderr.fileno(), 65536)
            if not chunk:
                sys.exit(f"startup: {command[0]} ended before printing '{line}'"
                         f" (status {process.wait()})\n{pending.decode(errors='replace')}")
            pending += chunk
            if wanted in pending.split(b"\n")[:-1]:
                return (time.monotonic() - start) * 1000
    finally:
        if process.poll() is None:
            process.send_signal(signal.SIGTERM)
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        process.stderr.close()


def main():
    if len(sys.argv) < 8 or (len(sys.argv) - 2) % 3 != 0:
        sys.exit(__doc__)
    rounds = int(sys.argv[1])
    programs = [(sys.argv[i], sys.argv[i + 1], sys.argv[i + 2].split())
                for i in range(2, len(sys.argv), 3)]
    for _, line, command in programs:
        time_to_line(command, line)
    times = {name: [] for name, _, _ in programs}
    for round_number in range(1, rounds + 1):
        words = []
        for name, line, command in programs:
            elapsed = time_to_line(command, line)
            times[name].append(elapsed)
            words.append(f"{name} {elapsed:.0f} ms")
        print(f"round {round_number}: " + ", ".join(words), flush=True)
    medians = {name: statistics.median(values) for name, values in times.items()}
    print("median: " + ", ".join(f"{name} {value:.0f} ms" for name, value in medians.items()))
    first, second = programs[0][0], programs[1][0]
    print(f"startup ratio {first}/{second}: {medians[first] / medians[second]:.2f}")


if __name__ == "__main__":
    main()
