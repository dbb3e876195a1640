#!/usr/bin/env bash
# Manual look at the exported web page (not run in CI): headless Chromium
# screenshots the sample page the export tests keep as their golden file, so
# the columns side by side, the coloured callouts, tag pills and marks can be
# checked by eye. Rebaseline the page first if the export changed:
#   WENDLE_REBASELINE=1 build-<tag>/tests/wendle_core_tests --gtest_filter='ExportPage.GoldenPage'
# Usage: scripts/export_screenshot.sh [output.png]   (needs: apt-get install chromium)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
page="$root/tests/wendle_core/export/golden/sample.html"
out="${1:-$root/third_party/cache/export_sample.png}"
mkdir -p "$(dirname "$out")"

browser=""
for name in chromium chromium-browser google-chrome; do
  if command -v "$name" >/dev/null 2>&1; then
    browser="$name"
    break
  fi
done
if [[ -z "$browser" ]]; then
  echo "no Chromium found; install it with: apt-get install chromium" >&2
  exit 1
fi

flags=(--headless --disable-gpu --hide-scrollbars --window-size=1000,1900 --screenshot="$out")
# Chromium refuses to run as root with its sandbox on.
if [[ "$(id -u)" == 0 ]]; then
  flags+=(--no-sandbox)
fi
"$browser" "${flags[@]}" "file://$page" 2>/dev/null
echo "screenshot written to $out"
