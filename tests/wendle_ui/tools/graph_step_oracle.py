"""Holds each of ten graph layout steps to a plain float64 reading of the
same rules: every pair of shown dots closer than 240 pushes, links pull,
everything drifts to the origin, no dot moves further than the heat.
Usage: graph_step_oracle.py GRAPH_STEP_DUMP"""

import math
import random
import struct
import subprocess
import sys

DOTS = 200
STEPS = 10
TOLERANCE = 1e-3


def f32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]


def step(pos, shown, edges, heat, dragged):
    n = len(pos)
    force = [[0.0, 0.0] for _ in range(n)]
    for i in range(n):
        if not shown[i]:
            continue
        for j in range(n):
            if i == j or not shown[j]:
                continue
            dx = pos[i][0] - pos[j][0]
            dy = pos[i][1] - pos[j][1]
            dist = math.hypot(dx, dy)
            if dist < 0.01:
                dx = float((j + 7 * i) % 5) - 2.0
                dy = float((j + 3 * i) % 5) - 2.0 + 0.5
                dist = math.hypot(dx, dy)
            if dist < 240.0:
                push = 3600.0 / dist
                force[i][0] += dx / dist * push
                force[i][1] += dy / dist * push
    for a, b in edges:
        if not (shown[a] and shown[b]):
            continue
        dx = pos[a][0] - pos[b][0]
        dy = pos[a][1] - pos[b][1]
        dist = max(math.hypot(dx, dy), 0.01)
        pull = dist * dist / 60.0
        fx, fy = dx / dist * pull, dy / dist * pull
        force[a][0] -= fx
        force[a][1] -= fy
        force[b][0] += fx
        force[b][1] += fy
    for i in range(n):
        if not shown[i] or i == dragged:
            continue
        vx = force[i][0] - 0.06 * pos[i][0]
        vy = force[i][1] - 0.06 * pos[i][1]
        length = math.hypot(vx, vy)
        if length > 0:
            move = min(length, heat)
            pos[i][0] += vx / length * move
            pos[i][1] += vy / length * move
    # The heat is the layout's one number kept in single precision, cooled
    # by the single-precision factor.
    heat = f32(heat * f32(0.975))
    return heat if heat >= f32(0.4) else 0.0


def main():
    rng = random.Random(144)
    pos = []
    for i in range(DOTS):
        r = math.sqrt(i + 1) * 48.0 + rng.uniform(-20, 20)
        a = i * 2.399963 + rng.uniform(-0.2, 0.2)
        pos.append([f32(r * math.cos(a)), f32(r * math.sin(a))])
    # Two dots on top of each other, and one left out.
    pos[17] = list(pos[16])
    shown = [i != 40 for i in range(DOTS)]
    edges = set()
    while len(edges) < 400:
        a, b = rng.randrange(DOTS), rng.randrange(DOTS)
        if a != b:
            edges.add((min(a, b), max(a, b)))
    edges = sorted(edges)
    dragged = 3
    heat = 40.0
    text = f'{DOTS} {len(edges)} {STEPS} {heat.hex()} {dragged}\n'
    text += ''.join(f'{x.hex()} {y.hex()} {int(s)}\n' for (x, y), s in zip(pos, shown))
    text += ''.join(f'{a} {b}\n' for a, b in edges)
    out = subprocess.run([sys.argv[1]], input=text, check=True, capture_output=True, text=True).stdout.split('\n')
    lines = iter(out)
    worst = 0.0
    # Each step is held to the reference taken from where the layout stood
    # before it: the layout amplifies single-precision rounding over a few
    # steps, which is no fault of the step.
    for s in range(STEPS):
        before = [list(p) for p in pos]
        heat = step(before, shown, edges, heat, dragged)
        for i in range(DOTS):
            x, y = (float.fromhex(v) for v in next(lines).split())
            off = math.hypot(x - before[i][0], y - before[i][1])
            worst = max(worst, off)
            if off > TOLERANCE:
                print(f'step {s + 1}, dot {i}: ({x}, {y}) where the reference has ({before[i][0]}, {before[i][1]})')
                return 1
            pos[i] = [x, y]
        got = float.fromhex(next(lines))
        if got != heat:
            print(f'step {s + 1}: heat {got} where the reference has {heat}')
            return 1
    print(f'{STEPS} steps of {DOTS} dots agree, at most {worst:.2e} apart')
    return 0


if __name__ == '__main__':
    sys.exit(main())
