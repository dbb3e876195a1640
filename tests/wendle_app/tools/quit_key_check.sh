#!/usr/bin/env bash
# Ctrl+Q in the real window with keys synthesized by xdotool under a window
# manager: wendle quits through its orderly shutdown, with status 0, the
# note typed into a moment before written, and the shutdown's stages told in
# its log.
#   quit_key_check.sh WENDLE FIXTURE-VAULT
# Exits 77 (a skip for CTest) without a display, xdotool or openbox.
set -uo pipefail
source "${BASH_SOURCE[0]%/*}/window_checks.sh"
window_check_setup QUIT_KEY_CHECK_OWN_DISPLAY "$@"

start_on_note
xdotool type --window "$window" --delay 20 " typed before quitting"
xdotool key --window "$window" ctrl+q
gone=1
for _ in $(seq 1 100); do
  if ! kill -0 "$pid" 2>/dev/null; then gone=0; break; fi
  sleep 0.1
done
check $gone "Ctrl+Q closes the window"
wait "$pid"
check $? "wendle ends with status 0"
pid=""
grep -q "typed before quitting" "$note"
check $? "what was typed is saved on the way out"
grep -rq "Quit in" "$home/.config/wendle/logs"
check $? "the log tells the shutdown's stages"
exit $((failures > 0))
