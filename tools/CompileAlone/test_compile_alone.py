#!/usr/bin/env python3
"""The compile-alone check on a small tree of its own: what it compiles again, what it passes, what it fails.

The tree: core/src/main.cpp includes "a.h", which includes "b.h" (two levels down), and <widget.h>,
an engine header of core/include reached through the command's -I. <lib.h> is a library's, in a
folder outside the tree. The compiler is a wrapper that notes each source it checks.

usage: test_compile_alone.py [COMPILER]
"""

import json
import os
import subprocess
import sys
import tempfile
import unittest

TOOL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "compile_alone.py")
COMPILER = "c++"


class CompileAloneTest(unittest.TestCase):
    def setUp(self):
        self._temp = tempfile.TemporaryDirectory()
        self.addCleanup(self._temp.cleanup)
        top = self._temp.name
        self.root = os.path.join(top, "tree")
        self.library = os.path.join(top, "library")
        self.build = os.path.join(self.root, "build")
        self.ledger = os.path.join(self.root, "checked.txt")
        self.calls = os.path.join(top, "calls.txt")
        for folder in ("core/src", "core/include", "build"):
            os.makedirs(os.path.join(self.root, folder))
        os.makedirs(self.library)
        self.write("core/src/main.cpp", '#include "a.h"\n#include <widget.h>\n#include <lib.h>\n'
                                        "int main() { return A + B + WIDGET + LIB; }\n")
        self.write("core/src/a.h", '#pragma once\n#include "b.h"\nconstexpr int A = 1;\n')
        self.write("core/src/b.h", "#pragma once\nconstexpr int B = 2;\n")
        self.write("core/include/widget.h", "#pragma once\nconstexpr int WIDGET = 3;\n")
        with open(os.path.join(self.library, "lib.h"), "w") as f:
            f.write("#pragma once\nconstexpr int LIB = 4;\n")
        self.compiler = os.path.join(top, "cc")
        with open(self.compiler, "w") as f:
            f.write('#!/bin/sh\ncase "$*" in *-fsyntax-only*) echo "$*" >> "%s";; esac\nexec %s "$@"\n'
                    % (self.calls, COMPILER))
        os.chmod(self.compiler, 0o755)
        self.flags = []

    def write(self, relative, text):
        with open(os.path.join(self.root, relative), "w") as f:
            f.write(text)

    def run_tool(self):
        """The tool's exit code and the number of sources it compiled."""
        source = os.path.join(self.root, "core/src/main.cpp")
        command = [self.compiler, "-std=c++17", "-I", os.path.join(self.root, "core/include"),
                   "-isystem", self.library] + self.flags + ["-o", "main.o", "-c", source]
        with open(os.path.join(self.build, "compile_commands.json"), "w") as f:
            json.dump([{"directory": self.build, "command": " ".join(command), "file": source}], f)
        if os.path.exists(self.calls):
            os.remove(self.calls)
        run = subprocess.run([sys.executable, TOOL, self.build, "-j1", "--root", self.root, "--ledger", self.ledger],
                             capture_output=True, text=True)
        self.output = run.stdout + run.stderr
        compiled = 0
        if os.path.exists(self.calls):
            with open(self.calls) as f:
                compiled = len(f.readlines())
        return run.returncode, compiled

    def assertRun(self, code, compiled, what):
        self.assertEqual(self.run_tool(), (code, compiled), "%s\n%s" % (what, self.output))
        if code != 0:
            self.assertIn("core/src/main.cpp does not compile on its own", self.output, what)

    def test_each_change_to_what_the_source_reaches_is_checked_again(self):
        self.assertRun(0, 1, "clean: compiled and passed")
        with open(self.ledger) as f:
            self.assertEqual([l.split()[1] for l in f if not l.startswith("#")], ["core/src/main.cpp"])
        self.assertRun(0, 0, "a ledger hit: nothing compiled")

        self.write("core/src/b.h", "#pragma once\nconstexpr int B = ;\n")
        self.assertRun(1, 1, "a header two levels down broken")
        self.assertRun(1, 1, "the rerun: the failure was not taken for a pass")
        self.write("core/src/b.h", "#pragma once\nconstexpr int B = 2;\n")
        self.assertRun(0, 1, "mended")

        self.write("core/src/a.h", '#pragma once\n#include "b.h"\n#include "c.h"\nconstexpr int A = 1;\n')
        self.write("core/src/c.h", "#pragma once\n")
        self.assertRun(0, 1, "a header added to the chain")
        self.write("core/src/c.h", "#pragma once\nbroken\n")
        self.assertRun(1, 1, "the added header broken")
        self.write("core/src/c.h", "#pragma once\n")
        self.assertRun(0, 1, "mended")

        self.write("core/include/widget.h", "#pragma once\nconstexpr int WIDGET = 3; // changed\n")
        self.assertRun(0, 1, "an engine header reached through <widget.h> and -I changed")
        self.write("core/include/widget.h", "#pragma once\nconstexpr int WIDGET = ;\n")
        self.assertRun(1, 1, "the engine header reached through <widget.h> broken")
        self.write("core/include/widget.h", "#pragma once\nconstexpr int WIDGET = 3;\n")
        self.assertRun(0, 1, "mended")

        self.flags = ["-DFLAG=1"]
        self.assertRun(0, 1, "the flags changed")
        self.flags = ["-DFLAG=1", "-DA="]
        self.assertRun(1, 1, "flags that break the source")

    def test_a_library_header_is_not_hashed(self):
        self.assertRun(0, 1, "clean")
        with open(os.path.join(self.library, "lib.h"), "a") as f:
            f.write("// changed\n")
        self.assertRun(0, 0, "a library's header changed: a ledger hit")


if __name__ == "__main__":
    if len(sys.argv) > 1:
        COMPILER = sys.argv.pop(1)
    unittest.main()
