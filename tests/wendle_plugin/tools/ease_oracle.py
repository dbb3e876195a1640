"""Holds the easing curves to their formulas worked out in double and rounded
once to a 32-bit float, within 4 ulp. Usage: ease_oracle.py EASE_DUMP"""

import math
import struct
import subprocess
import sys


def f32(x):
    return struct.unpack('f', struct.pack('f', x))[0]


def ordered(x):
    bits = struct.unpack('<i', struct.pack('<f', x))[0]
    return bits if bits >= 0 else -(bits & 0x7FFFFFFF)


def curve(name, t):
    if name == 'linear':
        return t
    if name == 'in':
        return t ** 3
    if name == 'out':
        return 1 - (1 - t) ** 3
    if name == 'in_out':
        return 4 * t ** 3 if t < 0.5 else 1 - 0.5 * (2 - 2 * t) ** 3
    if name == 'smooth':
        return t * t * (3 - 2 * t)
    if name == 'back':
        u = t - 1
        return 1 + 2.70158 * u ** 3 + 1.70158 * u ** 2
    if name == 'spring':
        return 1 - math.cos(14.137167 * t) * math.exp(-6 * t)
    if name == 'step':
        return 0.0 if t < 1 else 1.0
    raise SystemExit(f'unknown curve {name}')


# What the formulas' few roundings in double may leave where a curve is 0
# in exact arithmetic: a few units of the last place of its largest term,
# which is under 3 (Back's 1 - 2.70158 + 1.70158 gives 2.2e-16 at t = 0).
DOUBLE_NOISE = 8 * sys.float_info.epsilon


def main():
    out = subprocess.run([sys.argv[1]], check=True, capture_output=True, text=True).stdout
    seen = {}
    worst = 0
    for line in out.splitlines():
        name, t_hex, v_hex = line.split()
        t, got = float.fromhex(t_hex), float.fromhex(v_hex)
        want = f32(curve(name, t))
        ulps = abs(ordered(got) - ordered(want))
        # Where the reference is only the double's noise around 0, no float
        # result could be counted in ulp against it: both must be that small.
        noise = abs(want) <= DOUBLE_NOISE and abs(got) <= DOUBLE_NOISE
        if ulps > 4 and not noise:
            print(f'{name} at {t!r}: got {got!r}, want {want!r} ({ulps} ulp)')
            return 1
        if not noise:
            worst = max(worst, ulps)
        seen[name] = seen.get(name, 0) + 1
    names = ['linear', 'in', 'out', 'in_out', 'smooth', 'back', 'spring', 'step']
    if seen != {name: 1001 for name in names}:
        print(f'wrong curves or counts: {seen}')
        return 1
    print(f'all {len(names)} curves within {worst} ulp')
    return 0


if __name__ == '__main__':
    sys.exit(main())
