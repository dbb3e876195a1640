"""The pairs of lines a format's dump program writes: a text's bytes in hex,
then the JSON it should read as."""

import json
import subprocess


def dump_pairs(dump, count, mode=None):
    """The (text, expected) pairs of `count` values, or a reason there aren't;
    `mode`, when given, is passed to the dump after the count."""
    command = [dump, str(count)] + ([mode] if mode else [])
    out = subprocess.run(command, check=True, capture_output=True).stdout.decode('utf-8')
    lines = out.split('\n')[:-1]
    if len(lines) != 2 * count:
        raise ValueError(f'{len(lines)} lines, want {2 * count}')
    return [(bytes.fromhex(lines[i]).decode('utf-8'), json.loads(lines[i + 1])) for i in range(0, len(lines), 2)]
