#!/usr/bin/env python3
"""Fails when a test skips by any other way than tests/support/skips.hpp: there
a missing tool or reference fails under CI=true, and the few reasons a test may
skip on any machine are listed in one place."""
import os
import re
import sys

SKIP = re.compile(r"\bGTEST_SKIP\b")
ALLOWED = os.path.join("tests", "support", "skips.hpp")
CODE = (".hpp", ".cpp", ".h", ".inc")


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    found = []
    for folder, _, files in os.walk(os.path.join(root, "tests")):
        for name in files:
            if not name.endswith(CODE):
                continue
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, root)
            if relative == ALLOWED:
                continue
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    if SKIP.search(line):
                        found.append(f"{relative}:{number}: GTEST_SKIP outside {ALLOWED}")
    for line in found:
        print(line)
    if found:
        print("use WENDLE_MISSING (what scripts/setup brings) or WENDLE_CANNOT (a reason listed there)")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
