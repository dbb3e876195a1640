#!/usr/bin/env bash
# Conformance texts for the commonmark tests: the CommonMark 0.31.2 spec from
# npm, and the extension spec that Debian's cmark-gfm package ships. Both land
# in third_party/cache/commonmark/; nothing happens when they are there.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/../../.." && pwd)}
dest="$root/third_party/cache/commonmark"
mkdir -p "$dest"

if [ ! -s "$dest/spec.txt" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  (cd "$work" && npm pack --silent commonmark-spec@0.31.2 >/dev/null)
  tar -xzf "$work"/commonmark-spec-0.31.2.tgz -C "$work"
  cp "$work/package/spec.txt" "$dest/spec.txt.tmp"
  mv "$dest/spec.txt.tmp" "$dest/spec.txt"
fi

if [ ! -s "$dest/gfm-spec.txt" ]; then
  gfm=/usr/share/doc/cmark-gfm/spec.txt.gz
  if [ -e "$gfm" ]; then
    gzip -dc "$gfm" >"$dest/gfm-spec.txt.tmp"
    mv "$dest/gfm-spec.txt.tmp" "$dest/gfm-spec.txt"
  else
    echo "setup: $gfm is missing (package cmark-gfm); extension conformance tests will be skipped" >&2
  fi
fi
