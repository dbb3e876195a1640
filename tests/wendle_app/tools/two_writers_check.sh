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
# - the relay cuts Bea for a moment: both replace one word, and once she
#   is back each caret is still in that line (a mark typed there lands
#   there, never at the top of the note);
# - the relay cuts Bea alone: both replace one word with their own, and the
#   two words end whole and once each; her status bar says she is offline
#   with the changes waiting; both type on; Bea quits and is told what waits; she
#   starts again with the relay open, and both windows, both mirrors and
#   the server end with every sentence once;
# - cut off once more, Bea saves a line and types another she leaves
#   unsaved, and is killed (SIGKILL); Ann types on; Bea starts again with
#   the relay open, and both her lines and Ann's reach both windows, both
#   mirrors and the server once each (her unsent typing is sent from what
#   her page store kept, never as her mirror's text);
# - cut off again, Bea edits a note in the folder "Trip" and the note
#   "Gone" and makes "# Meeting", while Ann moves "Gone" and then "Trip" to
#   Trash and makes a "# Meeting" of her own: once Bea is back, her words
#   are kept (she is told), the kept "Gone" is a new node that her later
#   typing and Ann's next note reach through, the vault is never shown as
#   deleted, and there are two Meetings, each with its own text in its tab;
# - Cal renames a note while Bea is cut off: once the relay lets her
#   through, the rename and her state reach her within seconds;
# - Ann makes a note named after its first heading, Bea opens it, Cal moves
#   it; three times Bea quits, Ann types a word and Bea starts again: Bea
#   sends nothing and every property line stays whole everywhere;
# - with both on one note and nobody typing, both save and quit, and the
#   server's change counter stays where it was.
# Each step compares the server's bytes (a page's latest version), both
# mirrors and what each window shows.
# What a window holds is read as a person would copy it: Ctrl+A, Ctrl+C and
# the clipboard (xclip).
#   two_writers_check.sh WENDLE SERVER-PROGRAM OUT-PREFIX
# Leaves OUT-PREFIX_ann_live.png, OUT-PREFIX_bea_restarted.png,
# OUT-PREFIX_bea_renamed.png, OUT-PREFIX_ann_carets.png,
# OUT-PREFIX_bea_offline.png, OUT-PREFIX_bea_quitting.png,
# OUT-PREFIX_{ann,bea}_end.png, OUT-PREFIX_bea_cut_killed.png, OUT-PREFIX_ann_trash_{note,folder}.png,
# OUT-PREFIX_{ann,bea}_meeting.png, OUT-PREFIX_bea_kept.png and OUT-PREFIX_bea_behind.png.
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

# The notes on the server as "path<TAB>id" lines, deleted ones left out.
on_server() { nodes_on_server | awk -F '\t' -v OFS='\t' '$3 == "page" { print $1, $2 }' | sort; }

