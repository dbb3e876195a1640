#!/usr/bin/env bash
# Previews recorded frame by frame in the real window, through the built
# program and tools/preview-shot:
#   record_check.sh WENDLE PREVIEW-SHOT empty OUT-DIR
#     `wendle preview --record out empty` writes 367 frames of one size into
#     out, says so in one line and ends with status 0;
#   record_check.sh WENDLE PREVIEW-SHOT shots OUT-PREFIX dark|light [NAME]
#     pictures of the settings, of the tour's third slide at 2 s, of a
#     plugin's own preview at 1.5 s and of the screens with sample content
#     (or of the one named), left as OUT-PREFIX_NAME_LOOK.png to look at;
#   record_check.sh WENDLE PREVIEW-SHOT untouched OUT-DIR
#     recording a screen with a sample note leaves the sample vault's files
#     byte for byte as they were written: a preview never saves.
# Exits 77 (a skip for CTest) without a display or python3.
set -uo pipefail
source "${BASH_SOURCE[0]%/*}/window_checks.sh"

wendle=$1
shot=$2
what=$3
out=$4
look=${5:-dark}
only=${6:-}
failures=0

[[ -n "${DISPLAY:-}" ]] || command -v Xvfb >/dev/null \
  || window_check_missing "a display" "xvfb-run, as scripts/test runs the tests,"
command -v python3 >/dev/null || window_check_missing python3 "package python3 (scripts/setup)"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home/.config/wendle" "$scratch/tmp"
printf 'mode\t%s\n' "$look" >"$scratch/home/.config/wendle/settings"

# The program with nothing of this environment but the display, in the
# scratch folder; on a display of its own when there is none.
record() {
  local inner='cd "$1" && exec env -i DISPLAY="$DISPLAY" XAUTHORITY="${XAUTHORITY:-}" HOME="$1/home" \
    TMPDIR="$1/tmp" PATH=/usr/bin:/bin SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 "${@:2}"'
  if [[ -n "${DISPLAY:-}" ]]; then
    bash -c "$inner" record "$scratch" "$wendle" "$@"
  else
    window_check_own_display 1280x800 bash -c "$inner" record "$scratch" "$wendle" "$@"
  fi
}

# "WIDTHxHEIGHT" of each PNG named, one a line, as python3 reads the header.
png_sizes() {
  python3 -c '
import struct, sys
for p in sys.argv[1:]:
    d = open(p, "rb").read(24)
    print("%dx%d" % struct.unpack(">II", d[16:24]) if d[:8] == b"\x89PNG\r\n\x1a\n" else "not a PNG")
' "$@"
}

case "$what" in
empty)
  record preview --record out empty >"$scratch/said" 2>"$scratch/errors"
  check $? "the recording ends with status 0"
  [[ "$(cat "$scratch/said")" == "wendle: recorded 367 frames at 60 fps to out" ]]
  check $? "it says so in one line: $(head -c 200 "$scratch/said")"
  count=$(find "$scratch/out" -name 'frame_*.png' | wc -l)
  [[ "$count" == 367 ]]
  check $? "367 frames are written ($count)"
  [[ -f "$scratch/out/frame_00000.png" && -f "$scratch/out/frame_00366.png" ]]
  check $? "numbered frame_00000.png to frame_00366.png"
  sizes=$(png_sizes "$scratch"/out/frame_*.png | sort -u)
  [[ $(wc -l <<<"$sizes") == 1 && "$sizes" != "not a PNG" ]]
  check $? "every frame is a PNG of one size ($sizes)"
  mkdir -p "$out"
  cp "$scratch/out/frame_00000.png" "$scratch/out/frame_00366.png" "$out/"
  ;;
shots)
  # A plugin's own preview of a freshly made plugin with a [[previews]] entry.
  plugin="${BASH_SOURCE[0]%/*}/../fixtures/plugins/you.word-goal"
  # Then the screens with sample content: what a plugin would add, shown
  # the way the sample vault, panels, commands, plugins and log lines set it.
  for shot_case in "settings:settings" "welcome:welcome 3 --at 2.0" \
    "plugin:--plugin $plugin you.word-goal/board --at 1.5" \
    "markdown:markdown" "math:math" "table:table" "toggles:toggles" "canvas:canvas" "drawing:drawing" \
    "history:history --compare" "panels:panels" "panels_goals:panels goals" "panels_tasks:panels tasks" \
    "dashboard:dashboard" "keybindings:settings keybindings" "plugins:settings plugins" "logs:settings logs" \
    "review:plugin-review"; do
    name=${shot_case%%:*}
    [[ -z "$only" || "$only" == "$name" ]] || continue
    read -r -a words <<<"${shot_case#*:}"
    picture="${out}_${name}_${look}.png"
    rm -f "$picture"
    WENDLE="$wendle" "$shot" "${words[@]}" "$picture" --theme "$look"
    check $? "preview-shot ${words[*]} ends well"
    [[ "$(png_sizes "$picture")" =~ ^[0-9]+x[0-9]+$ ]]
    check $? "$picture is a picture ($(png_sizes "$picture"))"
  done
  ;;
untouched)
  record preview --record out markdown >"$scratch/said" 2>"$scratch/errors" &
  pid=$!
  # The sample vault is written before the first frame; hashed once the
  # recording has begun, and again after the window closed.
  for _ in $(seq 1 1200); do
    [[ -f "$scratch/out/frame_00000.png" ]] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  vault=$(find "$scratch/tmp" -maxdepth 2 -type d -name Notes -path '*wendle-preview-*' | head -n 1)
  [[ -n "$vault" ]]
  check $? "the preview made its sample vault"
  hashes() { (cd "$vault" && find . -type f -print0 | sort -z | xargs -0 sha256sum); }
  before=$(hashes)
  wait "$pid"
  check $? "the recording ends with status 0"
  after=$(hashes)
  [[ -n "$before" && "$before" == "$after" ]]
  check $? "the sample vault's files are byte for byte as they were ($(wc -l <<<"$before") files)"
  if [[ "$before" != "$after" ]]; then diff <(echo "$before") <(echo "$after"); fi
  mkdir -p "$out"
  cp "$scratch/out/frame_00366.png" "$out/markdown_last.png" 2>/dev/null
  ;;
*)
  echo "record_check.sh: no case $what" >&2
  exit 2
  ;;
esac
if ((failures > 0)); then
  echo "--- what wendle said:" >&2
  cat "$scratch/errors" "$scratch/said" 2>/dev/null | tail -n 40 >&2
fi
exit $((failures > 0))
