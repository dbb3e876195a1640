#!/usr/bin/env python3
"""Holds the plugins' TOML reader to python3's tomllib.

Feeds hand-written and generated documents to both: they must agree on which
they accept and, for accepted ones, on what they read. Then has the reader's
own writer render random stores and checks that tomllib reads each rendering
as the reader does.

    toml_oracle.py TOML_DUMP SCRATCH_DIR
"""
import datetime
import json
import math
import random
import re
import subprocess
import sys
import tomllib
from pathlib import Path

# Random stores the writer renders, as many as the round-trip test makes.
RENDERINGS = 10_000

HAND_WRITTEN = [
    # strings, every escape, line-ending backslashes, the first newline of """
    r'''s = "tab\there \"q\" \\ \b\f\n\r \u00e9 \U0001F600"''',
    "s = 'C:\\raw\\path'",
    's = """\nfirst\nsecond"""',
    's = """a""""',
    's = """a"""""',
    "s = '''a''''",
    "s = '''\nline\n  indented'''",
    's = """one \\\n    two \\\n\n    three"""',
    's = """one \\   \n  two"""',
    's = """a\r\nb"""\r\n',
    's = """\\"""',
    's = """ends with \\""""',
    's = "\\u0000"',
    's = ""',
    "s = ''",
    's = """"""',
    "s = ''''''",
    # integers
    "i = 0\nj = +0\nk = -0\nl = 1_000\nm = -17\nn = +99",
    "h = 0xDEAD_beef\no = 0o755\nb = 0b1101_0101",
    "i = 9223372036854775807\nj = -9223372036854775808",
    "u = 9223372036854775808\nv = 18446744073709551615\nw = 0xFFFF_FFFF_FFFF_FFFF",
    # floats
    "f = 1.0\ng = -0.5\nh = 3.14_15\ni = 1e6\nj = 1E-6\nk = 6.02e+23\nl = -0.0\nm = 1e06",
    "a = inf\nb = +inf\nc = -inf\nd = nan\ne = +nan\nf = -nan",
    "f = 1e-400",
    "f = 5e-324",
    "f = 1.7976931348623157e308",
    # booleans, dates
    "t = true\nf = false",
    "a = 1979-05-27T07:32:00Z\nb = 1979-05-27T00:32:00-07:00\nc = 1979-05-27T00:32:00.999999+07:00",
    "a = 1979-05-27 07:32:00Z\nb = 1979-05-27t07:32:00z",
    "a = 1979-05-27T07:32:00\nb = 1979-05-27T00:32:00.123",
    "d = 1979-05-27\nt = 07:32:00\nu = 00:32:00.999999",
    "d = 2000-02-29\ne = 1979-12-31T23:59:59.1234567",
    "d = 1979-05-27 # a date, then a comment",
    # arrays, inline tables, dotted keys, headers
    'a = [1, "x", {a = 1}, [2, 3.5], true, 1979-05-27]',
    "a = [\n  1, # one\n  2,\n]\nb = []\nc = [ ]\nd = [[], [[]]]",
    "t = {}\nu = { a = 1, b.c = 2, b.d = 3 }\nv = {x = {y = {z = 1}}}",
    "a.b.c = 1\na.b.d = 2\na.e = 3\n\"quoted.key\" = 4\n'lit' = 5\n\"\" = 6",
    "[a.b]\nx = 1\n[a]\ny = 2",
    "[a]\n[a.b]\n[a.c]\nz = 1",
    '[ a . "b.c" . d ]\nx = 1',
    "[[a]]\nx = 1\n[[a]]\nx = 2\n[a.c]\ny = 3",
    "[[a]]\n[[a.b]]\nx = 1\n[[a.b]]\nx = 2\n[[a]]\n[[a.b]]\nx = 3",
    "[[a]]\n[a.c]\nz = 1\n[[a]]\n[a.c]\nz = 2",
    "a.b.c = 1\n[a.d]\nx = 1",
    "[x.a.b]\n[x]\na.c = 1",
    "key = 1 # comment\n# whole line\n\n\t  \n",
    "a = 1\r\nb = 2\r\n",
    "[a]\nb.c = 1\nb.d = 2",
    "1979-05-27 = 1\n123 = 2\n-_- = 3",
    "\ufeff" if False else "x = 'é ü 日本'",
    # refusals: keys defined twice
    "a = 1\na = 2",
    "a = 1\n[a]",
    "[a]\n[a]",
    "a = {b = 1}\na.c = 2",
    "a = {b = 1}\n[a.c]",
    "a = []\n[[a]]",
    "x.y.z = 1\n[x.y]",
    "a.b = 1\n[a]",
    "[a]\nb = 1\n[a.b]",
    "[a.b]\n[a]\nb.c = 1",
    "[[a]]\n[a]",
    "[a]\n[[a]]",
    "a = {b = 1, b = 2}",
    "a = {b = {}, b.c = 1}",
    "a = {b.c = 1, b = 2}",
    "a = [1]\n[a.b]",
    "a.b = 1\na.b.c = 2",
    '"a" = 1\na = 2',
    "a = 1\n\"a\" = 2",
    # refusals: numbers
    "i = 01", "i = -01", "i = 00", "i = +0x1", "i = -0x1", "i = 0X1", "i = 1__0", "i = 1_", "i = _1",
    "i = 0x", "i = 0xg", "i = 0o8", "i = 0b2", "i = 1_000_",
    "f = .5", "f = 5.", "f = 1e", "f = 1e+", "f = 1.e5", "f = 1._5", "f = 1.5_", "f = +.5", "f = 01.5",
    "f = inf5", "f = Inf", "f = NaN", "f = infinity",
    # refusals: strings, bytes, structure
    "s = 'a\rb'", "a = 1\rb = 2", 's = "\x01"', "s = '\x7f'", "# comment \x00", 's = "a\nb"', "s = 'a\nb'",
    's = "unterminated', "s = 'unterminated", 's = """unterminated', "s = '''unterminated",
    r's = "\x41"', r's = "\e"', r's = "\uD800"', r's = "\U00110000"', r's = "\u12"', 's = """a \\ b"""',
    "a = ", "= 1", "a", "a = 1 b = 2", "a = 1,", "[a", "[a]]", "[[a]", "[]", "[ ]", "[a.]", "[.a]",
    "a = [1 2]", "a = [1,,2]", "a = [,]", "a = {a = 1,}", "a = {a = 1\n}", "a = {\na = 1}", "a = {a}",
    "a = true1", "a = tru", "a = yes", "a b = 1", "a.  = 1", "a..b = 1", "\"a\nb\" = 1", "'''a''' = 1",
    "d = 1979-02-29", "d = 1979-13-01", "d = 1979-00-10", "d = 1979-05-32", "d = 1979-5-27",
    "t = 24:00:00", "t = 07:60:00", "t = 07:32:60", "t = 07:32", "t = 7:32:00",
    "d = 1979-05-27T07:32:00.", "d = 1979-05-27T07:32:00+0700", "d = 1979-05-27T07:32:00+24:00",
    "d = 1979-05-27T07:32", "t = 07:32:00Z", "d = 1979-05-27T", "d = 1979-05-27X07:32:00",
    "d = 2100-02-29",
]


