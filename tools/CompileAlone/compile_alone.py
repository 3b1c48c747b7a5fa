#!/usr/bin/env python3
"""Checks that every engine source compiles on its own, with the player's flags.

The test build compiles the engine in batches, where one source's includes stand in for a
neighbour's missing ones; the player's build compiles each source alone. This compiles each
source alone with -fsyntax-only, using the player's own commands (compile_commands.json of a
configured player build folder).

A source passes once for a given input: its text, the text of every engine header it can reach
(through quoted includes, and through angle includes found in the command's -I folders inside the
source tree), the player's flags and the compiler. System and library headers are not hashed. Those
inputs are hashed into a ledger committed beside this script, so a source is compiled again only
when one of them changed. The ledger is rewritten after every run: commit it with the change.

usage: compile_alone.py PLAYER_BUILD_DIR [-j JOBS] [--root SOURCE_TREE] [--ledger FILE]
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
INCLUDE = re.compile(rb'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)', re.MULTILINE)


def read(path, cache={}):
    if path not in cache:
        with open(path, "rb") as f:
            cache[path] = f.read()
    return cache[path]


def include_dirs(args, directory):
    """The command's include folders in the compiler's search order: -I, then -isystem."""
    quote, system = [], []
    for i, a in enumerate(args):
        if a in ("-I", "-isystem") and i + 1 < len(args):
            (quote if a == "-I" else system).append(args[i + 1])
        elif a.startswith("-I") and len(a) > 2:
            quote.append(a[2:])
        elif a.startswith("-isystem") and len(a) > 8:
            system.append(a[8:])
    return tuple(os.path.normpath(os.path.join(directory, d)) for d in quote + system)


def closure(source, dirs, root, cache={}):
    """Every file of the source tree a source can reach through its includes (conditional ones too):
    a quoted one from its own folder first, either kind through the include folders; a header found
    outside the tree (the system's, a library's) is left out, with what it includes."""
    seen = set()
    stack = [source]
    while stack:
        path = stack.pop()
        if path in seen:
            continue
        seen.add(path)
        key = (path, dirs)
        if key not in cache:
            found = []
            for quoted, angled in INCLUDE.findall(read(path)):
                name = (quoted or angled).decode()
                bases = ((os.path.dirname(path),) if quoted else ()) + dirs
                for base in bases:
                    candidate = os.path.normpath(os.path.join(base, name))
                    if os.path.isfile(candidate):
                        if candidate.startswith(root + os.sep):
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
    # Another tree and ledger: the tool's own test runs it on a small tree of its own.
    parser.add_argument("--root", default=SOURCE_ROOT)
    parser.add_argument("--ledger", default=LEDGER)
    opts = parser.parse_args()
    build_dir = os.path.abspath(opts.build_dir)
    root = os.path.abspath(opts.root)
    ledger = os.path.abspath(opts.ledger)
    with open(os.path.join(build_dir, "compile_commands.json")) as f:
        entries = [e for e in json.load(f)
                   if os.path.abspath(e["file"]).startswith(os.path.join(root, "core", "src") + os.sep)]
    if not entries:
        print("compile-alone: no engine sources in %s/compile_commands.json" % build_dir, file=sys.stderr)
        return 1
    compiler = subprocess.run([syntax_command(entries[0])[0], "--version"], capture_output=True).stdout

    def normalise(text):
        return text.replace(build_dir, "<build>").replace(root, "<src>")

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
        directory = e.get("directory", build_dir)
        for path in closure(source, include_dirs(cmd, directory), root):
            h.update(os.path.relpath(path, root).encode() + b"\0")
            h.update(hashlib.sha256(read(path)).digest())
        jobs.append((os.path.relpath(source, root), h.hexdigest(), cmd, directory))

    known = set()
    if os.path.isfile(ledger):
        with open(ledger) as f:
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
    old = read(ledger).decode() if os.path.isfile(ledger) else ""
    if text != old:
        with open(ledger, "w") as f:
            f.write(text)
    if failed:
        print("compile-alone: %d source(s) rely on the batch they are compiled in" % len(failed), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
