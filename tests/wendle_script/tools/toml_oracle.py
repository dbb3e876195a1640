"""Holds the TOML written for scripts to python3's tomllib, a TOML 1.0
reader: each text written by toml_dump must read as the table it was written
from, integers as integers and floats as floats.
Usage: toml_oracle.py DUMP"""

import sys
import tomllib

from dump_pairs import dump_pairs


def same(got, want):
    if isinstance(want, bool) or isinstance(got, bool):
        return type(got) is type(want) and got == want
    if isinstance(want, dict):
        return isinstance(got, dict) and got.keys() == want.keys() and all(same(got[k], want[k]) for k in want)
    if isinstance(want, list):
        return isinstance(got, list) and len(got) == len(want) and all(same(g, w) for g, w in zip(got, want))
    return type(got) is type(want) and got == want


def main():
    for i, (text, want) in enumerate(dump_pairs(sys.argv[1], 10000)):
        try:
            got = tomllib.loads(text)
        except tomllib.TOMLDecodeError as fault:
            print(f'table {i}: {fault}\n{text}')
            return 1
        if not same(got, want):
            print(f'table {i}: read {got!r}, want {want!r}\n{text}')
            return 1
    print('all 10000 tables read back as they were written')
    return 0


if __name__ == '__main__':
    sys.exit(main())
