#!/usr/bin/env python3
"""Fails when a test sleeps where tests/support/sleeps.txt doesn't say why: a
test that sleeps and then asserts that nothing happened can't fail under load
and can miss the fault it names. Each file that sleeps is listed there with
the number of sleeps it makes and the reason; a file that sleeps more, or
less, than listed fails, and so does a listed file that's gone."""
import os
import re
import sys

SLEEP = re.compile(r"\b(sleep_for|sleep_until|usleep|nanosleep)\s*\(")
LIST = os.path.join("tests", "support", "sleeps.txt")
SUPPORT = os.path.join("tests", "support") + os.sep
CODE = (".hpp", ".cpp", ".h", ".inc")


def listed(root):
    counts = {}
    with open(os.path.join(root, LIST), encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            parts = line.split(" ", 2)
            if len(parts) < 3 or not parts[1].isdigit() or not parts[2].strip():
                raise SystemExit(f"{LIST}:{number}: want 'PATH COUNT REASON'")
            counts[parts[0]] = int(parts[1])
    return counts


def found(root):
    counts = {}
    for folder, _, files in os.walk(os.path.join(root, "tests")):
        for name in files:
            if not name.endswith(CODE):
                continue
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, root)
            if relative.startswith(SUPPORT):
                continue
            with open(path, encoding="utf-8", errors="replace") as f:
                n = len(SLEEP.findall(f.read()))
            if n:
                counts[relative] = n
    return counts


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    want = listed(root)
    have = found(root)
    problems = []
    for path, n in sorted(have.items()):
        if path not in want:
            problems.append(f"{path}: sleeps {n} times and isn't in {LIST}")
        elif want[path] != n:
            problems.append(f"{path}: sleeps {n} times, {LIST} says {want[path]}")
    for path in sorted(set(want) - set(have)):
        problems.append(f"{path}: listed in {LIST} but sleeps nowhere (or is gone)")
    for line in problems:
        print(line)
    if problems:
        print("wait for the result itself (tests/support/eventually.hpp), or list the sleep with its reason")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
