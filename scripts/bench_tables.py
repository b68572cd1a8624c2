#!/usr/bin/env python3
"""Turns the benchmarks' JSON report into docs/performance.md's tables (Markdown on stdout).

Every figure is the lowest of the repetitions, with their median in brackets: for the effects and
the engine the counter x_memcpy (the fastest run over the fastest copy of the picture in the same
process), for the codec x_zlib (zlib's fastest time over ours on the same corpus in the same repetition)."""
import json
import re
import statistics
import sys
from collections import defaultdict


def figure(values, digits=1):
    low = min(values)
    median = statistics.median(values)
    return f"{low:.{digits}f} ({median:.{digits}f})"


def main(path):
    with open(path) as f:
        report = json.load(f)
    runs = [b for b in report["benchmarks"] if b.get("run_type") == "iteration"]
    counters = defaultdict(list)  # name -> x_memcpy of each repetition
    times = defaultdict(list)     # name -> real time of each repetition
    for b in runs:
        if "x_memcpy" in b:
            counters[b["run_name"]].append(b["x_memcpy"])
        times[b["run_name"]].append(b["real_time"])

    # Effects: BM_Effects/<build>/<operation>, one column per build.
    effects = defaultdict(dict)
    builds = []
    for name, values in counters.items():
        m = re.match(r"BM_Effects/([^/]+)/(.+)", name)
        if m:
            build, operation = m.groups()
            effects[operation][build] = values
            if build not in builds:
                builds.append(build)
    order = {"plain": 0, "baseline": 0, "v2": 1, "wide": 2}
    builds.sort(key=lambda b: order.get(b, 9))
    if effects:
        print("| operation | " + " | ".join(builds) + " |")
        print("|---|" + "---|" * len(builds))
        for operation in effects:
            cells = [figure(effects[operation][b]) if b in effects[operation] else "" for b in builds]
            print(f"| `{operation}` | " + " | ".join(cells) + " |")
        print()

    engine = [(n, v) for n, v in counters.items() if n.startswith("BM_draw")]
    if engine:
        print("| engine pass | x memcpy |")
        print("|---|---|")
        for name, values in engine:
            print(f"| `{name[3:]}` | {figure(values)} |")
        print()

    # The codec: BM_Huffman/<encode|decode>/<corpus>, counter x_zlib (our speed over zlib's).
    codec = defaultdict(dict)
    for b in runs:
        m = re.match(r"BM_Huffman/(encode|decode)/(\w+)", b["run_name"])
        if m and "x_zlib" in b:
            codec[m.group(2)].setdefault(m.group(1), []).append(b["x_zlib"])
    if codec:
        print("| corpus | encode vs zlib | decode vs zlib |")
        print("|---|---|---|")
        for corpus, kinds in codec.items():
            cells = [figure(kinds[k], 2) if k in kinds else "" for k in ("encode", "decode")]
            print(f"| {corpus} | " + " | ".join(cells) + " |")
        print()

if __name__ == "__main__":
    main(sys.argv[1])
