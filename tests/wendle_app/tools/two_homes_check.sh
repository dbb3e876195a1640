#!/usr/bin/env bash
# Two people editing one note of a remote vault, each in a wendle of their
# own with a home of their own, against the stand-in service program, with
# keys synthesized by xdotool under a window manager:
# - each is given the vault's record and signs in from the window it opens
#   (name, Tab, password, Return);
# - Ann makes a note and writes in it; it arrives in Bea's vault and she
#   opens it by quick open;
# - Ann types a sentence, then Bea types one on a line of her own: each
#   window shows the other's words (how soon is printed: half a second is
#   the aim, a loaded machine may take longer) and the texts end equal;
# - the server cuts every live socket, both type on, both connect again and
#   the texts end equal with everything typed; after quitting, both mirrors
#   hold every sentence.
# What a window holds is read as a person would copy it: Ctrl+A, Ctrl+C and
# the clipboard (xclip).
#   two_homes_check.sh WENDLE SERVER-PROGRAM dark|light OUT-PREFIX
# Leaves OUT-PREFIX_{ann,bea}_live.png and OUT-PREFIX_{ann,bea}_cut.png.
# Exits 77 (a skip for CTest) without a display or a program it needs.
set -uo pipefail
source "${BASH_SOURCE[0]%/*}/window_checks.sh"

wendle=$1
server_program=$2
look=$3
out=$4
[[ -n "${DISPLAY:-}" ]] || window_check_missing "a display" "xvfb-run, as scripts/test runs the tests,"
for needed in xdotool openbox xclip import curl python3; do
  command -v $needed >/dev/null || window_check_missing $needed "scripts/setup"
done
# Two windows side by side on a display of their own, with a window manager
# of their own.
if [[ -z "${TWO_HOMES_CHECK_OWN_DISPLAY:-}" ]] && command -v xvfb-run >/dev/null; then
  exec env TWO_HOMES_CHECK_OWN_DISPLAY=1 xvfb-run -a -s '-screen 0 2400x800x24' bash "$0" "$@"
fi

failures=0
scratch=$(mktemp -d)
openbox >/dev/null 2>&1 &
wm=$!
server=""
declare -A pid window home log place
# The keys that take each person's caret back to where they type, after a
# copy took it away.
declare -A back=([ann]="ctrl+End" [bea]="ctrl+End")

cleanup() {
  for who in ann bea; do
    [[ -n "${pid[$who]:-}" ]] && kill "${pid[$who]}" 2>/dev/null
  done
  [[ -n "$server" ]] && kill "$server" 2>/dev/null
  kill "$wm" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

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
  xclip -selection clipboard -i </dev/null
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

now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.2f", b - a }'; }

# The service, with one vault every signed-in person edits.
"$server_program" --name "Team server" --auth password --vault "Team notes=editor" --idle-minutes 5 \
  >"$scratch/server.out" 2>&1 &
server=$!
await 600 grep -q "^listening on " "$scratch/server.out"
check $? "the test server says where it listens"
address="http://$(sed -n 's/^listening on //p' "$scratch/server.out")"
port=${address##*:}
token=""
for who in ann bea; do
  name=${who^}
  answer=$(curl -s -X POST "$address/_test/person" -d "{\"name\":\"$name\",\"password\":\"pw-$who\"}")
  token=$(printf '%s' "$answer" | python3 -c 'import json, sys; print(json.load(sys.stdin)["access"])')
done
vault=$(curl -s "$address/wendle/v1/vaults" -H "Authorization: Bearer $token" |
  python3 -c 'import json, sys; print(json.load(sys.stdin)[0]["id"])')
[[ -n "$vault" ]]
check $? "the server has the vault and the two people"

# Each home holds the vault's record, as "Open" in "Connect to a server"
# leaves it, but no sign-in: the window asks for one.
x=0
for who in ann bea; do
  home[$who]="$scratch/$who"
  mkdir -p "${home[$who]}/.config/wendle"
  printf 'mode\t%s\nwelcome_seen\ttrue\n' "$look" >"${home[$who]}/.config/wendle/settings"
  place[$who]="${home[$who]}/.config/wendle/remote/127.0.0.1_$port/$vault"
  mkdir -p "${place[$who]}"
  python3 -c 'import json, sys; open(sys.argv[1], "w").write(json.dumps(
    {"server": sys.argv[2], "vault": sys.argv[3], "name": "Team notes", "user": sys.argv[4]}, indent=2))' \
    "${place[$who]}/Team notes.wremote" "$address" "$vault" "${who^}"
  log[$who]="${home[$who]}/out.log"
  # No Secret Service on this display: each keeps its sign-in in its home.
  HOME="${home[$who]}" XDG_CONFIG_HOME="" XDG_DATA_HOME="" DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent \
    WENDLE_LOG=1 "$wendle" "${place[$who]}/Team notes.wremote" >"${log[$who]}" 2>&1 &
  pid[$who]=$!
  window[$who]=$(window_of "${pid[$who]}")
  await 1200 grep -q "to first frame" "${log[$who]}"
  xdotool windowmove --sync "${window[$who]}" $x 0
  x=1200
done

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

# Signing in from the dialog the record opens with: the name field has the
# keyboard once the server has answered.
for who in ann bea; do
  focus_on "${window[$who]}"
  type_until "$who" "${who^}"
  check $? "${who^}'s window asks who signs in"
  xdotool key --window "${window[$who]}" Tab
  xdotool type --window "${window[$who]}" --delay 30 "pw-$who"
  xdotool key --window "${window[$who]}" Return
  await 1200 grep -q "Opened vault Team notes.wremote" "${log[$who]}"
  check $? "${who^} signs in and the vault opens"
done

