#!/usr/bin/env python3
"""Every .toml file under a folder is TOML that python3's tomllib reads, so a
refusal our reader gives for one of them is ours, not TOML's.

    tomllib_reads.py FOLDER
"""
import sys
import tomllib
from pathlib import Path

files = sorted(Path(sys.argv[1]).rglob("*.toml"))
refused = []
for path in files:
    try:
        tomllib.loads(path.read_text(encoding="utf-8"))
    except tomllib.TOMLDecodeError as error:
        refused.append(f"{path.name}: {error}")
for line in refused:
    print(line)
print(f"{len(files) - len(refused)} passed, {len(refused)} failed")
sys.exit(1 if refused or not files else 0)
