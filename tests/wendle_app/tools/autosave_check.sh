#!/usr/bin/env bash
# Typing into the real window with synthesized keys (xdotool) under a window
# manager: a note typed into and left alone is written about the autosave
# delay (3 s) after the last key, with no more input; a note typed into and
# closed at once holds the text after the window is gone.
#   autosave_check.sh WENDLE FIXTURE-VAULT
# Exits 77 (a skip for CTest) without a display, xdotool or openbox.
set -uo pipefail
wendle=$1
fixture=$2
[[ -n "${DISPLAY:-}" ]] && command -v xdotool >/dev/null && command -v openbox >/dev/null || exit 77
# A window manager on the display the other window tests share would frame
# and move their windows while they run in parallel: this check takes a
# display of its own.
if [[ -z "${AUTOSAVE_CHECK_OWN_DISPLAY:-}" ]] && command -v xvfb-run >/dev/null; then
  AUTOSAVE_CHECK_OWN_DISPLAY=1 exec xvfb-run -a -s '-screen 0 1280x800x24' bash "$0" "$@"
fi

home=$(mktemp -d)
openbox >/dev/null 2>&1 &
wm=$!
cleanup() {
  kill "$wm" 2>/dev/null
  [[ -n "${pid:-}" ]] && kill "$pid" 2>/dev/null
  rm -rf "$home"
}
trap cleanup EXIT
cp -r "$fixture" "$home/Notes"
# A settings file of its own: not a new user, whom the tour would greet.
mkdir -p "$home/.config/wendle"
printf 'mode\tdark\n' >"$home/.config/wendle/settings"
note="$home/Notes/Welcome.md"
failures=0
check() {
  if [[ "$1" == 0 ]]; then echo "ok: $2"; else echo "FAILED: $2"; failures=$((failures + 1)); fi
}

# Starts wendle on the note and clicks into its text; sets $pid and $window.
start() {
  HOME="$home" XDG_CONFIG_HOME="" "$wendle" "$note" >"$home/out.log" 2>&1 &
  pid=$!
  window=$(xdotool search --sync --onlyvisible --pid "$pid" | head -1)
  sleep 2
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
  eval "$(xdotool getwindowgeometry --shell "$window")"
  # The note's text sits right of the sidebar, below the tab strip.
  xdotool mousemove --window "$window" $((WIDTH * 2 / 3)) $((HEIGHT / 2)) click 1
  sleep 0.5
  xdotool key --window "$window" ctrl+End
}

before=$(cat "$note")
start
xdotool type --window "$window" --delay 40 "kept still"
typed=$(date +%s.%N)
written=""
for _ in $(seq 1 100); do
  if grep -q "kept still" "$note"; then written=$(date +%s.%N); break; fi
  sleep 0.1
done
if [[ -n "$written" ]]; then
  after=$(awk -v w="$written" -v t="$typed" 'BEGIN { printf "%.2f", w - t }')
  echo "written ${after} s after the last key"
  awk -v s="$after" 'BEGIN { exit !(s >= 2.0 && s <= 6.0) }'
  check $? "the note is written about 3 s after the last key"
else
  check 1 "the note is written without more input"
fi
xdotool key --window "$window" alt+F4
wait "$pid"
pid=""

start
xdotool type --window "$window" --delay 20 " closed at once"
xdotool key --window "$window" alt+F4
wait "$pid"
pid=""
grep -q "closed at once" "$note"
check $? "closing at once keeps what was typed"
[[ "$(cat "$note")" != "$before" ]]
check $? "the note changed on disk"
exit $((failures > 0))
