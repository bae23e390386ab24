#!/usr/bin/env python3
"""The bench table reads every ratio line the suites' reporter prints.

Runs two suites briefly the way scripts/bench.sh does (console output kept as <suite>.txt): the message
suite whole (ratios with a goal and without), the main-loop suite filtered to one run (its ratios'
other runs missing). Then scripts/bench_table.py must give one row per ratio line, in the suite's
order, with the line's value, goal and verdict, and "missing" where a run did not run.

usage: ratio_table_test.py MESSAGE_BENCH MAIN_LOOP_BENCH BENCH_TABLE_PY
"""
import os
import re
import subprocess
import sys
import tempfile

FAST = ["--benchmark_min_time=0.01", "--benchmark_repetitions=3", "--benchmark_report_aggregates_only=true"]


def run_suite(exe, out, *extra):
    with open(out, "w", encoding="utf-8") as f:
        subprocess.run([exe, *FAST, *extra], stdout=f, stderr=subprocess.DEVNULL, check=True)
    with open(out, encoding="utf-8") as f:
        return [line.rstrip("\n") for line in f if line.startswith("ratio ")]


def main():
    message_bench, main_loop_bench, table_py = sys.argv[1:4]
    failures = []

    def check(cond, what):
        if not cond:
            failures.append(what)

    with tempfile.TemporaryDirectory() as folder:
        message = run_suite(message_bench, os.path.join(folder, "message_bench.txt"))
        main_loop = run_suite(main_loop_bench, os.path.join(folder, "main_loop_bench.txt"),
                              "--benchmark_filter=BM_FrameEmpty$")
        with open(os.path.join(folder, "machine.txt"), "w", encoding="utf-8") as f:
            f.write("CPU: test\n")
        table = subprocess.run([sys.executable, table_py, folder, "--markdown"], capture_output=True, text=True,
                               check=True).stdout.splitlines()

    check(len(message) == 2 and len(main_loop) == 2, f"ratio lines: {message + main_loop}")
    rows = [[cell.strip() for cell in row.strip("|").split("|")] for row in table[2:]]
    check(len(rows) == len(message) + len(main_loop), f"{len(rows)} rows for {len(message) + len(main_loop)} lines")
    # The table's suites come bottom layer first: the main loop before the messages.
    expected = [("main_loop_bench", line) for line in main_loop] + [("message_bench", line) for line in message]
    for (suite, line), row in zip(expected, rows):
        m = re.match(r"^ratio (.*?) += +(\S+)(?:  goal (\S+ \S+) (met|NOT MET))?$", line)
        check(m is not None, f"unreadable line {line!r}")
        if m is None:
            continue
        what, value, goal, verdict = m.groups()
        missing = value == "missing"
        check(row == [suite, what, "-" if missing else value, goal or "", "missing" if missing else verdict or ""],
              f"row {row} for line {line!r}")
    check(any(row[3] == "<= 2" and row[4] in ("met", "NOT MET") for row in rows), "no row with a goal and verdict")
    check(all(row[4] == "missing" for row in rows if row[0] == "main_loop_bench"), "a filtered-out ratio has a value")

    for f in failures:
        print("FAIL:", f)
    if failures:
        print("\n".join(table))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