# Ann makes the note; Bea's vault has it once her pull takes it in.
ANN_FIRST="Ann writes here."
focus_on "${window[ann]}"
xdotool key --window "${window[ann]}" ctrl+n
await 300 test -f "${place[ann]}/vault/Untitled.md"
check $? "Ctrl+N makes a note in Ann's vault"
xdotool type --window "${window[ann]}" --delay 30 "$ANN_FIRST"
xdotool key --window "${window[ann]}" ctrl+s
saved_at=$(now)
await 1200 grep -q "$ANN_FIRST" "${place[bea]}/vault/Untitled.md" 2>/dev/null
check $? "the note arrives in Bea's vault"
echo "the note was in Bea's vault $(since "$saved_at") s after Ann saved it (3 s the aim)"

focus_on "${window[bea]}"
opened=1
for _ in $(seq 1 10); do
  xdotool key --window "${window[bea]}" ctrl+p
  type_until bea "Untitled" && xdotool key --window "${window[bea]}" Return
  if await 100 holds bea "$ANN_FIRST"; then opened=0; break; fi
  xdotool key --window "${window[bea]}" Escape
done
check $opened "Bea opens the note by quick open"
await 600 grep -q "In the page's room" "${log[ann]}"
check $? "Ann's window edits the note live"
await 600 grep -q "In the page's room" "${log[bea]}"
check $? "and so does Bea's"

# Both type a sentence: Ann at the end of her line, Bea on a line of her own.
ANN_LIVE=" Ann types live."
BEA_LIVE="Bea types live."
focus_on "${window[ann]}"
xdotool key --window "${window[ann]}" ctrl+End
xdotool type --window "${window[ann]}" --delay 20 "$ANN_LIVE"
typed_at=$(now)
await 600 holds bea "$ANN_FIRST$ANN_LIVE"
check $? "Bea's window shows what Ann typed"
echo "Bea's window showed Ann's sentence $(since "$typed_at") s after her last key (the copy included)"
focus_on "${window[bea]}"
xdotool key --window "${window[bea]}" ctrl+End Return
xdotool type --window "${window[bea]}" --delay 20 "$BEA_LIVE"
# Ann's line is the last but one now.
back[ann]="ctrl+End Up End"
typed_at=$(now)
await 600 holds ann "$ANN_FIRST$ANN_LIVE" "$BEA_LIVE"
check $? "Ann's window shows what Bea typed"
echo "Ann's window showed Bea's sentence $(since "$typed_at") s after her last key (the copy included)"
equal() {
  local a b
  focus_on "${window[ann]}" && a=$(copied ann)
  focus_on "${window[bea]}" && b=$(copied bea)
  [[ -n "$a" && "$a" == "$b" ]] && for needed in "$@"; do [[ "$a" == *"$needed"* ]] || return 1; done
}
await 300 equal "$ANN_LIVE" "$BEA_LIVE"
check $? "the two texts are equal"
# Each window, in front in its turn, with the other's caret where they type.
for who in ann bea; do
  focus_on "${window[$who]}"
  # Raised: drawn again over what the other window left there.
  sleep 1
  import -window "${window[$who]}" "${out}_${who}_live.png"
done

# The server cuts every live socket; both type on meanwhile.
opened_before=$(grep -c "Live connection open" "${log[ann]}")
curl -s -X POST "$address/_test/live_drop" -d "{\"vault\":\"$vault\"}" >/dev/null
check $? "the server cuts the live sockets"
ANN_CUT=" Ann after the cut."
BEA_CUT=" Bea after the cut."
focus_on "${window[ann]}"
# shellcheck disable=SC2086
xdotool key --window "${window[ann]}" ${back[ann]}
xdotool type --window "${window[ann]}" --delay 20 "$ANN_CUT"
focus_on "${window[bea]}"
xdotool key --window "${window[bea]}" ctrl+End
xdotool type --window "${window[bea]}" --delay 20 "$BEA_CUT"
reconnected() { [[ $(grep -c "Live connection open" "${log[ann]}") -gt $opened_before ]]; }
await 600 reconnected
check $? "Ann's window connects again"
await 600 equal "$ANN_LIVE$ANN_CUT" "$BEA_LIVE$BEA_CUT"
check $? "nothing typed during the cut is lost: both hold the same text"
for who in ann bea; do
  focus_on "${window[$who]}"
  # Raised: drawn again over what the other window left there.
  sleep 1
  import -window "${window[$who]}" "${out}_${who}_cut.png"
done

# Quitting writes each window's text into its mirror.
for who in ann bea; do
  focus_on "${window[$who]}"
  xdotool key --window "${window[$who]}" ctrl+q
  wait "${pid[$who]}"
  check $? "${who^}'s wendle quits with status 0"
  pid[$who]=""
done
# Each quits with a last save that may stamp the note's "updated" anew: the
# sentences are what must be there.
for who in ann bea; do
  text=$(cat "${place[$who]}/vault/Untitled.md")
  ok=0
  for needed in "$ANN_FIRST$ANN_LIVE$ANN_CUT" "$BEA_LIVE$BEA_CUT"; do
    [[ "$text" == *"$needed"* ]] || ok=1
  done
  check $ok "${who^}'s mirror holds every sentence"
done
# And each computer's sync state keeps the note's record, sent.
for who in ann bea; do
  python3 - "${place[$who]}/sync/state.json" <<'PY'
import json, sys
nodes = json.load(open(sys.argv[1]))["nodes"].values()
sys.exit(0 if any(n["name"] == "Untitled.md" and n["kind"] == "page" and n["on_server"] and not n["edited"]
                  for n in nodes) else 1)
PY
  check $? "${who^}'s state.json holds the note's record, on the server and nothing waiting"
done
exit $((failures > 0))
