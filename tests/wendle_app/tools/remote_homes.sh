# shellcheck shell=bash
# What the checks of people in wendles with homes of their own on one remote
# vault share (two_homes_check.sh, two_writers_check.sh), sourced after
# window_checks.sh. They lean on the check's $scratch folder, $wendle, $record
# (the vault record's file name) and the arrays pid, window, home, log,
# place (the folder of each one's record), left (where each one's window
# stands) and back (the keys that take each one's caret back to where they
# type after a copy).

# Waits up to $1 tenths of a second (the bound of a hung run) for the
# command after it to succeed, trying it again a tenth after each failure.
await() {
  local until=$((${EPOCHREALTIME/./} / 100000 + $1))
  shift
  while true; do
    "$@" && return 0
    ((${EPOCHREALTIME/./} / 100000 >= until)) && return 1
    sleep 0.1
  done
}

# What the window of $1 holds, copied as a person would: everything
# selected, copied, and the caret taken back to where they type.
copied() {
  # The emptied clipboard's keeper stays until the window takes it: its
  # output goes nowhere, or a $(copied) would wait for it.
  xclip -selection clipboard -i </dev/null >/dev/null 2>&1
  xdotool key --window "${window[$1]}" ctrl+a ctrl+c
  local text=""
  for _ in $(seq 1 20); do
    text=$(xclip -selection clipboard -o 2>/dev/null) && [[ -n "$text" ]] && break
    sleep 0.05
  done
  # shellcheck disable=SC2086 # one key a word
  xdotool key --window "${window[$1]}" ${back[$1]}
  printf '%s' "$text"
}

# Whether the window of $1 holds every text after it.
holds() {
  local who=$1
  shift
  focus_on "${window[$who]}" || return 1
  local text
  text=$(copied "$who")
  for needed in "$@"; do
    [[ "$text" == *"$needed"* ]] || return 1
  done
}

# The window of $1 as it is drawn, in raw pixels to $2.
pixels() { import -window "${window[$1]}" "rgb:$2" 2>/dev/null; }
# Whether the window of $1 is drawn as in the last look and unlike
# $scratch/before.rgb (when that is there): a change come to rest.
changed_and_still() {
  pixels "$1" "$scratch/now.rgb" || return 1
  [[ -f "$scratch/before.rgb" ]] && cmp -s "$scratch/now.rgb" "$scratch/before.rgb" && return 1
  cmp -s "$scratch/now.rgb" "$scratch/last.rgb" && return 0
  cp "$scratch/now.rgb" "$scratch/last.rgb"
  return 1
}
# Waits up to $2 tenths for the window of $1 to hold still.
await_still() {
  rm -f "$scratch/before.rgb" "$scratch/last.rgb"
  await "$2" changed_and_still "$1"
}
# Clicks the window of $1 at $2 $3 and waits for it to change and come to
# rest.
click_and_wait() {
  rm -f "$scratch/last.rgb"
  pixels "$1" "$scratch/before.rgb"
  xdotool mousemove --window "${window[$1]}" "$2" "$3" click 1
  await 1200 changed_and_still "$1"
}

now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.2f", b - a }'; }

# Starts the wendle of $1, logging to $2, on the vault's record
# ("$record" in the folder ${place[$1]}), its window moved to ${left[$1]}.
start_wendle() {
  log[$1]=$2
  # No Secret Service on this display: each keeps its sign-in in its home.
  HOME="${home[$1]}" XDG_CONFIG_HOME="" XDG_DATA_HOME="" DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent \
    WENDLE_LOG=1 "$wendle" "${place[$1]}/$record" >"${log[$1]}" 2>&1 &
  pid[$1]=$!
  window[$1]=$(window_of "${pid[$1]}")
  await 1200 grep -q "to first frame" "${log[$1]}"
  xdotool windowmove --sync "${window[$1]}" "${left[$1]}" 0
}

# Types $2 into what has the keyboard in the window of $1 until it holds
# just that: a field that takes the keyboard only once a dialog or the
# palette is up, whenever that is.
type_until() {
  for _ in $(seq 1 120); do
    xdotool key --window "${window[$1]}" ctrl+a
    xdotool type --window "${window[$1]}" --delay 30 "$2"
    [[ "$(copied "$1")" == "$2" ]] && return 0
    sleep 0.5
  done
  return 1
}

# Signs $1 in from the dialog the record opens with (the name is $1 with a
# capital, the password "pw-$1"): the name field has the keyboard once the
# server has answered. Waits for the vault to open.
sign_in() {
  local who=$1
  focus_on "${window[$who]}"
  type_until "$who" "${who^}" || return 1
  xdotool key --window "${window[$who]}" Tab
  xdotool type --window "${window[$who]}" --delay 30 "pw-$who"
  xdotool key --window "${window[$who]}" Return
  await 1200 grep -q "Opened vault $record" "${log[$who]}"
}

# Opens the note $2 in the window of $1 by quick open, until the window
# holds $3. The name is typed right after Ctrl+P, with no Ctrl+A, which
# would select the open note's text for the name to replace whenever the
# palette isn't up yet: what follows the palette's key goes to its field.
# Enter waits for the field to hold the name, read back as a copy. A copy
# that holds a part of the name is the field with a key lost on the way,
# typed over again; a copy of nothing, a window that didn't answer, tries
# again; anything else is the open note's text, the name typed into it, and
# the step fails rather than type there again.
quick_open() {
  focus_on "${window[$1]}"
  local field
  for _ in $(seq 1 10); do
    xdotool key --window "${window[$1]}" ctrl+p
    xdotool type --window "${window[$1]}" --delay 30 "$2"
    field=""
    for _ in $(seq 1 20); do
      field=$(copied "$1")
      [[ -n "$field" ]] && break
    done
    if [[ -n "$field" ]]; then
      [[ "$2" == *"$field"* ]] || return 1
      [[ "$field" == "$2" ]] || type_until "$1" "$2" || return 1
      xdotool key --window "${window[$1]}" Return
      await 100 holds "$1" "$3" && return 0
    fi
    xdotool key --window "${window[$1]}" Escape
  done
  return 1
}
