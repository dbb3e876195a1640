#!/usr/bin/env bash
# Fails when a tracked C++ file differs from what clang-format makes of it, and
# names the files; `clang-format -i` on them is the mend.
set -uo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null; then
  echo "clang-format is missing: scripts/setup installs it" >&2
  exit 1
fi
bad=$(git ls-files -z -co --exclude-standard 'src/*.cpp' 'src/*.hpp' 'src/*.h' 'tests/*.cpp' 'tests/*.hpp' \
        'bench/*.cpp' 'bench/*.hpp' \
  | xargs -0 -n 64 -P "$(nproc)" clang-format --dry-run -Werror 2>&1 \
  | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error:.*/\1/p' | sort -u)
if [ -n "$bad" ]; then
  echo "Not formatted (run clang-format -i on them):"
  echo "$bad"
  exit 1
fi
