#!/usr/bin/env bash
# Two writers on one note of a remote vault, each in a wendle of their own
# with a home of their own, against the stand-in service program, with keys
# synthesized by xdotool under a window manager; Bea reaches the service
# through a loopback relay (relay.py) that can cut her alone, and a third
# writer, Cal, speaks to the service directly:
# - Ann makes a note and Bea opens it; the first words she types at once
#   reach both windows; both edit it live;
# - Bea types a line, which reaches Ann, and is killed (SIGKILL) before her
#   own save; she starts again: the line stays in Ann's window, in Bea's
#   window and mirror, and on the server (a mirror only behind the page is
#   never sent as an edit);
# - Cal renames the note on the server while both have it open: both tabs
#   follow it, Bea types on, and the server holds that one note under its
#   new name, nothing made again at the old one;
# - the relay cuts Bea alone: both replace one word with their own, and the
#   two words end whole and once each; her status bar says she is offline
#   with the changes waiting; both type on; Bea quits and is told what waits; she
#   starts again with the relay open, and both windows, both mirrors and
#   the server end with every sentence once.
# What a window holds is read as a person would copy it: Ctrl+A, Ctrl+C and
# the clipboard (xclip).
#   two_writers_check.sh WENDLE SERVER-PROGRAM OUT-PREFIX
# Leaves OUT-PREFIX_ann_live.png, OUT-PREFIX_bea_restarted.png,
# OUT-PREFIX_bea_renamed.png, OUT-PREFIX_bea_offline.png,
# OUT-PREFIX_bea_quitting.png and OUT-PREFIX_{ann,bea}_end.png.
# Exits 77 (a skip for CTest) without a display or a program it needs, and
# fails instead under CI=true.
set -uo pipefail
source "${BASH_SOURCE[0]%/*}/window_checks.sh"
source "${BASH_SOURCE[0]%/*}/remote_homes.sh"

wendle=$1
server_program=$2
out=$3
[[ -n "${DISPLAY:-}" ]] || window_check_missing "a display" "xvfb-run, as scripts/test runs the tests,"
for needed in xdotool openbox xclip import curl python3; do
  command -v $needed >/dev/null || window_check_missing $needed "scripts/setup"
done
if [[ -z "${TWO_WRITERS_CHECK_OWN_DISPLAY:-}" ]] && command -v Xvfb >/dev/null; then
  export TWO_WRITERS_CHECK_OWN_DISPLAY=1
  window_check_own_display 2400x800 bash "$0" "$@"
  exit $?
fi

failures=0
scratch=$(mktemp -d)
openbox >/dev/null 2>&1 &
wm=$!
server=""
relay=""
declare -A pid window home log place
declare -A left=([ann]=0 [bea]=1200)
declare -A back=([ann]="ctrl+End" [bea]="ctrl+End")
record="Team notes.wremote"

