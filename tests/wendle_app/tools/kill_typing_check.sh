#!/usr/bin/env bash
# Typing survives the process being killed: keys are sent steadily into the
# real window, and once the log says the note's journal holds a stretch of
# them the process is killed (kill -9) while the keys still come; the next
# start has every character the log said was kept in the note, in a small
# note and in a 10 MB one; a note another program changed meanwhile keeps
# that change, and the typing is kept beside it; a note of another folder,
# opened into the vault's window, gets its typing back the same way, beside a
# folder vault and beside an encrypted one, whose seal it is never put under;
# a note inside an encrypted vault's file isn't opened into another vault's
# window, so nothing of it is written out of its seal.
#   kill_typing_check.sh WENDLE FIXTURE-VAULT [SHOTS-FOLDER [SEALED-VAULT-MAKER]]
# Exits 77 (a skip for CTest) without a display, xdotool or openbox.
set -uo pipefail
source "${BASH_SOURCE[0]%/*}/window_checks.sh"
window_check_setup KILL_TYPING_CHECK_OWN_DISPLAY "$@"
shots=${3:-}
sealed_maker=${4:-}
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

# The same beside an encrypted vault: the note of another folder is a plain
# file, so its journal is as plain, in the user's own typing folder; none is
# sealed beside the vault under the vault's key.
if [[ -n "$sealed_maker" ]]; then
  sealed="$home/Sealed.wvault"
  passphrase="lantern cobalt"
  printf '%s\n' "$passphrase" | "$sealed_maker" "$sealed"
  check $? "an encrypted vault is made to open"

  # Starts wendle with the arguments given and types the passphrase into
  # the unlock dialog it opens with; the vault is open after.
  start_sealed() {
    HOME="$home" XDG_CONFIG_HOME="" WENDLE_LOG=1 "$wendle" "$@" >"$home/out.log" 2>&1 &
    pid=$!
    window=$(window_of "$pid")
    for _ in $(seq 1 1200); do
      grep -q "to first frame" "$home/out.log" && break
      sleep 0.1
    done
    focus_on "$window"
    sleep 0.5
    xdotool type --window "$window" --delay 40 "$passphrase"
    xdotool key --window "$window" Return
    holds "$home/out.log" 1200 "Opened vault Sealed.wvault"
  }

  # Hands the note $1 to the running wendle, as a second start does, and
  # clicks into its text, the caret at its end, once its tab is in front.
  hand_over() {
    HOME="$home" XDG_CONFIG_HOME="" WENDLE_LOG=1 "$wendle" "$1" >>"$home/handed.log" 2>&1
    holds "$home/out.log" 1200 "Asked to open $1" || return 1
    sleep 1
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xdotool mousemove --window "$window" $((WIDTH * 2 / 3)) $((HEIGHT / 2)) click 1
    sleep 0.5
    xdotool key --window "$window" ctrl+End
  }

  start_sealed "$sealed"
  check $? "Sealed: the encrypted vault opens with its passphrase"
  delta="$home/Elsewhere/Delta.md"
  printf '# Delta\n\nA note of another folder, beside an encrypted vault.\n' >"$delta"
  begun=$(wc -m <"$delta")
  hand_over "$delta"
  check $? "Sealed: the note of another folder opens as a tab of the encrypted vault's window"
  type_and_kill "$begun" delta
  grep -qF -- "$kept" "$delta"
  [[ $? != 0 ]]
  check $? "Sealed: the file didn't have the typing yet when the process was killed"
  [[ -n "$(ls -A "$home/.config/wendle/typing" 2>/dev/null)" ]]
  check $? "Sealed: the other folder's note has its journal in the user's own typing folder"
  grep -qF -- "$delta" "$home"/.config/wendle/typing/* 2>/dev/null
  check $? "Sealed: that journal names its note in the clear, as plain as the note is"
  [[ -z "$(ls -A "$home/.Sealed.wvault.typing" 2>/dev/null)" ]]
  check $? "Sealed: nothing of it is sealed beside the encrypted vault"
  start_sealed
  check $? "Sealed: the restart opens the encrypted vault again"
  holds "$delta" 1200 "$kept"
  check $? "Sealed: after the restart the note of the other folder holds every char kept (${#kept})"
  shot "kill_typing_other_folder_beside_sealed_put_back"
  [[ -z "$(ls -A "$home/.config/wendle/typing" 2>/dev/null)" ]]
  check $? "Sealed: its journal is gone once the typing is put back"
  xdotool key --window "$window" alt+F4
  wait "$pid"
  pid=""

  # A note inside the encrypted vault's file asked for from the folder
  # vault's window: the vault's notes are read only once it is unlocked, so
  # it isn't opened there, and no journal of it is written anywhere.
  sealed_before=$(sha256sum <"$sealed")
  start_on "$home/Notes"
  holds "$home/out.log" 1200 "Opened vault Notes"
  check $? "Sealed: the folder vault is open in the window again"
  HOME="$home" XDG_CONFIG_HOME="" WENDLE_LOG=1 "$wendle" "$sealed/Secret.md" >>"$home/handed.log" 2>&1
  holds "$home/out.log" 1200 "Couldn't open $sealed/Secret.md"
  check $? "Sealed: a note inside the encrypted vault isn't opened into the folder vault's window"
  sleep 1
  shot "kill_typing_sealed_note_not_opened_elsewhere"
  xdotool key --window "$window" alt+F4
  wait "$pid"
  pid=""
  [[ -z "$(ls -A "$home/.config/wendle/typing" 2>/dev/null)" && -z "$(ls -A "$home/Notes/.wendle/typing" 2>/dev/null)" ]]
  check $? "Sealed: no journal of it is written out of its seal"
  [[ "$(sha256sum <"$sealed")" == "$sealed_before" ]]
  check $? "Sealed: the encrypted vault's file is left as it was"
fi
exit $((failures > 0))
