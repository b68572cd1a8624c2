#!/usr/bin/env python3
"""Turns the benchmarks' JSON report into the README's performance tables (Markdown on stdout).

Every figure is the lowest of the repetitions, with their median in brackets: for the effects and
the engine the counter x_memcpy (the fastest run over the fastest copy of the picture in the same
process), for the codec our speed over zlib's on the same corpus in the same repetition."""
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

    codec = []
    for name in times:
        m = re.match(r"huffman(Encode|Decode)/(\w+)", name)
        if m and f"zlibHuffman{m.group(1)}/{m.group(2)}" in times:
            ours = times[name]
            theirs = times[f"zlibHuffman{m.group(1)}/{m.group(2)}"]
            ratios = [t / o for o, t in zip(ours, theirs)]
            codec.append((m.group(2), m.group(1).lower(), ratios))
    if codec:
        corpora = list(dict.fromkeys(c for c, _, _ in codec))
        print("| corpus | encode vs zlib | decode vs zlib |")
        print("|---|---|---|")
        for corpus in corpora:
            cells = {kind: figure(r, 2) for c, kind, r in codec if c == corpus}
            print(f"| {corpus} | {cells.get('encode', '')} | {cells.get('decode', '')} |")
        print()


if __name__ == "__main__":
    main(sys.argv[1])
