#!/usr/bin/env python3
"""Fails when a component includes a header of a component it doesn't depend on,
when it declares a dependency that none of its files includes, or when code
outside the drawing components includes SDL, OpenGL or the GUI toolkit.
Components and their declared dependencies come from build/layers.txt."""
import argparse
import os
import re
import sys
import tempfile

DRAWING = {"gui", "wendle_ui", "wendle_editor", "wendle_app", "wendle"}
GRAPHICS = re.compile(r'#\s*include\s*[<"](SDL2?/|SDL[_.]|GL/|GLES|epoxy/|gui/)')
INCLUDE = re.compile(r'#\s*include\s*[<"]([A-Za-z0-9_]+)/')
CODE = (".hpp", ".cpp", ".h", ".c", ".inc")


def read_layers(path):
    layers = {}
    with open(path) as f:
        for line in f:
            if ":" not in line:
                continue
            name, deps = line.split(":", 1)
            layers[name.strip()] = deps.split()
    return layers


def closure(layers, name):
    seen, todo = set(), list(layers.get(name, []))
    while todo:
        dep = todo.pop()
        if dep in seen:
            continue
        seen.add(dep)
        todo.extend(layers.get(dep, []))
    return seen


def check(source, layers):
    problems = []
    for component in sorted(os.listdir(source)):
        folder = os.path.join(source, component)
        if not os.path.isdir(folder):
            continue
        allowed = closure(layers, component) | {component}
        included = set()
        has_code = False
        for dirpath, _, files in os.walk(folder):
            for file in sorted(files):
                if not file.endswith(CODE):
                    continue
                has_code = True
                path = os.path.join(dirpath, file)
                with open(path, errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        where = f"{os.path.relpath(path, source)}:{number}"
                        if GRAPHICS.search(line) and component not in DRAWING:
                            problems.append(f"{where}: {component} may not include graphics or the GUI toolkit: {line.strip()}")
                            continue
                        match = INCLUDE.search(line)
                        if not match or match.group(1) not in layers:
                            continue
                        included.add(match.group(1))
                        if match.group(1) not in allowed:
                            problems.append(f"{where}: {component} includes {match.group(1)} without depending on it")
        # A component still without code has nothing to hold its declared
        # dependencies to yet.
        if not has_code:
            continue
        for dep in layers.get(component, []):
            if dep not in included:
                problems.append(f"{component}: depends on {dep} but none of its files includes it")
    return problems


def self_test():
    with tempfile.TemporaryDirectory() as tmp:
        def put(rel, text):
            os.makedirs(os.path.dirname(os.path.join(tmp, rel)), exist_ok=True)
            with open(os.path.join(tmp, rel), "w") as f:
                f.write(text)
        put("low/a.hpp", '#include "low/b.hpp"\n')
        put("mid/m.cpp", '#include "low/a.hpp"\n#include "top/t.hpp"\n')
        put("top/t.cpp", '#include "low/a.hpp"\n#include <SDL2/SDL.h>\n')
        put("gui/g.cpp", '#include <epoxy/gl.h>\n#include "low/a.hpp"\n')
        put("unused/u.cpp", '#include "low/a.hpp"\n')
        put("empty/CMakeLists.txt", "")
        layers = {"low": [], "mid": ["low"], "top": ["mid"], "gui": ["low"], "unused": ["low", "mid"],
                  "empty": ["low"]}
        problems = check(tmp, layers)
        expect = ["mid/m.cpp:2: mid includes top without depending on it",
                  "top/t.cpp:2: top may not include graphics",
                  "top: depends on mid but none of its files includes it",
                  "unused: depends on mid but none of its files includes it"]
        for e in expect:
            if not any(p.startswith(e) for p in problems):
                print(f"self-test: missed {e!r} in {problems}")
                return False
        if len(problems) != len(expect):
            print(f"self-test: unexpected {problems}")
            return False
    return True


def probe(layers, spec):
    """Checks one file alone under the real layers: spec is
    "component/file.cpp=header/included.hpp"; gives the problems found."""
    rel, header = spec.split("=", 1)
    with tempfile.TemporaryDirectory() as tmp:
        os.makedirs(os.path.dirname(os.path.join(tmp, rel)), exist_ok=True)
        with open(os.path.join(tmp, rel), "w") as f:
            f.write(f'#include "{header}"\n')
        return check(tmp, layers)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source")
    parser.add_argument("--layers", required=True)
    # With these, only the probes run: each file must be refused or pass
    # under the layers given, whether or not its folder exists yet.
    parser.add_argument("--refused", action="append", default=[])
    parser.add_argument("--allowed", action="append", default=[])
    args = parser.parse_args()
    if not self_test():
        return 1
    layers = read_layers(args.layers)
    if args.refused or args.allowed:
        failed = 0
        for spec in args.refused:
            if not probe(layers, spec):
                print(f"probe: {spec} was let through")
                failed += 1
        for spec in args.allowed:
            for problem in probe(layers, spec):
                print(f"probe: {spec}: {problem}")
                failed += 1
        print(f"probes: {failed} failed")
        return 1 if failed else 0
    if not args.source:
        parser.error("--source is needed without probes")
    problems = check(args.source, layers)
    for problem in problems:
        print(problem)
    print(f"layering: {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
