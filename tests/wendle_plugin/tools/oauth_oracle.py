"""Holds the sign-in's PKCE challenge, base64url and percent codecs to
python3's hashlib, base64 and urllib. Usage: oauth_oracle.py OAUTH_DUMP"""

import base64
import hashlib
import re
import subprocess
import sys
import urllib.parse

ESCAPE = re.compile(rb'%(?![0-9A-Fa-f]{2})')


def b64(data):
    return base64.urlsafe_b64encode(data).rstrip(b'=').decode('ascii')


def expected_decode(text):
    if ESCAPE.search(text):
        return None
    raw = urllib.parse.unquote_to_bytes(text.replace(b'+', b' '))
    try:
        raw.decode('utf-8')
    except UnicodeDecodeError:
        return None
    return raw


def main():
    out = subprocess.run([sys.argv[1]], check=True, capture_output=True, text=True).stdout
    counts = {}
    faults = []
    for line in out.splitlines():
        kind, first, second = line.split(' ')
        counts[kind] = counts.get(kind, 0) + 1
        given = bytes.fromhex(first)
        if kind == 'pkce':
            want = b64(hashlib.sha256(given).digest()).encode('ascii')
            got = bytes.fromhex(second)
        elif kind == 'b64':
            want = b64(given).encode('ascii')
            got = bytes.fromhex(second)
        elif kind == 'enc':
            want = urllib.parse.quote(given, safe='').encode('ascii')
            got = bytes.fromhex(second)
        elif kind == 'dec':
            want = expected_decode(given)
            got = None if second == '-' else bytes.fromhex(second)
        else:
            raise SystemExit(f'unknown line {line!r}')
        if got != want:
            faults.append(f'{kind} {given!r}: got {got!r}, python3 gives {want!r}')
    for kind, least in (('pkce', 100), ('b64', 300), ('enc', 300), ('dec', 400)):
        if counts.get(kind, 0) < least:
            faults.append(f'only {counts.get(kind, 0)} {kind} lines')
    for fault in faults[:20]:
        print(fault)
    sys.exit(1 if faults else 0)


main()
