#!/usr/bin/env python3
"""Turns perf's call stacks of a whole-show capture into the frame's cost breakdown (Markdown).

Every sample of the main loop goes to one operation: inside renderFrame, the outermost frame
that is an operation declared in effects/effects.h, engine3d/engine3d.h or shell/shell.h (or
the sequencer's tick), else the step of the frame it ran in; outside it, the song's rendering
(musicPoll) or the loop's other work. Samples before and after the loop are start-up and exit.
Usage: show_profile.py STACKS CAPTURE_LOG FREQUENCY"""
import collections
import os
import re
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
DECLARATION = re.compile(r"^(?:inline )?(?:void|bool|int|double|uint8_t|int32_t) ([a-zA-Z0-9]+)\(", re.M)


def declared(path):
    with open(os.path.join(ROOT, path)) as f:
        return set(DECLARATION.findall(f.read()))


PARTS = [("effects", declared("effects/effects.h")), ("3D engine", declared("engine3d/engine3d.h")),
         ("presentation", declared("shell/shell.h")), ("timeline", {"sequencerTick"})]
OPERATIONS = {name: part for part, names in PARTS for name in names}


def plain(name):
    """A frame's function without arguments, template arguments or anonymous namespace."""
    name = name.replace("(anonymous namespace)::", "")
    name = re.sub(r"\(.*", "", name)
    while "<" in name:
        reduced = re.sub(r"<[^<>]*>", "", name)
        if reduced == name:
            name = name.split("<")[0]  # template arguments cut short with the argument list
            break
        name = reduced
    return name.strip()


def samples(path):
    """Each sample as a list of (function, library) from the leaf to the root."""
    with open(path) as f:
        text = f.read()
    for block in text.split("\n\n"):
        frames = []
        for line in block.strip().split("\n"):
            m = re.match(r"\s*[0-9a-f]+ (.*?)(?: \(inlined\))?(?: \(([^()]*)\))?$", line)
            if m:
                frames.append((plain(m.group(1)), os.path.basename(m.group(2) or "")))
        if frames:
            yield frames


def attribute(frames):
    names = [f for f, _ in frames]
    if "renderFrame" in names:
        above = names[: len(names) - 1 - names[::-1].index("renderFrame")]
        for name in reversed(above):
            if name in OPERATIONS:
                return name, OPERATIONS[name]
        step = above[-1] if above else "renderFrame"
        return f"{step} (own work)", "frame steps"
    if "musicPoll" in names:
        return "song rendered in lockstep (libopenmpt, muted)", "offline backend"
    if "mainLoopPass" in names:
        above = names[: names.index("mainLoopPass")]
        return f"{above[-1] if above else 'mainLoopPass'} (loop)", "main loop"
    return None, None


def main(stacks, capture, frequency):
    with open(capture) as f:
        m = re.search(r"(\d+) frames, [\d.]+ s of show in ([\d.]+) s wall time", f.read())
    if not m:
        sys.exit("show_profile: the capture printed no summary")
    frames = int(m.group(1))
    count = collections.Counter()
    part = {}
    inner = collections.defaultdict(collections.Counter)
    outside = 0
    for sample in samples(stacks):
        operation, where = attribute(sample)
        if operation is None:
            outside += 1
            continue
        count[operation] += 1
        part[operation] = where
        leaf, library = sample[0]
        inner[operation][leaf if not library.startswith("lib") or library.startswith("libquell") else
                         f"{leaf} ({library.split('.so')[0]})"] += 1
    total = sum(count.values())
    if total == 0:
        sys.exit("show_profile: no samples of the main loop")
    perFrame = 1e6 / frequency / frames  # microseconds of one sample, spread over the frames
    print(f"{frames} frames, {total} samples in the main loop at {frequency:g} per second "
          f"({outside} more in start-up and exit)")
    print()
    print("| operation | part | share of a frame | us a frame | hottest inner function |")
    print("|---|---|---|---|---|")
    for operation, n in count.most_common():
        hottest, h = inner[operation].most_common(1)[0]
        print(f"| `{operation}` | {part[operation]} | {100 * n / total:.1f} % | {n * perFrame:.0f} | "
              f"{hottest} ({100 * h / n:.0f} %) |")
    print()
    byPart = collections.Counter()
    for operation, n in count.items():
        byPart[part[operation]] += n
    print("| part | share of a frame |")
    print("|---|---|")
    for where, n in byPart.most_common():
        print(f"| {where} | {100 * n / total:.1f} % |")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], float(sys.argv[3]))
