#!/usr/bin/env python3
"""Prints the median frame_ms of a rendering benchmark's frames.csv as a Markdown table: one row per scene,
view, art and path, one column per viewport."""

import csv
import statistics
import sys
from collections import defaultdict


def main(path):
    times = defaultdict(list)
    viewports = []
    rows = []
    with open(path, newline="") as file:
        for row in csv.DictReader(file):
            viewport = f"{row['viewport_width']}x{row['viewport_height']}"
            if viewport not in viewports:
                viewports.append(viewport)
            key = (row["scene"], row["view"], row["art"], row["path"])
            if key not in rows:
                rows.append(key)
            times[key, viewport].append(float(row["frame_ms"]))
    print("| scene | view | art | path | " + " | ".join(viewports) + " |")
    print("|---|---|---|---|" + "---:|" * len(viewports))
    for key in rows:
        cells = [f"{statistics.median(times[key, v]):.1f}" if times[key, v] else "" for v in viewports]
        print("| " + " | ".join(key) + " | " + " | ".join(cells) + " |")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "frames.csv")
