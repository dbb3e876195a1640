#!/usr/bin/env python3
"""Answers the find tests' cases with Python's re.subn, an independent engine.

Reads a JSON list of {text, find, replace, match_case} and writes a list of
{text, count}: the find is a regular expression in multi-line mode, ignoring
case unless match_case; "$n", "${n}", "${name}", "$name" and "$$" in the
replacement become Python's group references.
"""
import json
import re
import sys

REFERENCE = re.compile(r"\$(\$|\{([^}]*)\}|([A-Za-z0-9_]+))")


def template(replace):
    out = []
    last = 0
    for m in REFERENCE.finditer(replace):
        out.append(replace[last:m.start()].replace("\\", "\\\\"))
        if m.group(1) == "$":
            out.append("$")
        else:
            out.append("\\g<" + (m.group(2) if m.group(2) is not None else m.group(3)) + ">")
        last = m.end()
    out.append(replace[last:].replace("\\", "\\\\"))
    return "".join(out)


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        cases = json.load(f)
    answers = []
    for case in cases:
        flags = re.M | (0 if case["match_case"] else re.I)
        text, count = re.subn(case["find"], template(case["replace"]), case["text"], flags=flags)
        answers.append({"text": text, "count": count})
    with open(sys.argv[2], "w", encoding="utf-8") as f:
        json.dump(answers, f, ensure_ascii=False)


if __name__ == "__main__":
    main()
