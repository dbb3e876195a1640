"""Holds the math module's results to python3's math module: each line
math_dump writes names a function, its inputs and the script's result, all
as C's %a; the result must be python's bit for bit (hypot within one unit
in the last place). Usage: math_oracle.py DUMP"""

import math
import subprocess
import sys

PYTHON = {
    'sin': math.sin, 'cos': math.cos, 'tan': math.tan, 'asin': math.asin, 'acos': math.acos,
    'atan': math.atan, 'atan2': math.atan2, 'hypot': math.hypot, 'exp': math.exp, 'ln': math.log,
    'log10': math.log10,
}


def main():
    out = subprocess.run([sys.argv[1], '10000'], check=True, capture_output=True).stdout.decode('ascii')
    counts = {name: 0 for name in PYTHON}
    for line in out.splitlines():
        name, *numbers = line.split()
        *inputs, got = [float.fromhex(n) for n in numbers]
        want = PYTHON[name](*inputs)
        if name == 'hypot':
            agrees = abs(got - want) <= math.ulp(want)
        else:
            agrees = got.hex() == want.hex() or (math.isnan(got) and math.isnan(want))
        if not agrees:
            print(f'{line}: python3 gives {want.hex()}')
            return 1
        counts[name] += 1
    missing = [name for name, n in counts.items() if n != 10000]
    if missing:
        print(f'not 10000 results of: {missing}')
        return 1
    print('all agree: ' + ', '.join(f'{name} {n}' for name, n in counts.items()))
    return 0


if __name__ == '__main__':
    sys.exit(main())