cleanup() {
  for who in ann bea; do
    [[ -n "${pid[$who]:-}" ]] && kill "${pid[$who]}" 2>/dev/null
  done
  [[ -n "$relay" ]] && kill "$relay" 2>/dev/null
  [[ -n "$server" ]] && kill "$server" 2>/dev/null
  kill "$wm" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

"$server_program" --name "Team server" --auth password --vault "Team notes=editor" --idle-minutes 5 \
  --state "$scratch/service" >"$scratch/server.out" 2>&1 &
server=$!
await 600 grep -q "^listening on " "$scratch/server.out"
check $? "the test server says where it listens"
address="http://$(sed -n 's/^listening on //p' "$scratch/server.out")"
port=${address##*:}
python3 "${BASH_SOURCE[0]%/*}/relay.py" "$port" >"$scratch/relay.out" 2>&1 &
relay=$!
await 300 grep -q "^relaying on " "$scratch/relay.out"
check $? "the relay says where it listens"
relay_port=$(sed -n 's/^relaying on //p' "$scratch/relay.out")

token=""
for who in ann bea cal; do
  token=$(curl -s -X POST "$address/_test/person" -d "{\"name\":\"${who^}\",\"password\":\"pw-$who\"}" |
    python3 -c 'import json, sys; print(json.load(sys.stdin)["access"])')
done
cal=$token
vault=$(curl -s "$address/wendle/v1/vaults" -H "Authorization: Bearer $cal" |
  python3 -c 'import json, sys; print(json.load(sys.stdin)[0]["id"])')
[[ -n "$vault" ]]
check $? "the server has the vault and the three people"

# The notes on the server as "name<TAB>id" lines, deleted ones left out.
on_server() {
  curl -s "$address/wendle/v1/vaults/$vault/changes?since=0&wait=0" -H "Authorization: Bearer $cal" |
    python3 -c '
import json, sys
for node in json.load(sys.stdin)["nodes"]:
    if not node.get("deleted") and node["kind"] == "page":
        print(node["name"] + "\t" + node["id"])'
}

# Whether the front matter of the note in file $1 holds each property once,
# with no value that holds another property's line or a second stamp glued
# to it (as two writers' whole lines merged character by character would).
whole_values() {
  python3 - "$1" <<'PY'
import re, sys
lines = open(sys.argv[1], encoding="utf-8", errors="replace").read().split("\n")
keys = []
if lines and lines[0].strip() == "---":
    for line in lines[1:]:
        if line.strip() in ("---", "..."):
            break
        found = re.match(r"([A-Za-z][\w-]*):(.*)$", line)
        if not found:
            continue
        key, value = found.groups()
        keys.append(key)
        if re.search(r"\b[A-Za-z][\w-]*: ", value) or len(re.findall(r"\d{4}-\d\d-\d\dT", value)) > 1:
            sys.exit(1)
sys.exit(1 if len(keys) != len(set(keys)) else 0)
PY
}

# Each home holds the vault's record, as "Open" in "Connect to a server"
# leaves it; Bea's names the relay.
for who in ann bea; do
  home[$who]="$scratch/$who"
  mkdir -p "${home[$who]}/.config/wendle"
  printf 'mode\tdark\nwelcome_seen\ttrue\n' >"${home[$who]}/.config/wendle/settings"
  served=$address
  [[ $who == bea ]] && served="http://127.0.0.1:$relay_port"
  place[$who]="${home[$who]}/.config/wendle/remote/127.0.0.1_${served##*:}/$vault"
  mkdir -p "${place[$who]}"
  python3 -c 'import json, sys; open(sys.argv[1], "w").write(json.dumps(
    {"server": sys.argv[2], "vault": sys.argv[3], "name": "Team notes", "user": sys.argv[4]}, indent=2))' \
    "${place[$who]}/$record" "$served" "$vault" "${who^}"
done
note() { printf '%s/vault/%s' "${place[$1]}" "$2"; }

for who in ann bea; do
  start_wendle $who "${home[$who]}/out.log"
  sign_in $who
  check $? "${who^} signs in and the vault opens"
done

# Ann makes the note; Bea opens it once it came.
ANN_FIRST="Ann writes here."
focus_on "${window[ann]}"
xdotool key --window "${window[ann]}" ctrl+n
await 300 test -f "$(note ann Untitled.md)"
check $? "Ctrl+N makes a note in Ann's vault"
xdotool type --window "${window[ann]}" --delay 30 "$ANN_FIRST"
xdotool key --window "${window[ann]}" ctrl+s
await 1200 grep -q "$ANN_FIRST" "$(note bea Untitled.md)" 2>/dev/null
check $? "the note arrives in Bea's vault"
quick_open bea "Untitled" "$ANN_FIRST"
check $? "Bea opens the note by quick open"
# Her first words, typed at once, before her window is in the page's room.
BEA_FIRST=" Beta adds this."
BEA_NEXT="Beta after the Enter."
xdotool key --window "${window[bea]}" ctrl+End
xdotool type --window "${window[bea]}" --delay 20 "$BEA_FIRST"
xdotool key --window "${window[bea]}" Return
xdotool type --window "${window[bea]}" --delay 20 "$BEA_NEXT"
for who in ann bea; do
  await 600 grep -q "In the page's room" "${log[$who]}"
  check $? "${who^}'s window edits the note live"
done
for who in ann bea; do
  await 600 holds $who "$ANN_FIRST$BEA_FIRST" "$BEA_NEXT"
  check $? "${who^}'s window holds the first words Bea typed after opening the note"
done