def tagged(value):
    """What tomllib read, in the dump tool's tagged form."""
    if isinstance(value, bool):
        return {"type": "bool", "value": "true" if value else "false"}
    if isinstance(value, int):
        return {"type": "integer", "value": str(value)}
    if isinstance(value, float):
        return {"type": "float", "value": value}
    if isinstance(value, str):
        return {"type": "string", "value": value}
    if isinstance(value, datetime.datetime):
        return {"type": "datetime" if value.tzinfo else "datetime-local", "value": value}
    if isinstance(value, datetime.date):
        return {"type": "date-local", "value": value}
    if isinstance(value, datetime.time):
        return {"type": "time-local", "value": value}
    if isinstance(value, list):
        return [tagged(v) for v in value]
    return {k: tagged(v) for k, v in value.items()}


def ours_to_python(kind, text):
    """The date or time our canonical text names, read as tomllib reads it."""
    if kind == "date-local":
        return datetime.date.fromisoformat(text)

    def clip(time_text):
        # tomllib keeps microseconds and drops further digits.
        if "." in time_text:
            whole, fraction = time_text.split(".", 1)
            return whole + "." + fraction[:6].ljust(6, "0")
        return time_text

    if kind == "time-local":
        return datetime.time.fromisoformat(clip(text))
    date_part, time_part = text.split("T")
    offset = ""
    for mark in ("Z", "+", "-"):
        if mark in time_part:
            at = time_part.index(mark)
            time_part, offset = time_part[:at], time_part[at:]
            break
    if offset == "Z":
        offset = "+00:00"
    return datetime.datetime.fromisoformat(date_part + "T" + clip(time_part) + offset)


def same(ours, theirs):
    if isinstance(theirs, list):
        return isinstance(ours, list) and len(ours) == len(theirs) and all(map(same, ours, theirs))
    if "type" not in theirs or not isinstance(theirs.get("type"), str) or "value" not in theirs:
        return (isinstance(ours, dict) and "type" not in ours or isinstance(ours.get("type"), dict)) and \
            ours.keys() == theirs.keys() and all(same(ours[k], theirs[k]) for k in theirs)
    if not isinstance(ours, dict) or ours.get("type") != theirs["type"]:
        return False
    kind = theirs["type"]
    if kind == "float":
        mine = float(ours["value"])
        return (math.isnan(mine) and math.isnan(theirs["value"])) or \
            (mine == theirs["value"] and math.copysign(1, mine) == math.copysign(1, theirs["value"]))
    if kind in ("datetime", "datetime-local", "date-local", "time-local"):
        mine = ours_to_python(kind, ours["value"])
        return mine == theirs["value"] and (kind != "datetime" or mine.utcoffset() == theirs["value"].utcoffset())
    return ours["value"] == theirs["value"]


