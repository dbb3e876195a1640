"""Holds the YAML written for scripts to python3-yaml: BaseLoader, which
types nothing, must find in each text written by yaml_dump the structure it
was written from and every scalar as the text it was written as.
Usage: yaml_oracle.py DUMP"""

import sys

import yaml

from dump_pairs import dump_pairs


def main():
    for i, (text, want) in enumerate(dump_pairs(sys.argv[1], 10000)):
        try:
            got = yaml.load(text, Loader=yaml.BaseLoader)
        except yaml.YAMLError as fault:
            print(f'value {i}: {fault}\n{text}')
            return 1
        if got != want:
            print(f'value {i}: read {got!r}, want {want!r}\n{text}')
            return 1
    print('all 10000 read back with the same structure and texts')
    return 0


if __name__ == '__main__':
    sys.exit(main())
