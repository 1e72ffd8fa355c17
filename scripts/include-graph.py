#!/usr/bin/env python3
"""The include graph of the mirelle tool by wing: files and lines per wing,
includes between wings, and any include that runs from a wing to one it
may not see (tools/CMakeLists.txt's tool_wing_sees_* lists). Exit status 1
when one does."""
import collections
import pathlib
import re
import sys

root = pathlib.Path(__file__).resolve().parent.parent
tool = root / "tools" / "mirelle"
cmake = (root / "tools" / "CMakeLists.txt").read_text()
sees = {m.group(1): m.group(2).split()
        for m in re.finditer(r"set\(tool_wing_sees_(\w+) ([^)]*)\)", cmake)}
files = collections.Counter()
lines = collections.Counter()
edges = collections.Counter()
upward = []
for path in sorted(tool.rglob("*")):
    if path.suffix not in (".h", ".cpp"):
        continue
    wing = path.parent.name
    files[wing] += 1
    text = path.read_text(encoding="utf-8")
    lines[wing] += text.count("\n")
    for target in re.findall(r'#include "tools/mirelle/(\w+)/', text):
        edges[(wing, target)] += 1
        if target not in sees.get(wing, []):
            upward.append(f"{path.relative_to(root)} includes {target}/")
order = list(sees)
print(f"{sum(files.values())} files, {sum(lines.values())} lines, "
      f"{len(order)} wings, {sum(edges.values())} includes between tool files")
for wing in order:
    print(f"  {wing:<11} {files[wing]:>3} files {lines[wing]:>5} lines  sees "
          + " ".join(w for w in sees[wing] if w != wing))
print("includes between wings (from -> to: count):")
for (a, b), n in sorted(edges.items(), key=lambda e: (order.index(e[0][0]), order.index(e[0][1]))):
    if a != b:
        print(f"  {a} -> {b}: {n}")
print(f"within wings: {sum(n for (a, b), n in edges.items() if a == b)}")
if upward:
    print("includes that run back up:")
    print("\n".join("  " + u for u in upward))
    sys.exit(1)
print("none runs back up")
