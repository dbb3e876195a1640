"""Holds the YAML written for scripts to python3-yaml: BaseLoader, which
types nothing, must find in each text written by yaml_dump the structure it
was written from and every scalar as the text it was written as.
Usage: yaml_oracle.py DUMP"""

import json
import subprocess
import sys

import yaml


def main():
    out = subprocess.run([sys.argv[1], '10000'], check=True, capture_output=True).stdout.decode('utf-8')
    lines = out.split('\n')[:-1]
    if len(lines) != 20000:
        print(f'{len(lines)} lines, want 20000')
        return 1
    for i in range(0, len(lines), 2):
        text = bytes.fromhex(lines[i]).decode('utf-8')
        want = json.loads(lines[i + 1])
        try:
            got = yaml.load(text, Loader=yaml.BaseLoader)
        except yaml.YAMLError as fault:
            print(f'value {i // 2}: {fault}\n{text}')
            return 1
        if got != want:
            print(f'value {i // 2}: read {got!r}, want {want!r}\n{text}')
            return 1
    print('all 10000 read back with the same structure and texts')
    return 0


if __name__ == '__main__':
    sys.exit(main())
