#!/usr/bin/env python3
"""Min, median and max of each command in a hyperfine JSON export, and how
many times faster the first command is than each other one; the bar and
goal apply to the median against the peer named. Exits 1 when that median
falls below the bar (after printing every figure).

usage: ratios.py times.json PEER BAR GOAL
"""
import json
import statistics
import sys


def main():
    path, judged, bar, goal = sys.argv[1], sys.argv[2], float(sys.argv[3]), float(sys.argv[4])
    with open(path) as f:
        results = json.load(f)["results"]
    if judged not in [r["command"] for r in results]:
        sys.exit("ratios.py: no command named %s in %s" % (judged, path))
    figures = {}
    below = False
    for r in results:
        times = [t * 1000 for t in r["times"]]
        figures[r["command"]] = (min(times), statistics.median(times), max(times))
        print("%-10s min %7.2f ms  median %7.2f ms  max %7.2f ms  (%d runs)"
              % ((r["command"],) + figures[r["command"]] + (len(times),)))
    tool = results[0]["command"]
    for peer in [r["command"] for r in results[1:]]:
        ratio = [figures[peer][i] / figures[tool][i] for i in range(3)]
        line = "%s vs %s: %.1fx at the min, %.1fx at the median, %.1fx at the max" % (tool, peer, *ratio)
        if peer == judged:
            verdict = "goal met" if ratio[1] >= goal else "bar met" if ratio[1] >= bar else "BELOW BAR"
            below = verdict == "BELOW BAR"
            line += " (bar %gx, goal %gx on the median: %s)" % (bar, goal, verdict)
        print(line)
    return 1 if below else 0


sys.exit(main())
