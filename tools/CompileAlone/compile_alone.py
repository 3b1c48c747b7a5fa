#!/usr/bin/env python3
"""Checks that every engine source compiles on its own, with the player's flags.

The test build compiles the engine in batches, where one source's includes stand in for a
neighbour's missing ones; the player's build compiles each source alone. This compiles each
source alone with -fsyntax-only, using the player's own commands (compile_commands.json of a
configured player build folder).

A source passes once for a given input: its text, the text of every engine header it can reach
through its quoted includes, the player's flags and the compiler. Those inputs are hashed into a
ledger committed beside this script, so a source is compiled again only when one of them changed.
The ledger is rewritten after every run: commit it with the change.

usage: compile_alone.py PLAYER_BUILD_DIR [-j JOBS]
"""

import argparse
import concurrent.futures
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_ROOT = os.path.dirname(os.path.dirname(HERE))
LEDGER = os.path.join(HERE, "checked.txt")
INCLUDE = re.compile(rb'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)


def read(path, cache={}):
    if path not in cache:
        with open(path, "rb") as f:
            cache[path] = f.read()
    return cache[path]


def include_dirs(args):
    dirs = []
    for i, a in enumerate(args):
        if a in ("-I", "-isystem") and i + 1 < len(args):
            dirs.append(args[i + 1])
        elif a.startswith("-I") and len(a) > 2:
            dirs.append(a[2:])
    return dirs


def closure(source, dirs, cache={}):
    """Every file of the source tree a source can reach through quoted includes (conditional ones too)."""
    seen = set()
    stack = [source]
    while stack:
        path = stack.pop()
        if path in seen:
            continue
        seen.add(path)
        key = path
        if key not in cache:
            found = []
            for name in INCLUDE.findall(read(path)):
                name = name.decode()
                for base in [os.path.dirname(path)] + dirs:
                    candidate = os.path.normpath(os.path.join(base, name))
                    if os.path.isfile(candidate):
                        if candidate.startswith(SOURCE_ROOT + os.sep):
                            found.append(candidate)
                        break
            cache[key] = found
        stack.extend(cache[key])
    return sorted(seen)


def syntax_command(entry):
    args = shlex.split(entry["command"]) if "command" in entry else list(entry["arguments"])
    out = []
    skip = False
    for a in args:
        if skip:
            skip = False
            continue
        if a == "-o":
            skip = True
            continue
        out.append(a)
    return out + ["-fsyntax-only"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build_dir")
    parser.add_argument("-j", type=int, default=os.cpu_count() or 1)
    opts = parser.parse_args()
    build_dir = os.path.abspath(opts.build_dir)
    with open(os.path.join(build_dir, "compile_commands.json")) as f:
        entries = [e for e in json.load(f)
                   if os.path.abspath(e["file"]).startswith(os.path.join(SOURCE_ROOT, "core", "src") + os.sep)]
    if not entries:
        print("compile-alone: no engine sources in %s/compile_commands.json" % build_dir, file=sys.stderr)
        return 1
    compiler = subprocess.run([syntax_command(entries[0])[0], "--version"], capture_output=True).stdout

    def normalise(text):
        return text.replace(build_dir, "<build>").replace(SOURCE_ROOT, "<src>")

    jobs = []
    for e in entries:
        source = os.path.abspath(e["file"])
        cmd = syntax_command(e)
        h = hashlib.sha256()
        h.update(compiler)
        h.update(normalise(" ".join(cmd)).encode())
        for arg in cmd:
            # The precompiled header's list of headers is generated into the build folder.
            if arg.endswith("cmake_pch.hxx") and os.path.isfile(arg):
                h.update(read(arg))
        for path in closure(source, include_dirs(cmd)):
            h.update(os.path.relpath(path, SOURCE_ROOT).encode() + b"\0")
            h.update(hashlib.sha256(read(path)).digest())
        jobs.append((os.path.relpath(source, SOURCE_ROOT), h.hexdigest(), cmd, e.get("directory", build_dir)))

    known = set()
    if os.path.isfile(LEDGER):
        with open(LEDGER) as f:
            known = {line.split()[0] for line in f if line.strip() and not line.startswith("#")}
    todo = [j for j in jobs if j[1] not in known]
    print("compile-alone: %d of %d engine sources changed since they last compiled alone" % (len(todo), len(jobs)))

    if todo:
        # The player's build precompiles its common headers; without them every source parses them again.
        pch = [t for t in ("CMakeFiles/core.dir/cmake_pch.hxx.gch",)
               if os.path.isfile(os.path.join(build_dir, t.replace(".gch", "")))]
        if pch:
            subprocess.run(["cmake", "--build", build_dir, "--target"] + pch, check=False,
                           stdout=subprocess.DEVNULL)

    def check(job):
        name, digest, cmd, directory = job
        r = subprocess.run(cmd, cwd=directory, capture_output=True, text=True)
        return job, r.returncode, r.stderr

    failed = set()
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, opts.j)) as pool:
        for job, code, err in pool.map(check, todo):
            if code != 0:
                failed.add(job[1])
                print("compile-alone: %s does not compile on its own:\n%s" % (job[0], err), file=sys.stderr)

    lines = ["%s %s" % (j[1], j[0]) for j in sorted(jobs) if j[1] not in failed]
    text = ("# Engine sources that compiled alone with the player's flags, by a hash of their inputs:\n"
            "# written by compile_alone.py; commit it with the change.\n" + "\n".join(lines) + "\n")
    old = read(LEDGER).decode() if os.path.isfile(LEDGER) else ""
    if text != old:
        with open(LEDGER, "w") as f:
            f.write(text)
    if failed:
        print("compile-alone: %d source(s) rely on the batch they are compiled in" % len(failed), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