def is_table_value(node):
    # A key named "type" would be taken for a tag: the generator never makes one.
    return isinstance(node, dict)


# --- Generated documents

BARE = ["a", "b", "key", "x-1", "_", "B", "0", "1979-05-27", "true"]
QUOTED = ['"a.b"', '"with space"', "'lit'", '""', '"\\u00e9"', '"é"', '"tab\\t"']


def gen_key(rng, dotted=True):
    parts = [rng.choice(BARE + QUOTED) for _ in range(rng.choice([1, 1, 1, 2, 3]) if dotted else 1)]
    return (" . " if rng.random() < 0.1 else ".").join(parts)


def gen_string(rng):
    pieces = ["plain", " ", "é", "日本", "\\t", "\\n", "\\\\", '\\"', "\\u00e9", "\\U0001F600", "'", "#"]
    body = "".join(rng.choice(pieces) for _ in range(rng.randint(0, 4)))
    form = rng.randint(0, 3)
    if form == 0:
        return '"' + body + '"'
    if form == 1:
        return "'" + body.replace("'", "").replace("\\", "/") + "'"
    if form == 2:
        return '"""' + rng.choice(["", "\n"]) + body + rng.choice(["", "\n", "\\\n  ", '"', '""']) + '"""'
    return "'''" + rng.choice(["", "\n"]) + body.replace("'", "") + rng.choice(["", "\n", "'", "''"]) + "'''"


def gen_integer(rng):
    n = rng.choice([0, 1, 7, 42, 1000, 2 ** 31, 2 ** 63 - 1, 2 ** 63, 2 ** 64 - 1, rng.randrange(2 ** 40)])
    form = rng.randint(0, 5)
    if form == 0:
        return hex(n)
    if form == 1:
        return "0o" + format(n, "o")
    if form == 2:
        return "0b" + format(n, "b")
    sign = rng.choice(["", "-", "+"]) if n < 2 ** 63 else ""
    text = str(n)
    if form == 3 and len(text) > 3:
        text = text[0] + "_" + text[1:]
    return sign + text


def gen_float(rng):
    return rng.choice(["1.0", "-0.0", "3.1415", "1e10", "-2.5E-3", "6.02e+23", "1_000.000_1", "inf", "-inf",
                       "nan", "+nan", "0.1", "5e-324", "1.7976931348623157e308", repr(rng.uniform(-1e6, 1e6))])


def gen_date(rng):
    year, month = rng.randint(1, 9999), rng.randint(1, 12)
    day = rng.randint(1, 28)
    date = f"{year:04}-{month:02}-{day:02}"
    time = f"{rng.randint(0, 23):02}:{rng.randint(0, 59):02}:{rng.randint(0, 59):02}"
    if rng.random() < 0.4:
        time += "." + "".join(rng.choice("0123456789") for _ in range(rng.randint(1, 9)))
    form = rng.randint(0, 3)
    if form == 0:
        return date
    if form == 1:
        return time
    text = date + rng.choice("Tt ") + time
    if form == 2:
        return text
    return text + rng.choice(["Z", "z", "+05:30", "-00:00", "+23:59"])


def gen_value(rng, depth=0):
    kind = rng.randint(0, 6 if depth < 3 else 4)
    if kind == 0:
        return gen_string(rng)
    if kind == 1:
        return gen_integer(rng)
    if kind == 2:
        return gen_float(rng)
    if kind == 3:
        return rng.choice(["true", "false"])
    if kind == 4:
        return gen_date(rng)
    if kind == 5:
        items = [gen_value(rng, depth + 1) for _ in range(rng.randint(0, 3))]
        sep = rng.choice([", ", ",\n  ", " , ", ", # c\n"])
        return "[" + sep.join(items) + rng.choice(["", ","]) + "]"
    keys = set()
    pairs = []
    for _ in range(rng.randint(0, 3)):
        key = gen_key(rng, dotted=False)
        if key not in keys:
            keys.add(key)
            pairs.append(key + " = " + gen_value(rng, depth + 1))
    return "{" + ", ".join(pairs) + "}"


def gen_document(rng):
    lines = []
    for _ in range(rng.randint(0, 12)):
        roll = rng.random()
        if roll < 0.6:
            lines.append(gen_key(rng) + rng.choice([" = ", "=", "\t=  "]) + gen_value(rng) + rng.choice(["", " # x"]))
        elif roll < 0.8:
            lines.append("[" + gen_key(rng) + "]")
        elif roll < 0.95:
            lines.append("[[" + gen_key(rng) + "]]")
        else:
            lines.append(rng.choice(["", "# comment", "   "]))
    return rng.choice(["\n", "\r\n"]).join(lines) + rng.choice(["", "\n"])


