#!/usr/bin/env python3
"""Counts includes that run back up the layers, and include circles.

Lower layers (host, calendar, schedule) must not lean on the higher ones
(run, launch, log). Every product file of src/ is a node (tests may use
whatever fixture they need), every #include "..." of such a file an edge. Prints the figures; exits 1 on a circle or when the
upward includes reach the limit.
"""
import pathlib
import re
import sys

LOWER = {"host", "calendar", "schedule"}
HIGHER = {"run", "launch", "log"}
LIMIT = 5

root = pathlib.Path(__file__).resolve().parent.parent / "src"
include = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)

files = sorted(p for p in root.rglob("*")
               if p.suffix in (".h", ".cpp", ".in") and not p.name.endswith("_test.cpp"))
nodes = {p.relative_to(root).as_posix().removesuffix(".in"): p for p in files}
edges = {}
for name, path in nodes.items():
    targets = include.findall(path.read_text(encoding="utf-8", errors="replace"))
    edges[name] = [t for t in targets if t in nodes and t != name]


def layer(name):
    return name.split("/", 1)[0] if "/" in name else ""


upward = [(a, b) for a, targets in edges.items() for b in targets
          if layer(a) in LOWER and layer(b) in HIGHER]

# Circles: strongly connected groups of more than one file (Tarjan).
index, low, stack, on_stack, circles = {}, {}, [], set(), []


def visit(v):
    index[v] = low[v] = len(index)
    stack.append(v)
    on_stack.add(v)
    for w in edges[v]:
        if w not in index:
            visit(w)
            low[v] = min(low[v], low[w])
        elif w in on_stack:
            low[v] = min(low[v], index[w])
    if low[v] == index[v]:
        group = []
        while True:
            w = stack.pop()
            on_stack.discard(w)
            group.append(w)
            if w == v:
                break
        if len(group) > 1:
            circles.append(sorted(group))


sys.setrecursionlimit(10000)
for v in nodes:
    if v not in index:
        visit(v)

print(f"files: {len(nodes)}, includes: {sum(len(t) for t in edges.values())}, "
      f"upward includes: {len(upward)} (limit below {LIMIT}), circles: {len(circles)}")
for a, b in upward:
    print(f"  up: {a} -> {b}")
for group in circles:
    print(f"  circle: {' -> '.join(group)}")
sys.exit(1 if circles or len(upward) >= LIMIT else 0)
