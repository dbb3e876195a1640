#!/usr/bin/env bash
# The Node modules the block renderers' helpers run on (TeX math, Typst,
# Mermaid), installed from the committed lockfile in tools/renderers, which
# pins every package by version and checksum. They land in
# third_party/cache/renderers/node_modules (or DEST/node_modules); nothing
# runs when the lockfile's hash matches the stamp left by the last install,
# so a filled cache builds offline, and npm takes the packages its own cache
# holds without asking the registry. Browsers and binaries are never
# downloaded by an install step. The configure step runs it too.
#   renderers.sh [ROOT [DEST]]
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/../../.." && pwd)}
tools="$root/tools/renderers"
dest=${2:-$root/third_party/cache/renderers}
mkdir -p "$dest"

lock_hash=$(cat "$tools/package.json" "$tools/package-lock.json" | sha256sum | cut -d' ' -f1)
if [ "$(cat "$dest/.installed" 2>/dev/null)" = "$lock_hash" ] && [ -d "$dest/node_modules" ]; then
  exit 0
fi
if ! command -v npm >/dev/null 2>&1; then
  echo "setup: npm is needed to install the block renderers' modules and isn't installed" >&2
  exit 1
fi
cp "$tools/package.json" "$tools/package-lock.json" "$dest/"
rm -f "$dest/.installed"
# --ignore-scripts: no package runs code at install time (that is how the
# heavy ones would fetch browsers and binaries).
(cd "$dest" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --omit=dev --no-audit --no-fund --ignore-scripts --prefer-offline --silent)
echo "$lock_hash" >"$dest/.installed"
