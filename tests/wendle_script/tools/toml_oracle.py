"""Holds the TOML written for scripts to python3's tomllib, a TOML 1.0
reader: each text written by toml_dump must read as the table it was written
from, integers as integers and floats as floats.
Usage: toml_oracle.py DUMP"""

import json
import subprocess
import sys
import tomllib


def same(got, want):
    if isinstance(want, bool) or isinstance(got, bool):
        return type(got) is type(want) and got == want
    if isinstance(want, dict):
        return isinstance(got, dict) and got.keys() == want.keys() and all(same(got[k], want[k]) for k in want)
    if isinstance(want, list):
        return isinstance(got, list) and len(got) == len(want) and all(same(g, w) for g, w in zip(got, want))
    return type(got) is type(want) and got == want


def main():
    out = subprocess.run([sys.argv[1], '10000'], check=True, capture_output=True).stdout.decode('utf-8')
    lines = out.split('\n')[:-1]
    if len(lines) != 20000:
        print(f'{len(lines)} lines, want 20000')
        return 1
    for i in range(0, len(lines), 2):
        text = bytes.fromhex(lines[i]).decode('utf-8')
        want = json.loads(lines[i + 1])
        try:
            got = tomllib.loads(text)
        except tomllib.TOMLDecodeError as fault:
            print(f'table {i // 2}: {fault}\n{text}')
            return 1
        if not same(got, want):
            print(f'table {i // 2}: read {got!r}, want {want!r}\n{text}')
            return 1
    print('all 10000 tables read back as they were written')
    return 0


if __name__ == '__main__':
    sys.exit(main())
