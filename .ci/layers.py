#!/usr/bin/env python3
"""Counts includes that run back up the layers, and include circles.

The folders of src/ stand in one order, each leaning only on those below it:
host < calendar < schedule < log < launch < run < check, and src/main.cpp,
which wires a host to the run, above them all. The one exception is the run
record run/run_context.h, which every step takes. Every product file of src/
is a node (tests may use whatever fixture they need), every include of such a
file that names another one an edge, however it is spelled: "run/x.h",
<run/x.h>, "../run/x.h", "x.h" beside the file, or a header the build
generates from a .in file. Prints the figures; exits 1 on a circle, on an
upward include or on a file in a folder that has no place in the order.
"""
import os
import pathlib
import re
import sys

ORDER = ["host", "calendar", "schedule", "log", "launch", "run", "check"]
TOP = ""  # files directly in src/
EXCEPTION = "run/run_context.h"
LIMIT = 0

top = pathlib.Path(__file__).resolve().parent.parent
root = top / "src"
include = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)

files = sorted(p for p in root.rglob("*")
               if p.suffix in (".h", ".cpp", ".in") and not p.name.endswith("_test.cpp"))
nodes = {p.relative_to(root).as_posix().removesuffix(".in"): p for p in files}

# Headers the build writes from src/**/*.in, by the path they are included as.
generated = {}
configure = re.compile(r'configure_file\(\s*src/(\S+)\.in\s+\$\{CMAKE_CURRENT_BINARY_DIR\}'
                       r'/generated/(\S+?)[\s)]')
for source, target in configure.findall((top / "CMakeLists.txt").read_text(encoding="utf-8")):
    generated[target] = source


def resolve(name, quoted, spelled):
    """The node an include names, or None for a header from elsewhere."""
    candidates = []
    if quoted:  # the compiler looks beside the including file first
        candidates.append(os.path.normpath(os.path.join(os.path.dirname(name), spelled)))
    candidates.append(os.path.normpath(spelled))
    for candidate in candidates:
        candidate = pathlib.PurePath(candidate).as_posix()
        if candidate in nodes:
            return candidate
        if candidate in generated:
            return generated[candidate]
    return None


edges = {}
for name, path in nodes.items():
    targets = []
    for quote, spelled in include.findall(path.read_text(encoding="utf-8", errors="replace")):
        target = resolve(name, quote == '"', spelled)
        if target is not None and target != name:
            targets.append(target)
    edges[name] = targets


def layer(name):
    return name.split("/", 1)[0] if "/" in name else TOP


def rank(name):
    folder = layer(name)
    return len(ORDER) if folder == TOP else ORDER.index(folder)


unplaced = sorted(n for n in nodes if layer(n) != TOP and layer(n) not in ORDER)
if unplaced:
    for name in unplaced:
        print(f"  no place in the layer order: {name}")
    sys.exit(1)

upward = [(a, b) for a, targets in edges.items() for b in targets
          if b != EXCEPTION and rank(b) > rank(a)]


def strongly_connected(graph):
    """Groups of more than one vertex that reach each other (Tarjan)."""
    index, low, stack, on_stack, groups = {}, {}, [], set(), []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on_stack.add(v)
        for w in graph[v]:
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
                groups.append(sorted(group))

    for v in graph:
        if v not in index:
            visit(v)
    return groups


sys.setrecursionlimit(10000)
circles = strongly_connected(edges)
# Folders, with the run record standing apart: every step takes it, and it
# takes what the steps share, so through it any two folders would meet.
folders = {layer(n): set() for n in nodes if n != EXCEPTION}
for a, targets in edges.items():
    for b in targets:
        if EXCEPTION not in (a, b) and layer(a) != layer(b):
            folders[layer(a)].add(layer(b))
folder_circles = strongly_connected(folders)

print(f"files: {len(nodes)}, includes: {sum(len(t) for t in edges.values())}, "
      f"upward includes: {len(upward)} (limit {LIMIT}), circles: {len(circles)}, "
      f"folder circles: {len(folder_circles)}")
print(f"  order: {' < '.join(ORDER)} < src/*, except {EXCEPTION}")
for a, b in upward:
    print(f"  up: {a} -> {b}")
for group in circles:
    print(f"  circle: {' -> '.join(group)}")
for group in folder_circles:
    print(f"  folder circle: {' -> '.join(group)}")
sys.exit(1 if circles or folder_circles or len(upward) > LIMIT else 0)
