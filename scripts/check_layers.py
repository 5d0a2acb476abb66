#!/usr/bin/env python3
"""Fails, naming each one, on an #include that runs upward between the source folders.

The layer order is the README's layout table, lowest layer first: each row names its folders in
backticks in the first column.  A source file may include headers of its own folder and of the
folders of earlier rows; a folder not in the table belongs to the nearest folder above it that
is (app/document/fuzz to app/document).  tests/ and bench/ sit on top and are not checked.

With --cycles FOLDER it instead lists the include circles among FOLDER's units (a unit is a
header with its source file of the same name): each group of units that reach each other
through includes, largest first.  The layer check cannot see these, as they stay in one folder.

Usage: scripts/check_layers.py [README]                (run from the repository's root)
       scripts/check_layers.py --cycles FOLDER [README]
"""
import os
import re
import subprocess
import sys

UNCHECKED = ("tests/", "bench/", "data/")


def layer_order(readme):
    ranks = {}
    in_layout = False
    rank = 0
    with open(readme, encoding="utf-8") as text:
        for line in text:
            if line.startswith("## "):
                in_layout = line.strip() == "## Layout"
                continue
            if not in_layout or not line.startswith("| `"):
                continue
            first_column = line.split("|")[1]
            for folder in re.findall(r"`([^`]+)/`", first_column):
                ranks[folder] = rank
            rank += 1
    return ranks


def folder_of(path, ranks):
    folder = os.path.dirname(path)
    while folder and folder not in ranks:
        folder = os.path.dirname(folder)
    return folder


INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def tracked_sources():
    listing = subprocess.run(["git", "ls-files", "-z", "--", "*.cpp", "*.h", ":!:import/dwg/node_modules/**"],
                             capture_output=True, text=True, check=True).stdout
    return [path for path in listing.split("\0") if path]


def unit_of(path):
    return os.path.splitext(path)[0]


def include_graph(folder):
    """Edges between the units of one folder (and its subfolders), by their quoted includes."""
    prefix = folder.rstrip("/") + "/"
    files = [path for path in tracked_sources() if path.startswith(prefix)]
    units = {unit_of(path) for path in files}
    edges = {unit: set() for unit in units}
    for path in files:
        here = os.path.dirname(path)
        with open(path, encoding="utf-8", errors="replace") as text:
            for line in text:
                match = INCLUDE.match(line)
                if not match:
                    continue
                name = match.group(1)
                # Includes are written from the root, or beside the including file.
                for candidate in (name, os.path.normpath(os.path.join(here, name))):
                    target = unit_of(candidate)
                    if target in units and target != unit_of(path):
                        edges[unit_of(path)].add(target)
                        break
    return edges


def strongly_connected(edges):
    """Tarjan's algorithm, iterative so deep include chains cannot overflow the stack."""
    index, low, on_stack, stack, groups = {}, {}, set(), [], []
    counter = 0
    for root in sorted(edges):
        if root in index:
            continue
        work = [(root, iter(sorted(edges[root])))]
        index[root] = low[root] = counter
        counter += 1
        stack.append(root)
        on_stack.add(root)
        while work:
            node, children = work[-1]
            child = next(children, None)
            if child is not None:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(edges[child]))))
                elif child in on_stack:
                    low[node] = min(low[node], index[child])
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                group = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    group.append(member)
                    if member == node:
                        break
                if len(group) > 1:
                    groups.append(sorted(group))
    return sorted(groups, key=lambda group: (-len(group), group))


def report_cycles(folder):
    edges = include_graph(folder)
    groups = strongly_connected(edges)
    in_circles = sum(len(group) for group in groups)
    print(f"{folder}: {len(edges)} units, {len(groups)} include circles holding {in_circles} units")
    for group in groups:
        print(f"  circle of {len(group)}: " + " ".join(os.path.relpath(unit, folder) for unit in group))
    return 0


def main():
    if len(sys.argv) > 2 and sys.argv[1] == "--cycles":
        return report_cycles(sys.argv[2])
    readme = sys.argv[1] if len(sys.argv) > 1 else "README.md"
    ranks = layer_order(readme)
    if not ranks:
        print(f"check_layers: no layout table in {readme}", file=sys.stderr)
        return 2
    files = tracked_sources()
    include = re.compile(r'^\s*#\s*include\s+"([^"]+/[^"]+)"')
    upward = []
    for path in files:
        if not path or path.startswith(UNCHECKED):
            continue
        source = folder_of(path, ranks)
        if not source:
            upward.append(f"{path}: its folder is not in the layout table of {readme}")
            continue
        with open(path, encoding="utf-8", errors="replace") as text:
            for number, line in enumerate(text, 1):
                match = include.match(line)
                if not match:
                    continue
                target = folder_of(match.group(1), ranks)
                if target and ranks[target] > ranks[source]:
                    upward.append(f"{path}:{number}: {source}/ includes {match.group(1)} of {target}/, a higher layer")
    if upward:
        print("These includes run upward against the layer order of the README's layout table:",
              file=sys.stderr)
        for entry in upward:
            print("  " + entry, file=sys.stderr)
        return 1
    print(f"layers: every include runs downward ({len(ranks)} folders)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
