"""Holds the JSON that scripts' values become to python3's json module: each
value json_dump writes is read back by json.loads and must have the very
structure of the value it came from, kinds included (an integer stays an
integer, a float a float, a float that isn't finite null), every text and
key the same. Usage: json_oracle.py DUMP"""

import json
import math
import subprocess
import sys


def read_tagged(tokens, at):
    token = tokens[at]
    tag, rest = token[0], token[1:]
    if tag == 't':
        return True, at + 1
    if tag == 'f':
        return False, at + 1
    if tag == 'i':
        return int(rest), at + 1
    if tag == 'd':
        return float.fromhex(rest), at + 1
    if tag == 'n':
        return None, at + 1
    if tag == 's':
        return bytes.fromhex(rest).decode('utf-8'), at + 1
    if tag == 'l':
        items = []
        at += 1
        for _ in range(int(rest)):
            item, at = read_tagged(tokens, at)
            items.append(item)
        return items, at
    if tag == 'o':
        table = {}
        at += 1
        for _ in range(int(rest)):
            key, at = read_tagged(tokens, at)
            table[key], at = read_tagged(tokens, at)
        return table, at
    raise ValueError(f'unknown tag {token!r}')


def same(got, want, where):
    if type(got) is not type(want):
        return f'{where}: {type(got).__name__} {got!r}, want {type(want).__name__} {want!r}'
    if isinstance(want, list):
        if len(got) != len(want):
            return f'{where}: {len(got)} items, want {len(want)}'
        for i, (g, w) in enumerate(zip(got, want)):
            fault = same(g, w, f'{where}[{i}]')
            if fault:
                return fault
        return None
    if isinstance(want, dict):
        if sorted(got) != sorted(want):
            return f'{where}: keys {sorted(got)!r}, want {sorted(want)!r}'
        for key in want:
            fault = same(got[key], want[key], f'{where}[{key!r}]')
            if fault:
                return fault
        return None
    if isinstance(want, float):
        # -0.0 == 0.0, so the sign is compared on its own.
        if got != want or math.copysign(1.0, got) != math.copysign(1.0, want):
            return f'{where}: {got!r}, want {want!r}'
        return None
    if got != want:
        return f'{where}: {got!r}, want {want!r}'
    return None


def in_byte_order(pairs):
    keys = [key for key, _ in pairs]
    if keys != sorted(keys, key=lambda key: key.encode('utf-8')):
        raise ValueError(f'keys out of byte order: {keys!r}')
    return dict(pairs)


def main():
    # Split on newlines alone: texts hold U+2028, which splitlines() breaks at.
    out = subprocess.run([sys.argv[1], '1000'], check=True, capture_output=True).stdout.decode('utf-8')
    lines = out.split('\n')[:-1]
    if len(lines) != 2000:
        print(f'{len(lines)} lines, want 2000')
        return 1
    for i in range(0, len(lines), 2):
        try:
            got = json.loads(lines[i], object_pairs_hook=in_byte_order)
        except ValueError as fault:
            print(f'value {i // 2}: {fault}')
            print(lines[i][:400])
            return 1
        tokens = lines[i + 1].split()
        want, used = read_tagged(tokens, 0)
        if used != len(tokens):
            print(f'value {i // 2}: {len(tokens) - used} tokens left over')
            return 1
        fault = same(got, want, f'value {i // 2}')
        if fault:
            print(fault)
            print(lines[i][:400])
            return 1
    print('all 1000 read back with the same structure')
    return 0


if __name__ == '__main__':
    sys.exit(main())
