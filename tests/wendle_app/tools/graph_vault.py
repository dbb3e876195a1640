"""Writes a vault of notes linking to each other at random, a few of them
hubs many notes link to, some with a title or a colour in their front
matter, for the graph check. The same notes every run.
Usage: graph_vault.py FOLDER [NOTES]"""

import pathlib
import random
import shutil
import sys

COLOURS = ['red', 'teal', 'purple', '#e0a030']


def main():
    folder = pathlib.Path(sys.argv[1])
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
    rng = random.Random(144)
    if folder.exists():
        shutil.rmtree(folder)
    (folder / 'Topics').mkdir(parents=True)
    names = [f'Note {i:04}' for i in range(count)]
    hubs = names[:6]
    for i, name in enumerate(names):
        links = set()
        for _ in range(rng.randint(0, 3)):
            # Most links go to a neighbour in number, some to a hub.
            if rng.random() < 0.3:
                links.add(rng.choice(hubs))
            else:
                links.add(names[max(0, min(count - 1, i + rng.randint(-30, 30)))])
        links.discard(name)
        front = ''
        if i < len(hubs):
            front = f'---\ntitle: Hub {i + 1}\ncolor: {COLOURS[i % len(COLOURS)]}\n---\n'
        body = ''.join(f'- see [[{target}]]\n' for target in sorted(links))
        where = folder / 'Topics' if i % 5 == 0 else folder
        (where / f'{name}.md').write_text(f'{front}# {name}\n\n{body}', encoding='utf-8')
    (folder / 'Welcome.md').write_text('# Welcome\n\nStart at [[Note 0000]].\n', encoding='utf-8')
    return 0


if __name__ == '__main__':
    sys.exit(main())
