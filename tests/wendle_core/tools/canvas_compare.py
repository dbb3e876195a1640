#!/usr/bin/env python3
"""Checks a board written by wendle against the file it was read from.

Usage: canvas_compare.py INPUT OUTPUT [INPUT OUTPUT...]

Python's json module reads both files; the input is normalised the way
reading and writing a board is documented to change it (card numbers rounded
to integers, unknown sides dropped, default connection ends omitted, default
fields filled in, skipped entries gone), and the two values must then be
equal. The output must also be valid JSON without a repeated key in any
object. Exits 0 when every pair agrees, 1 with a description otherwise.
"""

import json
import math
import struct
import sys

SIDES = {"top", "right", "bottom", "left"}
I64_MIN = -(2 ** 63)
I64_MAX = 2 ** 63 - 1
F32_MAX = struct.unpack("<f", bytes.fromhex("ffff7f7f"))[0]


def no_repeats(pairs):
    keys = [key for key, _ in pairs]
    if len(keys) != len(set(keys)):
        raise ValueError("a key is repeated in one object: %r" % keys)
    return dict(pairs)


def is_number(value):
    return isinstance(value, (int, float)) and not isinstance(value, bool)


def as_f32(value):
    value = float(value)
    if value > F32_MAX:
        return math.inf
    if value < -F32_MAX:
        return -math.inf
    return struct.unpack("<f", struct.pack("<f", value))[0]


def card_number(value, default):
    if not is_number(value):
        return default
    single = as_f32(value)
    if math.isnan(single):
        return 0
    if math.isinf(single):
        return I64_MAX if single > 0 else I64_MIN
    whole = math.floor(abs(single) + 0.5)
    whole = whole if single >= 0 else -whole
    return max(I64_MIN, min(I64_MAX, whole))


def text_or(card, key, default):
    value = card.get(key)
    card[key] = value if isinstance(value, str) else default


def card(value):
    if not isinstance(value, dict):
        return None
    out = dict(value)
    kind = out.get("type")
    if not isinstance(kind, str):
        kind = "text"
    out["type"] = kind
    if kind == "text":
        text_or(out, "text", "")
    elif kind == "file":
        text_or(out, "file", "")
    elif kind == "link":
        text_or(out, "url", "")
    for key, default in (("x", 0), ("y", 0), ("width", 260), ("height", 140)):
        out[key] = card_number(out.get(key), default)
    return out


def connection(value):
    if not isinstance(value, dict):
        return None
    if not isinstance(value.get("fromNode"), str) or not isinstance(value.get("toNode"), str):
        return None
    out = dict(value)
    for key in ("fromSide", "toSide"):
        if isinstance(out.get(key), str) and out[key] not in SIDES:
            del out[key]
    if isinstance(out.get("fromEnd"), str) and out["fromEnd"] != "arrow":
        del out["fromEnd"]
    if isinstance(out.get("toEnd"), str) and out["toEnd"] != "none":
        del out["toEnd"]
    return out


def listed(value, read):
    if value is None:
        return []
    return [item for item in map(read, value) if item is not None]


def expected(board):
    out = dict(board)
    out["nodes"] = listed(board.get("nodes"), card)
    out["edges"] = listed(board.get("edges"), connection)
    return out


def agree(input_path, output_path):
    with open(input_path, encoding="utf-8") as source:
        given = json.load(source)
    with open(output_path, encoding="utf-8") as written:
        got = json.load(written, object_pairs_hook=no_repeats)
    want = expected(given)
    if want != got:
        print(input_path, file=sys.stderr)
        print("want: " + json.dumps(want, sort_keys=True), file=sys.stderr)
        print("got:  " + json.dumps(got, sort_keys=True), file=sys.stderr)
        return False
    return True


def main():
    paths = sys.argv[1:]
    if not paths or len(paths) % 2:
        print(__doc__, file=sys.stderr)
        return 2
    results = [agree(paths[i], paths[i + 1]) for i in range(0, len(paths), 2)]
    return 0 if all(results) else 1


if __name__ == "__main__":
    sys.exit(main())
