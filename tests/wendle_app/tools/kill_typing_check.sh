#!/usr/bin/env bash
# Typing survives the process being killed: keys are sent steadily into the
# real window, and once the log says the note's journal holds a stretch of
# them the process is killed (kill -9) while the keys still come; the next
# start has every character the log said was kept in the note, in a small
# note and in a 10 MB one; a note another program changed meanwhile keeps
# that change, and the typing is kept beside it; a note of another folder,
# opened into the vault's window, gets its typing back the same way.
#   kill_typing_check.sh WENDLE FIXTURE-VAULT [SHOTS-FOLDER]
# Exits 77 (a skip for CTest) without a display, xdotool or openbox.
set -uo pipefail
source "${BASH_SOURCE[0]%/*}/window_checks.sh"
window_check_setup KILL_TYPING_CHECK_OWN_DISPLAY "$@"
shots=${3:-}
# The keeper says what it wrote at the debug level.
printf 'mode\tdark\nlog_detail\tdebug\nwelcome_seen\ttrue\n' >"$home/.config/wendle/settings"
typist=""
more_cleanup() { [[ -n "$typist" ]] && kill "$typist" 2>/dev/null; }

shot() {
  [[ -n "$shots" ]] || return 0
  mkdir -p "$shots"
  import -window root "$shots/$1.png" 2>/dev/null
}

# The number of chars the note's journal last said it holds; 0 before any.
kept_chars() {
  grep "Typing kept" "$home/out.log" 2>/dev/null | tail -n 1 | sed -n 's/.*chars=\([0-9]*\).*/\1/p' | grep . || echo 0
}

# Starts wendle on the note $1 and clicks into its text, the caret at its end.
start_on() {
  note=$1
  start_on_note
}

# Waits (at most $2 tenths of a second) for the file $1 to hold the text $3.
holds() {
  for _ in $(seq 1 "$2"); do
    grep -qF -- "$3" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

# xdotool stopped between a key's press and its release leaves the key held
# on the display, which repeats it into the next window started there: every
# key it may have been typing is let go.
release_keys() {
  local keys=() c
  for c in $(grep -o . <<<"$1" | sort -u); do keys+=("$c"); done
  xdotool keyup "${keys[@]}" space 2>/dev/null || true
}

# Types numbered words ($2) into the note steadily until its journal holds
# 25 more chars than it began with ($1), then kills the process mid-typing;
# sets $kept to the typed text the log said was kept before the kill.
type_and_kill() {
  local begun=$1 word=$2 letters
  letters=$(printf "${word}%02d " $(seq 1 40))
  xdotool type --window "$window" --delay 90 "$letters" &
  typist=$!
  local told=0
  for _ in $(seq 1 1200); do
    told=$(kept_chars)
    ((told >= begun + 25)) && break
    sleep 0.1
  done
  told=$(kept_chars)
  kill -9 "$pid"
  wait "$pid" 2>/dev/null
  pid=""
  kill "$typist" 2>/dev/null
  wait "$typist" 2>/dev/null
  typist=""
  release_keys "$letters"
  ((told > begun))
  check $? "the log told typing kept before the kill (${told} chars, ${begun} before)"
  kept=${letters:0:$((told - begun))}
}

# Small note, then 10 MB: what the log said was kept is in the note after a
# restart, put back without a question.
big="$home/Notes/Big.md"
{
  echo "# Big"
  yes "A line of a long note that goes on and on, written many times over to make ten megabytes." |
    head -c 10485760
  echo
} >"$big"
for target in "$home/Notes/Welcome.md" "$big"; do
  name=$(basename "$target" .md)
  begun=$(wc -m <"$target")
  start_on "$target"
  type_and_kill "$begun" "${name,,}"
  grep -qF -- "$kept" "$target"
  [[ $? != 0 ]]
  check $? "$name: the file didn't have the typing yet when the process was killed"
  start_on "$target"
  holds "$target" 1200 "$kept"
  check $? "$name: after the restart the note holds every char kept (${#kept})"
  shot "kill_typing_${name,,}_put_back"
  xdotool key --window "$window" alt+F4
  wait "$pid"
  pid=""
done

# Another program changes the note while no wendle runs: its change stays,
# and the typing is kept in a note beside it. The 10 MB note's tab comes back
# behind it and is read again while the keys come: none of them is lost.
target="$home/Notes/Welcome.md"
begun=$(wc -m <"$target")
start_on "$target"
type_and_kill "$begun" beside
echo "A line another program wrote." >>"$target"
start_on "$target"
beside="$home/Notes/Welcome (typed before wendle stopped).md"
holds "$beside" 1200 "$kept"
check $? "the typing is kept beside the note another program changed"
[[ -f "$beside" ]] || ls "$home/Notes"
grep -qF -- "$kept" "$beside" 2>/dev/null || { echo "wanted: $kept"; tail -c 300 "$beside"; }
grep -qF "A line another program wrote." "$target"
check $? "the other program's change stays in the note"
! grep -qF -- "$kept" "$target"
check $? "the note itself isn't given the typing over the other program's change"
shot "kill_typing_kept_beside"
xdotool key --window "$window" alt+F4
wait "$pid"
pid=""
[[ -z "$(ls -A "$home/Notes/.wendle/typing" 2>/dev/null)" ]]
check $? "no journal is left once the typing is kept"

# A note of another folder, opened as a tab of the vault's window: its typing
# is kept in the user's own typing folder, never the vault's, and put back
# after the kill.
other="$home/Elsewhere/Gamma.md"
mkdir -p "$home/Elsewhere"
printf '# Gamma\n\nA note of another folder.\n' >"$other"
begun=$(wc -m <"$other")
start_on "$other"
type_and_kill "$begun" gamma
grep -qF -- "$kept" "$other"
[[ $? != 0 ]]
check $? "Gamma: the file didn't have the typing yet when the process was killed"
[[ -n "$(ls -A "$home/.config/wendle/typing" 2>/dev/null)" ]]
check $? "Gamma: its journal is in the user's own typing folder"
[[ -z "$(ls -A "$home/Notes/.wendle/typing" 2>/dev/null)" ]]
check $? "Gamma: nothing of it is written into the vault's typing folder"
start_on "$other"
holds "$other" 1200 "$kept"
check $? "Gamma: after the restart the note of the other folder holds every char kept (${#kept})"
shot "kill_typing_other_folder_put_back"
xdotool key --window "$window" alt+F4
wait "$pid"
pid=""
[[ -z "$(ls -A "$home/.config/wendle/typing" 2>/dev/null)" ]]
check $? "Gamma: its journal is gone once the typing is put back"
exit $((failures > 0))