# Bea types a line of her own, which reaches Ann live; she is killed
# before her own save.
BEA_KILLED="Bea typed this before the kill."
focus_on "${window[bea]}"
xdotool key --window "${window[bea]}" ctrl+End Return
xdotool type --window "${window[bea]}" --delay 20 "$BEA_KILLED"
back[ann]="ctrl+End"
await 600 holds ann "$ANN_FIRST" "$BEA_KILLED"
check $? "Ann's window shows what Bea typed"
kill -KILL "${pid[bea]}"
wait "${pid[bea]}" 2>/dev/null
pid[bea]=""
focus_on "${window[ann]}"
import -window "${window[ann]}" "${out}_ann_live.png"
start_wendle bea "${home[bea]}/again.log"
await 1200 grep -q "Opened vault $record" "${log[bea]}"
check $? "Bea's wendle opens the vault again"
await 600 grep -q "Sync: Up to date" "${log[bea]}"
check $? "and is up to date"
await 300 holds bea "$ANN_FIRST" "$BEA_KILLED"
check $? "Bea's tab comes back with her line"
await 300 grep -qF "$BEA_KILLED" "$(note bea Untitled.md)"
check $? "Bea's mirror holds her line"
# Whatever Bea's start sent has reached Ann by the time Ann's window shows
# a line typed after it.
MARK="Ann after Bea came back."
focus_on "${window[ann]}"
xdotool key --window "${window[ann]}" ctrl+End Return
xdotool type --window "${window[ann]}" --delay 20 "$MARK"
await 600 holds bea "$MARK"
check $? "Bea's window shows what Ann typed after Bea came back"
holds ann "$ANN_FIRST" "$BEA_KILLED" "$MARK"
check $? "Ann's window still holds Bea's line: nothing of it was taken back"
focus_on "${window[bea]}"
import -window "${window[bea]}" "${out}_bea_restarted.png"

# Cal renames the note on the server while both have it open.
id=$(on_server | awk -F '\t' '$1 == "Untitled.md" { print $2 }')
[[ -n "$id" ]]
check $? "the server holds the note as Untitled.md"
curl -s -o /dev/null -w '%{http_code}' -X PUT "$address/wendle/v1/vaults/$vault/nodes/$id" \
  -H "Authorization: Bearer $cal" -d '{"name": "Trip plan.md", "kind": "page", "size": 0}' | grep -q 200
check $? "Cal renames it Trip plan.md"
for who in ann bea; do
  await 600 test -f "$(note $who "Trip plan.md")"
  check $? "${who^}'s mirror has it under its new name"
  await 300 grep -q "A tab followed its note" "${log[$who]}"
  check $? "${who^}'s tab follows it"
done
BEA_RENAMED="Bea after the rename."
focus_on "${window[bea]}"
xdotool key --window "${window[bea]}" ctrl+End Return
xdotool type --window "${window[bea]}" --delay 20 "$BEA_RENAMED"
xdotool key --window "${window[bea]}" ctrl+s
await 600 holds ann "$BEA_RENAMED"
check $? "Ann's window shows what Bea typed after the rename"
await 600 grep -qF "$BEA_RENAMED" "$(note ann "Trip plan.md")"
check $? "Ann's mirror of Trip plan.md holds it"
focus_on "${window[bea]}"
import -window "${window[bea]}" "${out}_bea_renamed.png"
[[ "$(on_server | cut -f 1)" == "Trip plan.md" ]]
check $? "the server holds one note, Trip plan.md: nothing made again at the old name ($(on_server | cut -f 1 | tr '\n' ' '))"
for who in ann bea; do
  [[ ! -e "$(note $who Untitled.md)" ]]
  check $? "${who^}'s mirror has no Untitled.md"
done

# A word both will replace.
PLAN="The plan is"
focus_on "${window[bea]}"
xdotool key --window "${window[bea]}" ctrl+End Return
xdotool type --window "${window[bea]}" --delay 20 "$PLAN draft"
await 600 holds ann "$PLAN draft"
check $? "Ann's window shows the plan's word"

# The relay cuts Bea alone; both replace that word with one of their own,
# then type on.
kill -USR1 "$relay"
declare -A word=([bea]="blocked" [ann]="ready")
for who in bea ann; do
  focus_on "${window[$who]}"
  xdotool key --window "${window[$who]}" ctrl+End ctrl+shift+Left
  xdotool type --window "${window[$who]}" --delay 20 "${word[$who]}"
