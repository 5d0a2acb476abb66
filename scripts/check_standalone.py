#!/usr/bin/env python3
"""Checks that source files compile on their own, outside the unity batches the build makes.

A unity batch compiles several files as one, so a file that leans on an include of the file before
it builds there and fails alone (or in another batch).  For each file given (or each .cpp below a
folder given) this runs the compile command of its target from the build's compile_commands.json
with -fsyntax-only, without the precompiled header, and lists the files that fail.

    python3 scripts/check_standalone.py [--build build] [--jobs 4] app forms/toolpath/uiDrillForm.cpp
"""
import argparse
import concurrent.futures
import json
import os
import shlex
import subprocess
import sys

# Arguments that name the batch's output or its precompiled header, each with its value.
SKIPPED_WITH_VALUE = {"-o", "-include", "-Xclang", "-MF", "-MT", "-MQ"}
SKIPPED = {"-c", "-MD"}


def command_for(source, commands):
    """The compile command of the target that holds `source`, as a list, and its folder."""
    for entry in commands:
        if entry["file"].endswith("/" + source):
            return shlex.split(entry["command"]), entry["directory"], entry["file"]
    folder = os.path.dirname(source)
    for entry in commands:
        if ("/" + folder + "/CMakeFiles/") in entry["file"] and "/Unity/" in entry["file"]:
            return shlex.split(entry["command"]), entry["directory"], entry["file"]
    return None


def syntax_only(arguments, compiled):
    kept, skip = [], False
    for argument in arguments:
        if skip:
            skip = False
        elif argument in SKIPPED_WITH_VALUE:
            skip = True
        elif argument in SKIPPED or argument == compiled or argument.startswith("-include"):
            continue
        elif "cmake_pch" in argument:
            continue
        else:
            kept.append(argument)
    return kept + ["-fsyntax-only"]


def check(source, commands, root):
    found = command_for(source, commands)
    if not found:
        return source, False, "no compile command for its folder"
    arguments, directory, compiled = found
    run = subprocess.run(syntax_only(arguments, compiled) + [os.path.join(root, source)], cwd=directory,
                         capture_output=True, text=True)
    errors = [line for line in run.stderr.splitlines() if "error" in line]
    return source, run.returncode == 0, "\n".join(errors[:5])


def sources(paths, root):
    for path in paths:
        full = os.path.join(root, path)
        if os.path.isdir(full):
            for name in sorted(os.listdir(full)):
                if name.endswith(".cpp"):
                    yield os.path.join(path.rstrip("/"), name)
        else:
            yield path


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("paths", nargs="+", help="source files or folders, relative to the repository")
    parser.add_argument("--build", default="build", help="the configured build folder")
    parser.add_argument("--jobs", type=int, default=4)
    options = parser.parse_args()
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    with open(os.path.join(root, options.build, "compile_commands.json")) as file:
        commands = json.load(file)
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(options.jobs) as pool:
        for source, ok, errors in pool.map(lambda s: check(s, commands, root), sources(options.paths, root)):
            if not ok:
                failed += 1
                print(f"{source}: does not compile alone\n{errors}")
    print(f"standalone: {failed} file(s) fail" if failed else "standalone: every file compiles alone")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
