"""Holds the YAML written for scripts to python3-yaml. BaseLoader, which types
nothing, must find in each text written by yaml_dump the structure it was
written from and every scalar as the text it was written as; SafeLoader, which
types plain scalars by YAML 1.1's rules, must find each value of the kind it
was written as: a text never read as a number, a date or a boolean.
Usage: yaml_oracle.py DUMP"""

import sys

import yaml

from dump_pairs import dump_pairs


def main():
    for loader, mode in ((yaml.BaseLoader, None), (yaml.SafeLoader, 'typed')):
        for i, (text, want) in enumerate(dump_pairs(sys.argv[1], 10000, mode)):
            try:
                got = yaml.load(text, Loader=loader)
            except yaml.YAMLError as fault:
                print(f'{loader.__name__}, value {i}: {fault}\n{text}')
                return 1
            if got != want:
                print(f'{loader.__name__}, value {i}: read {got!r}, want {want!r}\n{text}')
                return 1
    print('all 10000 read back with the same structure and texts, and with the same kinds')
    return 0


if __name__ == '__main__':
    sys.exit(main())
