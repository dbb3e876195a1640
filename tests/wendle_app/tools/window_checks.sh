# shellcheck shell=bash
# What the real-window checks written in shell share, sourced by a check run
# as `CHECK WENDLE FIXTURE-VAULT` under `set -uo pipefail`:
#   window_check_setup OWN-DISPLAY-MARKER "$@"
# skips (77) without a display, xdotool or openbox; runs the check again on a
# display of its own, with openbox on it; and sets $wendle, $home (a
# throwaway home holding a copy of the fixture vault, set to the dark look)
# and $note. Whatever `more_cleanup` does, when the check defines it, is done
# at the end too.

# Says what is missing and ends the check: a skip (77) for CTest, a failure
# under CI=true, where scripts/setup brings everything.
window_check_missing() {
  if [[ "${CI:-}" == true ]]; then
    echo "$1 is missing: $2 brings it" >&2
    exit 1
  fi
  echo "$1 is missing: $2 brings it: skipped" >&2
  exit 77
}

# Runs "$@" on an Xvfb display of its own, WIDTHxHEIGHT, and gives its exit
# code (see tools/own-display).
window_check_own_display() {
  "${BASH_SOURCE[0]%/*}/../../../tools/own-display" "$@"
}

window_check_setup() {
  local marker=$1
  shift
  wendle=$1
  local fixture=$2
  local needed
  [[ -n "${DISPLAY:-}" ]] || window_check_missing "a display" "xvfb-run, as scripts/test runs the tests,"
  for needed in xdotool openbox; do
    command -v $needed >/dev/null || window_check_missing $needed "package $needed (scripts/setup)"
  done
  # A window manager on the display the other window tests share would frame
  # and move their windows while they run in parallel: this check takes a
  # display of its own.
  if [[ -z "${!marker:-}" ]] && command -v Xvfb >/dev/null; then
    export "$marker=1"
    window_check_own_display 1280x800 bash "$0" "$@"
    exit $?
  fi

  home=$(mktemp -d)
  openbox >/dev/null 2>&1 &
  wm=$!
  trap window_check_cleanup EXIT
  cp -r "$fixture" "$home/Notes"
  # A settings file of its own: not a new user, whom the tour would greet.
  mkdir -p "$home/.config/wendle"
  printf 'mode\tdark\n' >"$home/.config/wendle/settings"
  note="$home/Notes/Welcome.md"
  failures=0
}

window_check_cleanup() {
  kill "$wm" 2>/dev/null
  [[ -n "${pid:-}" ]] && kill "$pid" 2>/dev/null
  declare -F more_cleanup >/dev/null && more_cleanup
  rm -rf "$home"
}

# Prints "ok" or "FAILED" with $2 by the exit code in $1, counting failures.
check() {
  if [[ "$1" == 0 ]]; then echo "ok: $2"; else echo "FAILED: $2"; failures=$((failures + 1)); fi
}

activate() {
  xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus --sync "$1"
}

# Activates the window until the window manager says it is the active one:
# on a loaded machine the window manager may still be starting, or may take
# the first request before the window is managed. Fails after 15 s.
focus_on() {
  for _ in $(seq 1 60); do
    activate "$1"
    [[ "$(xdotool getactivewindow 2>/dev/null)" == "$1" ]] && return 0
    sleep 0.25
  done
  return 1
}

# Prints the visible window of the process once it answers for its
# geometry: a window found while the toolkit is still setting up can be gone
# by the next request. Fails after 120 s, which only a hung start takes.
window_of() {
  for _ in $(seq 1 600); do
    for id in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null); do
      if xdotool getwindowgeometry "$id" >/dev/null 2>&1; then
        echo "$id"
        return 0
      fi
    done
    sleep 0.2
  done
  return 1
}

# Starts wendle on the note and clicks into its text, the caret at its end;
# sets $pid and $window. The click waits for the first frame, which the log
# tells ("... to first frame ..."): a window can be mapped long before it is
# drawn on a loaded machine, and a click before that reaches no editor.
start_on_note() {
  HOME="$home" XDG_CONFIG_HOME="" WENDLE_LOG=1 "$wendle" "$note" >"$home/out.log" 2>&1 &
  pid=$!
  window=$(window_of "$pid")
  for _ in $(seq 1 1200); do
    grep -q "to first frame" "$home/out.log" && break
    sleep 0.1
  done
  focus_on "$window"
  eval "$(xdotool getwindowgeometry --shell "$window")"
  # The note's text sits right of the sidebar, below the tab strip.
  xdotool mousemove --window "$window" $((WIDTH * 2 / 3)) $((HEIGHT / 2)) click 1
  sleep 0.5
  xdotool key --window "$window" ctrl+End
}
