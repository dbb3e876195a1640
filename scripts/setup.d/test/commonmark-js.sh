#!/usr/bin/env bash
# commonmark.js 0.31.2 from npm, one of the two reference renderers the
# commonmark differential test compares with (the other is Debian's cmark).
# Its self-contained bundle lands in third_party/cache/commonmark/; nothing
# happens when it is there. Test data only: nothing built links it.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/../../.." && pwd)}
dest="$root/third_party/cache/commonmark"
mkdir -p "$dest"

if [ ! -s "$dest/commonmark.js" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  (cd "$work" && npm pack --silent commonmark@0.31.2 >/dev/null)
  tar -xzf "$work"/commonmark-0.31.2.tgz -C "$work"
  cp "$work/package/dist/commonmark.js" "$dest/commonmark.js.tmp"
  mv "$dest/commonmark.js.tmp" "$dest/commonmark.js"
fi
