#!/usr/bin/env python3
"""Writes the file-size text of each byte count read, one a line, with
Python's own float formatting: an independent reading of how the quotients
round (ties to even on the double, as printf does)."""
import sys


def text(n):
    if n < 1024:
        return f"{n} bytes"
    if n < 1024**2:
        return format(n / 1024, ".0f") + " KB"
    if n < 1024**3:
        return format(n / 1024**2, ".1f") + " MB"
    return format(n / 1024**3, ".2f") + " GB"


def main():
    with open(sys.argv[1]) as sizes, open(sys.argv[2], "w") as out:
        for line in sizes:
            out.write(text(int(line)) + "\n")


if __name__ == "__main__":
    main()
