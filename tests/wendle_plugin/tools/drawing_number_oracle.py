"""Holds the numbers in drawing messages to python3: a float narrowed to 32
bits, written with the fewest digits that read back as the same 32-bit float,
spelled as python writes that decimal. Usage: drawing_number_oracle.py DUMP"""

import random
import struct
import subprocess
import sys


def narrow(x):
    return struct.unpack('f', struct.pack('f', x))[0]


def expected(x):
    f = narrow(x)
    for digits in range(1, 10):
        text = '%.*e' % (digits - 1, f)
        if narrow(float(text)) == f:
            return repr(float(text))
    raise AssertionError(f'no decimal reads back as {f!r}')


def main():
    rng = random.Random(175)
    values = []
    for _ in range(10_000):
        pick = rng.random()
        if pick < 0.3:
            x = rng.uniform(-20, 20)
        elif pick < 0.5:
            # Few digits, as a script writes them.
            x = round(rng.uniform(-100, 100), rng.randint(0, 4))
        elif pick < 0.6:
            x = float(rng.randint(-10**7, 10**7))
        else:
            x = rng.uniform(-1, 1) * 10.0 ** rng.randint(-8, 20)
        if x != 0 and abs(narrow(x)) < 2.0 ** -126:
            continue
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
