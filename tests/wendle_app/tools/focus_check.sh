#!/usr/bin/env bash
# The window's focus in the real window, with synthesized keys (xdotool)
# under a window manager: a note typed into is written as soon as another
# window takes the focus, long before the autosave delay would; a line
# a shell appends to the note shows when the window has the focus again, so
# that typing after it and closing keeps both.
#   focus_check.sh WENDLE FIXTURE-VAULT
# Exits 77 (a skip for CTest) without a display, xdotool or openbox.
set -uo pipefail
source "${BASH_SOURCE[0]%/*}/window_checks.sh"
window_check_setup FOCUS_CHECK_OWN_DISPLAY "$@"
# An autosave far beyond the waits below: only the focus leaving the window
# can have written the note in time.
printf 'autosave_delay\t30\n' >>"$home/.config/wendle/settings"
elsewhere=$(mktemp -d)
more_cleanup() {
  [[ -n "${other:-}" ]] && kill "$other" 2>/dev/null
  rm -rf "$elsewhere"
}

# The other window: a second wendle, on a home of its own, started first.
HOME="$elsewhere" XDG_CONFIG_HOME="" "$wendle" >"$elsewhere/out.log" 2>&1 &
other=$!
second=$(window_of "$other")

start_on_note
xdotool type --window "$window" --delay 40 "typed then left"
typed=$(date +%s.%N)

# Another window takes the focus right after the last key. On a loaded
# machine the switch and the write can each take a while: what tells the
# focus's write from the autosave's is that it comes well before the
# autosave's 30 s.
focus_on "$second"
check $? "the other window took the focus"
written=""
for _ in $(seq 1 500); do
  if grep -q "typed then left" "$note"; then written=$(date +%s.%N); break; fi
  sleep 0.05
done
if [[ -n "$written" ]]; then
  after=$(awk -v w="$written" -v t="$typed" 'BEGIN { printf "%.2f", w - t }')
  echo "written ${after} s after the last key"
  # Only the focus leaving can have written it before the autosave's 30 s.
  awk -v s="$after" 'BEGIN { exit !(s < 29) }'
  check $? "focusing another window writes the note before the autosave would"
else
  check 1 "focusing another window writes the note"
fi

# A shell appends a line while the window is elsewhere; focused again, the
# note shows it: typing after it and closing keeps both.
printf '\nappended from a shell\n' >>"$note"
sleep 0.3
focus_on "$window"
sleep 0.5
xdotool key --window "$window" ctrl+End
xdotool type --window "$window" --delay 40 "after it"
sleep 0.3
xdotool key --window "$window" alt+F4
wait "$pid"
pid=""
grep -q "appended from a shell" "$note"
check $? "the appended line is still in the note"
tail -c 40 "$note" | tr '\n' '|' | grep -q "appended from a shell|after it"
check $? "the line showed on focus: typing went in after it"
kill "$other" 2>/dev/null
wait "$other" 2>/dev/null
other=""
exit $((failures > 0))