# Every node on the server as "path<TAB>id<TAB>kind" lines, deleted ones left
# out; a path is made through the parents.
nodes_on_server() {
  curl -s "$address/wendle/v1/vaults/$vault/changes?since=0&wait=0" -H "Authorization: Bearer $cal" |
    python3 -c '
import json, sys
nodes = {node["id"]: node for node in json.load(sys.stdin)["nodes"] if not node.get("deleted")}
def path(node):
    parent = nodes.get(node.get("parent"))
    return (path(parent) + "/" if parent else "") + node["name"]
for node in nodes.values():
    print(path(node) + "\t" + node["id"] + "\t" + node["kind"])'
}
# The server's change counter: it rises with every change a client makes.
server_seq() {
  curl -s "$address/wendle/v1/vaults/$vault/changes?since=0&wait=0" -H "Authorization: Bearer $cal" |
    python3 -c 'import json, sys; print(json.load(sys.stdin)["seq"])'
}
# Whether the server holds a node at path $1, or none.
is_on_server() { nodes_on_server | cut -f 1 | grep -qxF "$1"; }
not_on_server() { ! is_on_server "$1"; }
# The id of the page at path $1 on the server.
server_id() { on_server | awk -F '\t' -v at="$1" '$1 == at { print $2 }'; }
# The text the server holds for the page at path $1, as its latest version
# has it, into file $2.
server_text() {
  local id n
  id=$(server_id "$1")
  [[ -n "$id" ]] || return 1
  n=$(curl -s "$address/wendle/v1/vaults/$vault/pages/$id/versions" -H "Authorization: Bearer $cal" |
    python3 -c 'import json, sys; versions = json.load(sys.stdin); print(versions[-1]["n"] if versions else "")')
  [[ -n "$n" ]] || return 1
  curl -s -o "$2" "$address/wendle/v1/vaults/$vault/pages/$id/versions/$n" -H "Authorization: Bearer $cal"
}
# Whether the server and the mirrors of $2... hold the same bytes for the
# page at path $1.
same_everywhere() {
  local at=$1 who
  shift
  server_text "$at" "$scratch/server.text" || return 1
  for who in "$@"; do
    cmp -s "$scratch/server.text" "$(note $who "$at")" || return 1
  done
}
# Whether the server's text of the page at path $1 holds $2.
server_holds() { server_text "$1" "$scratch/server.text" && grep -qF -- "$2" "$scratch/server.text"; }
# Cal's request to the server: method $1, path $2 under the vault, body $3;
# succeeds on a 200.
as_cal() {
  [[ $(curl -s -o /dev/null -w '%{http_code}' -X "$1" "$address/wendle/v1/vaults/$vault/$2" \
    -H "Authorization: Bearer $cal" -d "$3") == 200 ]]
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

# Whether Bea's log says she is offline more often than $offline_before
# times.
offline_again() { (($(grep -c "Sync: Offline" "${log[bea]}") > offline_before)); }

# Each home holds the vault's record, as "Open" in "Connect to a server"
# leaves it; Bea's names the relay. Carets don't blink, so a window at rest
# is drawn alike from one look to the next.
for who in ann bea; do
  home[$who]="$scratch/$who"
  mkdir -p "${home[$who]}/.config/wendle"
  printf 'mode\tdark\nwelcome_seen\ttrue\ncaret_blink\tfalse\n' >"${home[$who]}/.config/wendle/settings"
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

# Both replace one word at once while the relay cuts Bea for a moment, and
# her wendle finds the server again by itself: each caret stays with its
# writer's word, so a mark typed once the other's word came lands in that
# line, never at the top of the note.
STATE="state of the bookings:"
focus_on "${window[bea]}"
xdotool key --window "${window[bea]}" ctrl+End Return
xdotool type --window "${window[bea]}" --delay 20 "$STATE pending"
await 600 holds ann "$STATE pending"
check $? "Ann's window shows the bookings' word"
offline_before=$(grep -c "Sync: Offline" "${log[bea]}")
kill -USR1 "$relay"
declare -A state_word=([bea]="rejected" [ann]="approved")
declare -A mark=([bea]=" beamark" [ann]=" annmark")
for who in bea ann; do
  focus_on "${window[$who]}"
  xdotool key --window "${window[$who]}" ctrl+End ctrl+shift+Left
  xdotool type --window "${window[$who]}" --delay 20 "${state_word[$who]}"
done
await 1200 offline_again
check $? "Bea's vault says it is offline while cut"
kill -USR2 "$relay"
await 1200 grep -qF "${state_word[ann]}" "$(note bea "Trip plan.md")"
check $? "Bea's mirror takes Ann's word once the relay lets her through"
await 1200 grep -qF "${state_word[bea]}" "$(note ann "Trip plan.md")"
check $? "Ann's mirror takes Bea's word"
# Each types a mark where the caret was left: no key moves it first.
for who in ann bea; do
  focus_on "${window[$who]}"
  xdotool type --window "${window[$who]}" --delay 20 "${mark[$who]}"
done
# The line of the bookings holds both words whole and every character of
# both marks, and the note starts as it did: a caret sent elsewhere would
# leave some of them there. (Two marks typed at one place at once may
# interleave: a caret moves past what another writer put where it stands.)
carets_in_line() {
  python3 - "$1" "$STATE" "${state_word[ann]}" "${state_word[bea]}" "${mark[ann]}" "${mark[bea]}" <<'PY'
import sys
path, state, ann, bea, *marks = sys.argv[1:]
text = open(path, encoding="utf-8", errors="replace").read()
lines = [line for line in text.split("\n") if line.startswith(state + " ")]
if len(lines) != 1 or not text.startswith("---\n"):
    sys.exit(1)
rest = lines[0][len(state) + 1:]
sys.exit(0 if ann in rest and bea in rest and sorted(rest) == sorted(ann + bea + "".join(marks)) else 1)
PY
}
# Whether the window of $1 shows that line so.
carets_shown() { focus_on "${window[$1]}" && copied "$1" >"$scratch/$1.carets" && carets_in_line "$scratch/$1.carets"; }
for who in ann bea; do
  await 600 carets_shown $who
  check $? "${who^}'s caret stayed in its line: the bookings' line holds both words and both marks, the note's start as it was ($(grep -F "$STATE" "$scratch/$who.carets"))"
done
focus_on "${window[ann]}"
import -window "${window[ann]}" "${out}_ann_carets.png"
for who in ann bea; do
  await 600 carets_in_line "$(note $who "Trip plan.md")"
  check $? "${who^}'s mirror holds the bookings' line with both words and marks"
done
await 600 same_everywhere "Trip plan.md" ann bea
check $? "the server holds the bytes of both mirrors"

# A word both will replace.
PLAN="The plan is"
focus_on "${window[bea]}"
xdotool key --window "${window[bea]}" ctrl+End Return
xdotool type --window "${window[bea]}" --delay 20 "$PLAN draft"
await 600 holds ann "$PLAN draft"
check $? "Ann's window shows the plan's word"

# The relay cuts Bea alone; both replace that word with one of their own,
# then type on.
offline_before=$(grep -c "Sync: Offline" "${log[bea]}")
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
await 1200 offline_again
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
# Shot once the window shows it, while it waits. A window that goes in the
# middle of the shot can hold import forever: it gets a bound.
await 15 changed_and_still bea && timeout 30 import -window "${window[bea]}" "${out}_bea_quitting.png" 2>/dev/null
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

# The relay cuts Bea once more: she types a line and saves it, then a line
# she leaves unsaved, and is killed (SIGKILL) still cut off; Ann types on
# meanwhile. Bea starts again with the relay open: what she typed was kept
# as her page's own edits, so both her lines reach Ann, the server and both
# mirrors once, and Ann's line stays (her unsent typing sent as her mirror's
# text would take Ann's line out, or put her own in twice).
offline_before=$(grep -c "Sync: Offline" "${log[bea]}")
kill -USR1 "$relay"
await 1200 offline_again
check $? "Bea's vault says it is offline before she types"
BEA_CUT_SAVED="Bea saved this while cut off."
BEA_CUT_TYPED="Bea typed this while cut off and never saved it."
ANN_CUT="Ann while Bea was cut off and killed."
focus_on "${window[bea]}"
xdotool key --window "${window[bea]}" ctrl+End Return
xdotool type --window "${window[bea]}" --delay 20 "$BEA_CUT_SAVED"
xdotool key --window "${window[bea]}" ctrl+s
await 300 grep -qF "$BEA_CUT_SAVED" "$(note bea "Trip plan.md")"
check $? "Bea's save puts her line in her mirror while she is cut off"
xdotool key --window "${window[bea]}" Return
xdotool type --window "${window[bea]}" --delay 20 "$BEA_CUT_TYPED"
await 300 holds bea "$BEA_CUT_SAVED" "$BEA_CUT_TYPED"
check $? "Bea's window shows both her lines"
unsaved="unsaved"
grep -qF "$BEA_CUT_TYPED" "$(note bea "Trip plan.md")" && unsaved="saved by then"
kill -KILL "${pid[bea]}"
wait "${pid[bea]}" 2>/dev/null
pid[bea]=""
echo "Bea was killed with her last line $unsaved"
focus_on "${window[ann]}"
xdotool key --window "${window[ann]}" ctrl+End Return
xdotool type --window "${window[ann]}" --delay 20 "$ANN_CUT"
xdotool key --window "${window[ann]}" ctrl+s
await 600 grep -qF "$ANN_CUT" "$(note ann "Trip plan.md")" && await 600 server_holds "Trip plan.md" "$ANN_CUT"
check $? "Ann's line reaches her mirror and the server while Bea is away"
kill -USR2 "$relay"
start_wendle bea "${home[bea]}/fourth.log"
await 1200 grep -q "Opened vault $record" "${log[bea]}"
check $? "Bea's wendle opens the vault after the kill"
for who in ann bea; do
  await 900 holds $who "$BEA_CUT_SAVED" "$BEA_CUT_TYPED" "$ANN_CUT"
  check $? "${who^}'s window holds Bea's two lines and Ann's"
done
# Each of the three lines once in Bea's window, in both mirrors and on the
# server.
three_once() {
  local needed
  for needed in "$BEA_CUT_SAVED" "$BEA_CUT_TYPED" "$ANN_CUT"; do
    [[ $(grep -cF -- "$needed" "$1") == 1 ]] || return 1
  done
}
await 600 same_everywhere "Trip plan.md" ann bea
check $? "the server holds the bytes of both mirrors after Bea's restart"
three_once "$scratch/server.text" && three_once "$(note ann "Trip plan.md")" && three_once "$(note bea "Trip plan.md")"
check $? "the server and both mirrors hold each of the three lines once"
focus_on "${window[bea]}"
copied bea >"$scratch/bea.after_kill"
three_once "$scratch/bea.after_kill"
check $? "Bea's window holds each of the three lines once"
await_still bea 100
import -window "${window[bea]}" "${out}_bea_cut_killed.png"

# Cal makes the folder "Trip" on the server; Ann makes the notes "Packing",
# which Cal moves into it, and "Gone"; Bea opens both.
trip=$(python3 -c 'import uuid; print(uuid.uuid4().hex)')
as_cal PUT "nodes/$trip" '{"name": "Trip", "kind": "folder", "size": 0}'
check $? "Cal makes the folder Trip"
declare -A first_text=([Packing]="Packing list." [Gone]="To be gone.")
# Makes a note in the window of $1 headed $2 with text $3 (named after its
# heading once saved) and waits for the server to hold it.
make_note() {
  focus_on "${window[$1]}"
  xdotool key --window "${window[$1]}" ctrl+n
  await 300 test -f "$(note $1 Untitled.md)" || return 1
  xdotool type --window "${window[$1]}" --delay 20 "# $2"
  xdotool key --window "${window[$1]}" Return Return
  xdotool type --window "${window[$1]}" --delay 20 "$3"
  xdotool key --window "${window[$1]}" ctrl+s
  await 600 test -f "$(note $1 "$2.md")"
}
for title in Packing Gone; do
  make_note ann $title "${first_text[$title]}" && await 600 is_on_server "$title.md"
  check $? "Ann makes $title, and the server has it"
done
packing=$(server_id Packing.md)
gone=$(server_id Gone.md)
as_cal PUT "nodes/$packing" "{\"name\": \"Packing.md\", \"kind\": \"page\", \"size\": 0, \"parent\": \"$trip\"}"
check $? "Cal moves Packing into Trip"
for who in ann bea; do
  await 600 grep -qF "${first_text[Packing]}" "$(note $who Trip/Packing.md)" 2>/dev/null &&
    await 600 grep -qF "${first_text[Gone]}" "$(note $who Gone.md)" 2>/dev/null
  check $? "${who^}'s mirror has Trip/Packing.md and Gone.md"
done
quick_open bea "Packing" "${first_text[Packing]}" && quick_open bea "Gone" "${first_text[Gone]}"
check $? "Bea opens both"
make_note ann Board "Pinned for all." && await 600 test -f "$(note bea Board.md)"
check $? "Ann makes Board, and it reaches Bea's mirror"
board=$(server_id Board.md)

# The relay cuts Bea: she edits both notes and makes "# Meeting"; Ann deletes
# Gone and the folder Trip (to Trash) and makes "# Meeting" of her own.
offline_before=$(grep -c "Sync: Offline" "${log[bea]}")
kill -USR1 "$relay"
await 1200 offline_again
check $? "Bea's vault says it is offline again"
as_cal PUT "nodes/$board" '{"name": "Noticeboard.md", "kind": "page", "size": 0}'
check $? "Cal renames Board while Bea is cut off"
BEA_KEEPS="Bea keeps this offline."
BEA_PACKS="Bea packs offline."
ANN_AGENDA="Ann's agenda."
BEA_AGENDA="Bea's agenda."
focus_on "${window[bea]}"
xdotool key --window "${window[bea]}" ctrl+End Return
xdotool type --window "${window[bea]}" --delay 20 "$BEA_KEEPS"
xdotool key --window "${window[bea]}" ctrl+s
quick_open bea "Packing" "${first_text[Packing]}"
check $? "Bea opens Packing while cut off"
xdotool key --window "${window[bea]}" ctrl+End Return
xdotool type --window "${window[bea]}" --delay 20 "$BEA_PACKS"
xdotool key --window "${window[bea]}" ctrl+s
await 300 grep -qF "$BEA_KEEPS" "$(note bea Gone.md)" && await 300 grep -qF "$BEA_PACKS" "$(note bea Trip/Packing.md)"
check $? "Bea's mirror holds what she wrote while cut off"
make_note bea Meeting "$BEA_AGENDA"
check $? "Bea makes Meeting while cut off"

quick_open ann "Gone" "${first_text[Gone]}"
check $? "Ann opens Gone"
rm -f "$scratch/last.rgb"
pixels ann "$scratch/before.rgb"
xdotool key --window "${window[ann]}" ctrl+shift+BackSpace
await 300 changed_and_still ann
import -window "${window[ann]}" "${out}_ann_trash_note.png"
xdotool key --window "${window[ann]}" Return
await 600 not_on_server Gone.md
check $? "Ann moves Gone to Trash, and the server deleted it"
# The folder is the sidebar's first row: a click takes it, Delete asks.
focus_on "${window[ann]}"
click_and_wait ann 80 122
# The dialog is what Delete changes: the row the click took is the picture
# before it, or the click's own change would pass for the dialog at once and
# Return would reach the dialog before it is up, which a danger dialog
# refuses while it opens.
rm -f "$scratch/last.rgb"
pixels ann "$scratch/before.rgb"
xdotool key --window "${window[ann]}" Delete
await 300 changed_and_still ann
import -window "${window[ann]}" "${out}_ann_trash_folder.png"
xdotool key --window "${window[ann]}" Return
await 600 not_on_server Trip
check $? "Ann moves the folder Trip to Trash, and the server deleted it with Packing"
make_note ann Meeting "$ANN_AGENDA" && await 600 is_on_server Meeting.md
check $? "Ann makes Meeting, and the server has it"

# The relay lets Bea through; her wendle finds the server by itself. Her
# live socket opens again within seconds, and Cal's rename and her state
# come with it, never when a back-off nap begun while she was cut off
# (up to a minute) ends.
kill -USR2 "$relay"
back_from_cut=$(now)
renamed_and_up() {
  [[ -f "$(note bea Noticeboard.md)" && ! -e "$(note bea Board.md)" ]] &&
    [[ "$(grep -o 'Sync: .*' "${log[bea]}" | tail -n 1)" == "Sync: Up to date" ]]
}
await 200 renamed_and_up
check $? "within 20 s of the relay letting her through, Bea's mirror has Cal's rename and her vault says it is up to date ($(since "$back_from_cut") s)"
# Nothing Bea wrote is lost: each of her texts is in one note, the same in
# both mirrors and on the server.
# The one path in the mirror of $1 whose note holds $2.
holding() {
  local found
  found=$(cd "${place[$1]}/vault" && grep -rlF -- "$2" . | sed -n 's|^\./\([^.]\)|\1|p')
  [[ -n "$found" && $(wc -l <<<"$found") == 1 ]] && printf '%s' "$found"
}
# Whether text $1 is in one note, at one path in both mirrors, with the
# same bytes there and on the server.
kept_everywhere() {
  local at
  at=$(holding ann "$1") && [[ "$(holding bea "$1")" == "$at" ]] && same_everywhere "$at" ann bea
}
for text in "$BEA_PACKS" "$BEA_KEEPS" "$BEA_AGENDA" "$ANN_AGENDA"; do
  await 1200 kept_everywhere "$text"
  check $? "\"$text\" is in one note, alike in both mirrors and on the server ($(holding bea "$text"))"
done
grep -qF "${first_text[Packing]}" "$(note bea "$(holding bea "$BEA_PACKS")")"
check $? "Bea's kept Packing holds its text from before too"
grep -F "was deleted on the server while you were changing it" "${log[bea]}" | grep -q Packing &&
  grep -F "was deleted on the server while you were changing it" "${log[bea]}" | grep -q Gone
check $? "Bea is told that Packing and Gone were kept"
kept_gone=$(holding bea "$BEA_KEEPS")
[[ -n "$(server_id "$kept_gone")" && "$(server_id "$kept_gone")" != "$gone" ]]
check $? "the kept Gone is a new node on the server, not the deleted one"
# Each Meeting holds its own writer's text only, and each window's tab
# shows its own.
meeting_alone() {
  local mine=$1 theirs=$2 at
  at=$(holding ann "$mine") || return 1
  grep -qF -- "$theirs" "$(note ann "$at")" && return 1
  [[ $(nodes_on_server | cut -f 1 | grep -c '^Meeting.*\.md$') == 2 ]]
}
meeting_alone "$ANN_AGENDA" "$BEA_AGENDA" && meeting_alone "$BEA_AGENDA" "$ANN_AGENDA"
check $? "the server holds two Meetings, each with its own text only ($(nodes_on_server | cut -f 1 | grep '^Meeting' | tr '\n' ' '))"
declare -A agenda=([ann]="$ANN_AGENDA" [bea]="$BEA_AGENDA")
declare -A other=([ann]="$BEA_AGENDA" [bea]="$ANN_AGENDA")
for who in ann bea; do
  await 600 holds $who "${agenda[$who]}" && copied $who >"$scratch/$who.meeting" &&
    ! grep -qF -- "${other[$who]}" "$scratch/$who.meeting"
  check $? "${who^}'s Meeting tab shows her own text only"
  import -window "${window[$who]}" "${out}_${who}_meeting.png"
done
# Bea writes on in the kept Gone, Ann makes a note after: both reach the
# other's mirror and the server; Bea's vault was never told deleted.
BEA_BACK="Bea after coming back."
ANN_AFTER="Ann after the deletions."
quick_open bea "Gone" "$BEA_KEEPS"
check $? "Bea opens the kept Gone"
xdotool key --window "${window[bea]}" ctrl+End Return
xdotool type --window "${window[bea]}" --delay 20 "$BEA_BACK"
xdotool key --window "${window[bea]}" ctrl+s
make_note ann After "$ANN_AFTER"
check $? "Ann makes After"
for text in "$BEA_BACK" "$ANN_AFTER"; do
  await 1200 kept_everywhere "$text"
  check $? "\"$text\" reaches both mirrors and the server ($(holding ann "$text"))"
done
grep -qF "$BEA_KEEPS" "$(note ann "$(holding ann "$BEA_BACK")")"
check $? "Bea's later line went into the kept Gone"
! grep -E "Team notes was deleted on|Sync: Deleted on the server" "${log[bea]}"
check $? "Bea's vault is never shown as deleted"
focus_on "${window[bea]}"
import -window "${window[bea]}" "${out}_bea_kept.png"

# A note named after its first heading and moved: Ann makes "# Getting
# Started", Bea opens it and Cal moves it into the folder "Guide". Then,
# again and again, Bea quits, Ann types a word into it, and Bea starts
# again: Bea's mirror and tab were only behind, so she sends nothing
# (the server's change counter stays where Ann's word left it) and every
# property line, on the server and in both mirrors, stays whole, never her
# old stamp merged into Ann's new one.
GUIDE="The first chapter."
make_note ann "Getting Started" "$GUIDE" && await 600 is_on_server "Getting Started.md"
check $? "Ann makes Getting Started, named after its heading, and the server has it"
await 600 test -f "$(note bea "Getting Started.md")"
check $? "Bea's mirror has Getting Started"
quick_open bea "Getting Started" "$GUIDE"
check $? "Bea opens Getting Started"
guide=$(python3 -c 'import uuid; print(uuid.uuid4().hex)')
guide_note=$(server_id "Getting Started.md")
as_cal PUT "nodes/$guide" '{"name": "Guide", "kind": "folder", "size": 0}' &&
  as_cal PUT "nodes/$guide_note" "{\"name\": \"Getting Started.md\", \"kind\": \"page\", \"size\": 0, \"parent\": \"$guide\"}"
check $? "Cal moves it into the folder Guide"
guided="Guide/Getting Started.md"
for who in ann bea; do
  await 600 test -f "$(note $who "$guided")"
  check $? "${who^}'s mirror has $guided"
done
# Whether each property line of the note in file $1 is whole and well
# formed: a stamp is one date and time.
stamps_whole() {
  whole_values "$1" && grep -qE '^updated: [0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z$' "$1" &&
    [[ $(grep -c '^updated: ' "$1") == 1 ]]
}
for round in 1 2 3; do
  focus_on "${window[bea]}"
  xdotool key --window "${window[bea]}" ctrl+q
  wait "${pid[bea]}"
  check $? "Bea quits (round $round)"
  pid[bea]=""
  word="Annword$round"
  focus_on "${window[ann]}"
  xdotool key --window "${window[ann]}" ctrl+End
  xdotool type --window "${window[ann]}" --delay 20 " $word"
  xdotool key --window "${window[ann]}" ctrl+s
  await 600 server_holds "$guided" "$word" && await 600 same_everywhere "$guided" ann
  check $? "Ann's word $word and her save reach the server"
  typed_to=$(server_seq)
  start_wendle bea "${home[bea]}/behind$round.log"
  await 1200 grep -q "Opened vault $record" "${log[bea]}" && await 600 grep -q "Sync: Up to date" "${log[bea]}"
  check $? "Bea's wendle opens the vault again, up to date (round $round)"
  back[bea]="ctrl+End"
  await 600 holds bea "$word"
  check $? "Bea's tab shows Ann's word $word"
  await 600 same_everywhere "$guided" ann bea
  check $? "the server holds the bytes of both mirrors (round $round)"
  stamps_whole "$scratch/server.text" && stamps_whole "$(note ann "$guided")" && stamps_whole "$(note bea "$guided")"
  check $? "every property line is whole on the server and in both mirrors ($(grep '^updated: ' "$scratch/server.text"))"
  [[ "$(server_seq)" == "$typed_to" ]]
  check $? "Bea's start sent nothing: the change counter stays at $typed_to ($(server_seq))"
done
focus_on "${window[bea]}"
await_still bea 100
import -window "${window[bea]}" "${out}_bea_behind.png"

# Two windows on one note stay quiet: once Ann's last edit is everywhere,
# each saves at once (as its autosave would, come due) and quits, which
# waits for whatever it would send; the server's change counter is where it
# was.
for who in ann bea; do
  quick_open $who "Trip plan" "$BEA_RENAMED"
  check $? "${who^} has Trip plan open again"
done
ANN_LAST="Ann's last words."
focus_on "${window[ann]}"
xdotool key --window "${window[ann]}" ctrl+End Return
xdotool type --window "${window[ann]}" --delay 20 "$ANN_LAST"
xdotool key --window "${window[ann]}" ctrl+s
await 600 holds bea "$ANN_LAST"
check $? "Bea's window shows Ann's last words"
await 600 grep -qF "$ANN_LAST" "$(note bea "Trip plan.md")" && await 600 same_everywhere "Trip plan.md" ann bea
check $? "Ann's last words are alike on the server and in both mirrors"
quiet_from=$(server_seq)

# Each quits; both mirrors hold the same note, with every sentence once.
for who in ann bea; do
  focus_on "${window[$who]}"
  xdotool key --window "${window[$who]}" ctrl+s ctrl+q
  wait "${pid[$who]}"
  check $? "${who^}'s wendle quits with status 0"
  pid[$who]=""
done
[[ "$(server_seq)" == "$quiet_from" ]]
check $? "the server's change counter stayed at $quiet_from while both windows sat on the note, saved and quit ($(server_seq))"
for who in ann bea; do
  ok=0
  for needed in "$ANN_FIRST$BEA_FIRST" "$BEA_NEXT" "$BEA_KILLED" "$MARK" "$BEA_RENAMED" "$BEA_OFF" "$ANN_ON" \
    "$BEA_CUT_SAVED" "$BEA_CUT_TYPED" "$ANN_CUT"; do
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
[[ $(on_server | cut -f 1 | grep -c '^Trip plan') == 1 ]]
check $? "the server still holds one Trip plan"
exit $((failures > 0))
