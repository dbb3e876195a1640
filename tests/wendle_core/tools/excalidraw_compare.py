#!/usr/bin/env python3
"""Checks drawings written by wendle against the files they were read from.

Usage: excalidraw_compare.py SOURCE SAVED [SOURCE SAVED...]

Python's json module reads both files. The source is normalised the way
reading and writing a drawing is documented to change it: numbers of the
typed fields rounded to two decimals (angle as a 32-bit float), values of the
wrong type under a field key replaced by the field's default, keys a kind does
not write dropped, the keys a reader of the format expects added where
missing, the top level's "type", "version", "source", "files" and "appState"
filled in. The saved file must then hold the same values, have no repeated
key in any object, and end in one line feed. The source's element ids must be
unique and not empty (id repair is checked elsewhere). Exits 0 when every
pair agrees, 1 otherwise.
"""

import json
import math
import struct
import sys

SOURCE = "https://wendle.app"
F32_MAX = struct.unpack("<f", bytes.fromhex("ffff7f7f"))[0]
LINEAR = {"arrow", "line", "freedraw"}

TWO = {"x": 0, "y": 0, "width": 0, "height": 0, "strokeWidth": 2, "roughness": 1, "opacity": 100}
TEXTS = {"strokeColor": "#1e1e1e", "backgroundColor": "transparent", "fillStyle": "solid",
         "strokeStyle": "solid"}
FIELDS = {"id", "type", "x", "y", "width", "height", "angle", "strokeColor", "backgroundColor", "fillStyle",
          "strokeWidth", "strokeStyle", "roughness", "opacity", "seed", "points", "startArrowhead",
          "endArrowhead", "text", "fontSize", "fontFamily", "textAlign", "containerId", "groupIds", "isDeleted",
          "locked"}


def no_repeats(pairs):
    keys = [key for key, _ in pairs]
    if len(keys) != len(set(keys)):
        raise ValueError("a key is repeated in one object: %r" % keys)
    return dict(pairs)


def is_number(value):
    return isinstance(value, (int, float)) and not isinstance(value, bool)


def single(value):
    """The value narrowed to a 32-bit float and widened back; None when missing."""
    if not is_number(value):
        return None
    value = float(value)
    if not math.isfinite(value) or abs(value) > F32_MAX:
        return None
    return struct.unpack("<f", struct.pack("<f", value))[0]


def two(value):
    scaled = value * 100.0
    whole = math.floor(abs(scaled) + 0.5)
    return math.copysign(whole, scaled) / 100.0


def low32(value, default):
    if isinstance(value, int) and not isinstance(value, bool) and value >= 0:
        return value & 0xFFFFFFFF
    return default


def text_or(value, default):
    return value if isinstance(value, str) else default


def element(source):
    if not isinstance(source, dict) or not isinstance(source.get("type"), str):
        return None
    kind = source["type"]
    out = {key: value for key, value in source.items() if key not in FIELDS}
    out["id"] = text_or(source.get("id"), "")
    out["type"] = kind
    for key, default in TWO.items():
        number = single(source.get(key))
        out[key] = two(number if number is not None else default)
    angle = single(source.get("angle"))
    out["angle"] = angle if angle is not None else 0.0
    for key, default in TEXTS.items():
        out[key] = text_or(source.get(key), default)
    out["seed"] = low32(source.get("seed"), 1)
    groups = source.get("groupIds")
    out["groupIds"] = [g for g in groups if isinstance(g, str)] if isinstance(groups, list) else []
    out["isDeleted"] = source.get("isDeleted") if isinstance(source.get("isDeleted"), bool) else False
    out["locked"] = source.get("locked") if isinstance(source.get("locked"), bool) else False
    rounded = "roundness" in source and source["roundness"] is not None
    if not rounded:
        out["roundness"] = None
    out.setdefault("version", 1)
    out.setdefault("versionNonce", (out["seed"] * 2654435761) & 0xFFFFFFFF)
    for key, value in (("boundElements", None), ("updated", 0), ("link", None), ("frameId", None)):
        out.setdefault(key, value)
    if kind in LINEAR:
        points = []
        for item in source.get("points") if isinstance(source.get("points"), list) else []:
            if isinstance(item, list) and len(item) >= 2:
                px, py = single(item[0]), single(item[1])
                if px is not None and py is not None:
                    points.append([two(px), two(py)])
        out["points"] = points
    if kind in ("arrow", "line"):
        out["startArrowhead"] = text_or(source.get("startArrowhead"), None)
        out["endArrowhead"] = text_or(source.get("endArrowhead"), None)
        for key in ("startBinding", "endBinding", "lastCommittedPoint"):
            out.setdefault(key, None)
    if kind == "freedraw":
        out.setdefault("pressures", [])
        out.setdefault("simulatePressure", True)
    if kind == "text":
        out["text"] = text_or(source.get("text"), "")
        out.setdefault("originalText", out["text"])
        size = single(source.get("fontSize"))
        out["fontSize"] = two(size if size is not None else 20)
        out["fontFamily"] = low32(source.get("fontFamily"), 1)
        out["textAlign"] = text_or(source.get("textAlign"), "left")
        out.setdefault("verticalAlign", "top")
        out["containerId"] = text_or(source.get("containerId"), None)
        out.setdefault("lineHeight", 1.25)
        out.setdefault("autoResize", True)
    return out


def drawing(source):
    out = {key: value for key, value in source.items() if key not in ("elements", "appState")}
    out["type"] = "excalidraw"
    out.setdefault("version", 2)
    out.setdefault("source", SOURCE)
    out.setdefault("files", {})
    items = source.get("elements") if isinstance(source.get("elements"), list) else []
    out["elements"] = [e for e in map(element, items) if e is not None]
    state = source.get("appState")
    state = dict(state) if isinstance(state, dict) else {}
    state.setdefault("gridSize", None)
    out["appState"] = state
    ids = [e["id"] for e in out["elements"]]
    if "" in ids or len(ids) != len(set(ids)):
        raise ValueError("the source needs unique, non-empty element ids")
    return out


def agree(source_path, saved_path):
    with open(source_path, encoding="utf-8") as source:
        want = drawing(json.load(source))
    with open(saved_path, encoding="utf-8") as saved:
        text = saved.read()
    got = json.loads(text, object_pairs_hook=no_repeats)
    if not text.endswith("}\n") or text.endswith("\n\n"):
        print(saved_path + ": no single final line feed", file=sys.stderr)
        return False
    if want != got:
        print(source_path, file=sys.stderr)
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
