#!/usr/bin/env bash
# Typing into the real window with synthesized keys (xdotool) under a window
# manager: a note typed into and left alone is written about the autosave
# delay (3 s) after the last key, with no more input; a note typed into and
# closed at once holds the text after the window is gone.
#   autosave_check.sh WENDLE FIXTURE-VAULT
# Exits 77 (a skip for CTest) without a display, xdotool or openbox.
set -uo pipefail
source "${BASH_SOURCE[0]%/*}/window_checks.sh"
window_check_setup AUTOSAVE_CHECK_OWN_DISPLAY "$@"

before=$(cat "$note")
start_on_note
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

start_on_note
xdotool type --window "$window" --delay 20 " closed at once"
xdotool key --window "$window" alt+F4
wait "$pid"
pid=""
grep -q "closed at once" "$note"
check $? "closing at once keeps what was typed"
[[ "$(cat "$note")" != "$before" ]]
check $? "the note changed on disk"
exit $((failures > 0))
