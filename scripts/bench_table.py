#!/usr/bin/env python3
"""The table of scripts/bench.sh: every ratio the benchmark suites measure, with its goal.

Collects the ratio lines each suite prints after its runs (bench/common/ratio_report.h) from the console
outputs bench.sh keeps (RESULTS/<suite>.txt) and prints them as one table: suite, what is compared, the
ratio, the goal and whether it is met. Every ratio, its two figures and its goal are defined in its suite;
this script only collects and formats them. Suites come in the order below (the module's layers, bottom
up), any other suite after them by name.

usage: bench_table.py RESULTS_DIR [--markdown]
"""
import os
import re
import sys

ORDER = ["main_loop_bench", "message_bench", "bundle_bench", "gltf_bench", "resource_bench", "avatar_bench",
         "render_bench", "morph_bench", "face_bench", "face_smoothing_bench", "chatroom_bench",
         "download_cache_bench"]

# ratio <what> = <value> [goal <op> <limit> met|NOT MET]   or   ratio <what> = missing
LINE = re.compile(r"^ratio (?P<what>.*?) += +(?:missing|(?P<value>\S+)(?:  goal (?P<goal>\S+ \S+) (?P<verdict>.+))?)$")


def read_ratios(path):
    """The suite's ratio lines as (what, value text or None, goal text, verdict)."""
    out = []
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            m = LINE.match(line.rstrip("\n"))
            if m:
                missing = m["value"] is None
                out.append((m["what"], m["value"], m["goal"] or "", "missing" if missing else m["verdict"] or ""))
    return out


def rows(folder):
    suites = [name[:-4] for name in os.listdir(folder) if name.endswith(".txt") and name != "machine.txt"]
    suites.sort(key=lambda s: (ORDER.index(s) if s in ORDER else len(ORDER), s))
    out = []
    for suite in suites:
        ratios = read_ratios(os.path.join(folder, suite + ".txt"))
        if not ratios:
            out.append((suite, "(no ratio lines: the suite failed or was cut short)", None, "", "missing"))
        out.extend((suite, what, value, goal, verdict) for what, value, goal, verdict in ratios)
    return out


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    markdown = "--markdown" in sys.argv
    table = rows(args[0])
    if markdown:
        print("| suite | what | ratio | goal | |")
        print("|---|---|---:|---|---|")
        for suite, what, value, goal, verdict in table:
            print(f"| {suite} | {what} | {value or '-'} | {goal} | {verdict} |")
    else:
        w = max((len(r[1]) for r in table), default=4)
        print(f"{'suite':<20} {'what':<{w}} {'ratio':>9}  {'goal':<7} ")
        for suite, what, value, goal, verdict in table:
            print(f"{suite:<20} {what:<{w}} {value or '-':>9}  {goal:<7} {verdict}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
