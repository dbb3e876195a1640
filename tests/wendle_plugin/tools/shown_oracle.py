"""Holds the display text of floats in views to python3's shortest decimal
form written out without an exponent. Usage: shown_oracle.py SHOWN_DUMP"""

import decimal
import random
import struct
import subprocess
import sys


def expected(x):
    text = format(decimal.Decimal(repr(x)), 'f')
    return text[:-2] if text.endswith('.0') else text


def main():
    rng = random.Random(174)
    values = []
    for _ in range(100_000):
        pick = rng.random()
        if pick < 0.4:
            # Any finite bit pattern: tiny, huge and subnormal values.
            while True:
                x = struct.unpack('<d', rng.getrandbits(64).to_bytes(8, 'little'))[0]
                if x == x and abs(x) != float('inf'):
                    break
        elif pick < 0.7:
            x = rng.uniform(-1e6, 1e6)
        elif pick < 0.85:
            x = round(rng.uniform(-1e17, 1e17))
            x = float(x)
        else:
            x = rng.uniform(-1, 1) * 10.0 ** rng.randint(-20, 25)
        values.append(x)
    text = ''.join(x.hex() + '\n' for x in values)
    out = subprocess.run([sys.argv[1]], input=text, check=True, capture_output=True, text=True).stdout.splitlines()
    if len(out) != len(values):
        print(f'{len(out)} lines for {len(values)} values')
        return 1
    for x, got in zip(values, out):
        if got != expected(x):
            print(f'{x!r}: got {got}, want {expected(x)}')
            return 1
    print(f'all {len(values)} agree')
    return 0


if __name__ == '__main__':
    sys.exit(main())
