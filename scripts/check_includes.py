#!/usr/bin/env python3
"""Fails when what a cold build compiles grows past its recorded ceiling: the
number of source files the components and tests compile (one object each
when built one by one), for each hub header the project headers it pulls in
and the source files that reach it, and for each header of data the toolkit
headers (src/gui) it reaches, which are held at none. The ceilings live in
scripts/include_ceilings.txt, a small margin above what was measured; raise
one only on purpose, in the commit that needs it, and lower it when work makes
the number smaller.

  scripts/check_includes.py [--print]

--print shows the numbers measured now in the ceilings file's form."""
import argparse
import os
import re
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
CEILINGS = os.path.join(ROOT, "scripts", "include_ceilings.txt")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
# Where a quoted include is looked for, after the including file's own folder.
SEARCH = [os.path.join(ROOT, "src"), os.path.join(ROOT, "tests"), ROOT]
# The toolkit's own headers: a header of data (settings, the keymap) reaches
# none of them.
TOOLKIT = os.path.join(ROOT, "src", "gui") + os.sep
SOURCES = (".cpp", ".c")
HEADERS = (".hpp", ".h", ".inc")


def resolve(name, including):
    for folder in [os.path.dirname(including)] + SEARCH:
        path = os.path.normpath(os.path.join(folder, name))
        if os.path.isfile(path):
            return path
    return None


class Includes:
    def __init__(self):
        self.direct = {}

    def of(self, path):
        if path not in self.direct:
            try:
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()
            except OSError:
                text = ""
            found = []
            for name in INCLUDE.findall(text):
                target = resolve(name, path)
                if target and target.startswith(ROOT + os.sep):
                    found.append(target)
            self.direct[path] = found
        return self.direct[path]

    def closure(self, path):
        seen, todo = set(), [path]
        while todo:
            for target in self.of(todo.pop()):
                if target not in seen:
                    seen.add(target)
                    todo.append(target)
        seen.discard(path)
        return seen


def project_sources():
    found = []
    for top in ("src", "tests"):
        for folder, _, files in os.walk(os.path.join(ROOT, top)):
            for name in files:
                if name.endswith(SOURCES):
                    found.append(os.path.join(folder, name))
    return sorted(found)


def read_ceilings():
    ceilings = {}
    with open(CEILINGS) as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            key, value = line.rsplit(None, 1)
            ceilings[key] = int(value)
    return ceilings


def measure(hubs):
    includes = Includes()
    numbers = {}
    sources = project_sources()
    numbers["objects"] = len(sources)
    closures = {source: includes.closure(source) for source in sources}
    for hub in hubs:
        path = os.path.join(ROOT, hub)
        if not os.path.isfile(path):
            continue
        reached = includes.closure(path)
        numbers[f"headers {hub}"] = len(reached)
        numbers[f"units {hub}"] = sum(1 for source in sources if path in closures[source])
        numbers[f"toolkit {hub}"] = sum(1 for header in reached if header.startswith(TOOLKIT))
    return numbers


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--print", action="store_true", help="print the numbers measured now")
    args = parser.parse_args()

    ceilings = read_ceilings()
    hubs = sorted({key.split(None, 1)[1] for key in ceilings if key.startswith(("headers ", "units ", "toolkit "))})
    numbers = measure(hubs)
    if args.print:
        for key in sorted(numbers):
            print(f"{key} {numbers[key]}")
        return 0

    failed = False
    for key, ceiling in sorted(ceilings.items()):
        if key not in numbers:
            print(f"{key}: nothing measured (is the file gone? then drop its ceiling)")
            failed = True
            continue
        value = numbers[key]
        if value > ceiling:
            print(f"{key}: {value}, past its ceiling of {ceiling}")
            failed = True
        else:
            print(f"{key}: {value}, ceiling {ceiling}")
    if failed:
        print("what the build compiles grew: fold the new includes back (forward.hpp, a smaller header), or raise")
        print("the ceiling in scripts/include_ceilings.txt on purpose, in the commit that needs it")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
