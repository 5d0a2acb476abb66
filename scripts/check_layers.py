#!/usr/bin/env python3
"""Fails, naming each one, on an #include that runs upward between the source folders.

The layer order is the README's layout table, lowest layer first: each row names its folders in
backticks in the first column.  A source file may include headers of its own folder and of the
folders of earlier rows; a folder not in the table belongs to the nearest folder above it that
is (app/document/fuzz to app/document).  tests/ and bench/ sit on top and are not checked.

Usage: scripts/check_layers.py [README]   (run from the repository's root)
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


def main():
    readme = sys.argv[1] if len(sys.argv) > 1 else "README.md"
    ranks = layer_order(readme)
    if not ranks:
        print(f"check_layers: no layout table in {readme}", file=sys.stderr)
        return 2
    files = subprocess.run(["git", "ls-files", "-z", "--", "*.cpp", "*.h", ":!:import/dwg/node_modules/**"],
                           capture_output=True, text=True, check=True).stdout.split("\0")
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