def mutate(rng, text):
    if not text:
        return rng.choice(["=", "[", "a = ", "\"", "'''"])
    at = rng.randrange(len(text))
    roll = rng.randint(0, 3)
    if roll == 0:
        return text[:at] + text[at + 1:]
    if roll == 1:
        return text[:at] + rng.choice('=[]{}.,"\'#\n \\_0eE+-:TZ') + text[at:]
    if roll == 2:
        return text[:at] + text[at:][::-1][:1] + text[at + 1:]
    return text[:at] + text[at:at + rng.randint(1, 8)] + text[at:]


def out_of_our_range(value, text):
    """Documents tomllib reads that ours refuses on purpose: integers beyond 64 bits, floats overflowing to inf."""
    if isinstance(value, bool):
        return False
    if isinstance(value, int):
        return not (-2 ** 63 <= value < 2 ** 64)
    if isinstance(value, float):
        return math.isinf(value) and "inf" not in text
    if isinstance(value, list):
        return any(out_of_our_range(v, text) for v in value)
    if isinstance(value, dict):
        return any(out_of_our_range(v, text) for v in value.values())
    return False


def tomllib_reading(raw):
    try:
        return True, tomllib.loads(raw.decode("utf-8"))
    except (tomllib.TOMLDecodeError, UnicodeDecodeError):
        return False, None


def frame(documents):
    return b"".join(str(len(raw)).encode() + b"\n" + raw for raw in documents)


def unframe(corpus):
    documents, at = [], 0
    while at < len(corpus):
        line = corpus.index(b"\n", at)
        length = int(corpus[at:line])
        documents.append(corpus[line + 1:line + 1 + length])
        at = line + 1 + length
    return documents


def run_dump(tool, scratch, documents):
    scratch.mkdir(parents=True, exist_ok=True)
    (scratch / "corpus").write_bytes(frame(documents))
    subprocess.run([tool, str(scratch / "corpus"), str(scratch / "results")], check=True)
    lines = (scratch / "results").read_text(encoding="utf-8").splitlines()
    return [json.loads(line) for line in lines]


def compare(tool, folder, documents):
    results = run_dump(tool, folder, documents)
    faults = []
    for raw, ours in zip(documents, results):
        accepted, theirs = tomllib_reading(raw)
        if accepted != ("ok" in ours):
            faults.append(f"tomllib {'accepts' if accepted else 'refuses'}, we {'accept' if 'ok' in ours else 'refuse'}"
                          f" ({ours.get('error', '')}): {raw!r}")
        elif accepted and not same(ours["ok"], tagged(theirs)):
            faults.append(f"read differently: {raw!r}\n  ours: {ours['ok']}\n  tomllib: {tagged(theirs)}")
        elif not accepted and (not ours["error"] or not ours["error"][0].islower() or re.search(r"line \d|column", ours["error"])):
            faults.append(f"message {ours['error']!r} for {raw!r}")
    return faults


def main():
    tool, scratch = sys.argv[1], Path(sys.argv[2])
    rng = random.Random(172)
    documents = [text.encode("utf-8") for text in HAND_WRITTEN]
    documents += [b"a = \"\xff\"", b"\xc3\x28 = 1", b"s = 'caf\xc3'"]
    generated = [gen_document(rng) for _ in range(700)]
    documents += [text.encode("utf-8") for text in generated]
    for _ in range(1500):
        text = rng.choice(generated + HAND_WRITTEN)
        for _ in range(rng.randint(1, 3)):
            text = mutate(rng, text)
        documents.append(text.encode("utf-8"))
    kept = []
    for raw in documents:
        accepted, theirs = tomllib_reading(raw)
        if accepted and out_of_our_range(theirs, raw.decode("utf-8")):
            continue
        kept.append(raw)
    accepted_count = sum(1 for raw in kept if tomllib_reading(raw)[0])
    faults = compare(tool, scratch, kept)

    # The writer's renderings: tomllib reads each as we do.
    scratch.mkdir(parents=True, exist_ok=True)
    subprocess.run([tool, "render", str(scratch / "rendered"), str(RENDERINGS), "172"], check=True)
    renderings = unframe((scratch / "rendered").read_bytes())
    for fault in compare(tool, scratch, renderings):
        faults.append("rendering: " + fault)

    for fault in faults[:40]:
        print(fault)
    print(f"{len(kept)} documents ({accepted_count} accepted) and {len(renderings)} renderings compared")
    print(f"{len(kept) + len(renderings) - len(faults)} passed, {len(faults)} failed")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
