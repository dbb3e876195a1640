"""Holds `net::encode` to python3's urllib.parse.quote with only the
unreserved characters kept: every pair of lines encode_dump writes (bytes
in hex, then their encoding) must agree. Usage: encode_oracle.py DUMP"""

import subprocess
import sys
import urllib.parse


def main():
    lines = subprocess.run([sys.argv[1], '10000'], check=True, capture_output=True).stdout.decode('ascii').split('\n')
    pairs = list(zip(lines[0::2], lines[1::2]))
    if len(pairs) != 10000:
        print(f'{len(pairs)} strings, not 10000')
        return 1
    for i, (hex_bytes, got) in enumerate(pairs):
        want = urllib.parse.quote(bytes.fromhex(hex_bytes), safe='-._~')
        if got != want:
            print(f'string {i} ({hex_bytes}): {got!r}, python3 gives {want!r}')
            return 1
    print('all 10000 agree with urllib.parse.quote')
    return 0


if __name__ == '__main__':
    sys.exit(main())