done
BEA_OFF="Bea while cut off."
ANN_ON="Ann meanwhile."
focus_on "${window[bea]}"
xdotool key --window "${window[bea]}" ctrl+End Return
xdotool type --window "${window[bea]}" --delay 20 "$BEA_OFF"
xdotool key --window "${window[bea]}" ctrl+s
focus_on "${window[ann]}"
xdotool key --window "${window[ann]}" ctrl+End Return
xdotool type --window "${window[ann]}" --delay 20 "$ANN_ON"
xdotool key --window "${window[ann]}" ctrl+s
await 1200 grep -q "Sync: Offline" "${log[bea]}"
check $? "Bea's vault says it is offline"
focus_on "${window[bea]}"
await_still bea 100
import -window "${window[bea]}" "${out}_bea_offline.png"
# Bea quits while her change waits: she is told, and the window goes.
rm -f "$scratch/last.rgb"
pixels bea "$scratch/before.rgb"
xdotool key --window "${window[bea]}" ctrl+q
await 300 grep -q "Quitting with changes unsent" "${log[bea]}"
check $? "Bea's quit says what waits to be sent"
# Shot once the window shows it, while it waits.
await 15 changed_and_still bea && import -window "${window[bea]}" "${out}_bea_quitting.png" 2>/dev/null
wait "${pid[bea]}"
check $? "Bea's wendle quits with status 0"
pid[bea]=""
grep -F "Quitting with changes unsent" "${log[bea]}" | head -n 1

# The relay lets Bea through again; she starts again.
kill -USR2 "$relay"
start_wendle bea "${home[bea]}/third.log"
await 1200 grep -q "Opened vault $record" "${log[bea]}"
check $? "Bea's wendle opens the vault a third time"
back[ann]="ctrl+End"
back[bea]="ctrl+End"
for who in ann bea; do
  await 900 holds $who "$ANN_FIRST$BEA_FIRST" "$BEA_NEXT" "$BEA_KILLED" "$MARK" "$BEA_RENAMED" "$BEA_OFF" "$ANN_ON"
  check $? "${who^}'s window holds every sentence"
done
for who in ann bea; do
  focus_on "${window[$who]}"
  await_still $who 100
  import -window "${window[$who]}" "${out}_${who}_end.png"
done
# Each replacement stays whole, once, and the word both replaced is gone.
# Each writer typed on after the word, so either one's run of text may come
# first at the place where both wrote.
replaced() {
  [[ $(grep -oE "(ready|blocked|draft)" "$1" | sort | tr '\n' ' ') == "blocked ready " ]] &&
    grep -qE "^$PLAN (ready|blocked)" "$1"
}
for who in ann bea; do
  focus_on "${window[$who]}"
  copied $who >"$scratch/$who.words"
  replaced "$scratch/$who.words"
  check $? "${who^}'s window holds both replacements whole and once ($(grep -F "$PLAN" "$scratch/$who.words"))"
done

# Each window's note holds each property once, every value whole: the two
# writers' stamps, written apart while Bea was cut off, never glued into one
# line.
for who in ann bea; do
  focus_on "${window[$who]}"
  copied $who >"$scratch/$who.shown"
  whole_values "$scratch/$who.shown"
  check $? "${who^}'s window shows every property once, whole ($(sed -n '2,3p' "$scratch/$who.shown" | tr '\n' ' '))"
done

# Each quits; both mirrors hold the same note, with every sentence once.
for who in ann bea; do
  focus_on "${window[$who]}"
  xdotool key --window "${window[$who]}" ctrl+q
  wait "${pid[$who]}"
  check $? "${who^}'s wendle quits with status 0"
  pid[$who]=""
done
for who in ann bea; do
  ok=0
  for needed in "$ANN_FIRST$BEA_FIRST" "$BEA_NEXT" "$BEA_KILLED" "$MARK" "$BEA_RENAMED" "$BEA_OFF" "$ANN_ON"; do
    [[ $(grep -cF -- "$needed" "$(note $who "Trip plan.md")") == 1 ]] || ok=1
  done
  replaced "$(note $who "Trip plan.md")" || ok=1
  check $ok "${who^}'s mirror holds every sentence once"
done
for who in ann bea; do
  grep -q '^updated: ' "$(note $who "Trip plan.md")" && whole_values "$(note $who "Trip plan.md")"
  check $? "${who^}'s mirror holds its stamp and every property once, whole"
done
cmp "$(note ann "Trip plan.md")" "$(note bea "Trip plan.md")"
check $? "the two mirrors hold the same bytes"
[[ "$(on_server | cut -f 1)" == "Trip plan.md" ]]
check $? "the server still holds one note"
exit $((failures > 0))
