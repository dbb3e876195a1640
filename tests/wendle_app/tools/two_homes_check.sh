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
#   hold every sentence;
# - the server goes down (it keeps what it holds in a folder); with wendle
#   closed, each paints over the picture Ann's vault folder held from the
#   start, with a program of their own, and starts wendle again: both say
#   they are offline, and Ann saves a new note, which the vault switcher
#   counts as kept;
# - the server comes back on its port with what it kept: both switchers say
#   "Up to date", Ann's note arrives in Bea's window, and the picture ends
#   the same on both computers, one version under its name and the other
#   beside it, told of once.
# What a window holds is read as a person would copy it: Ctrl+A, Ctrl+C and
# the clipboard (xclip).
#   two_homes_check.sh WENDLE SERVER-PROGRAM dark|light OUT-PREFIX
# Leaves OUT-PREFIX_{ann,bea}_live.png, OUT-PREFIX_{ann,bea}_cut.png,
# OUT-PREFIX_ann_offline.png, OUT-PREFIX_bea_arrived.png,
# OUT-PREFIX_{ann,bea}_pictures.png and OUT-PREFIX_{ann,bea}_back.png.
# Exits 77 (a skip for CTest) without a display or a program it needs.
set -uo pipefail
source "${BASH_SOURCE[0]%/*}/window_checks.sh"
source "${BASH_SOURCE[0]%/*}/remote_homes.sh"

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
if [[ -z "${TWO_HOMES_CHECK_OWN_DISPLAY:-}" ]] && command -v Xvfb >/dev/null; then
  export TWO_HOMES_CHECK_OWN_DISPLAY=1
  window_check_own_display 2400x800 bash "$0" "$@"
  exit $?
fi

failures=0
scratch=$(mktemp -d)
openbox >/dev/null 2>&1 &
wm=$!
server=""
declare -A pid window home log place
declare -A left=([ann]=0 [bea]=1200)
record="Team notes.wremote"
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

# A picture of one colour ($4, hex), $2 by $3, written to $1 as a paint
# program would.
paint() {
  python3 - "$@" <<'PY'
import struct, sys, zlib
path, w, h, rgb = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), bytes.fromhex(sys.argv[4])
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
rows = b"".join(b"\0" + rgb * w for _ in range(h))
open(path + ".part", "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
                                 + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
PY
  mv "$1.part" "$1"
}

# The service, with one vault every signed-in person edits.
# It keeps what it holds in a folder, so that it can be stopped and started
# again as a server going down and coming back would.
serve() {
  "$server_program" --name "Team server" --auth password --vault "Team notes=editor" --idle-minutes 5 \
    --state "$scratch/service" "$@" >"$scratch/server.out" 2>&1 &
  server=$!
}
mkdir -p "$scratch/service"
serve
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
for who in ann bea; do
  home[$who]="$scratch/$who"
  mkdir -p "${home[$who]}/.config/wendle"
  printf 'mode\t%s\nwelcome_seen\ttrue\n' "$look" >"${home[$who]}/.config/wendle/settings"
  place[$who]="${home[$who]}/.config/wendle/remote/127.0.0.1_$port/$vault"
  mkdir -p "${place[$who]}"
  python3 -c 'import json, sys; open(sys.argv[1], "w").write(json.dumps(
    {"server": sys.argv[2], "vault": sys.argv[3], "name": "Team notes", "user": sys.argv[4]}, indent=2))' \
    "${place[$who]}/Team notes.wremote" "$address" "$vault" "${who^}"
done
# A picture Ann had in her vault folder before she first opened it there.
mkdir -p "${place[ann]}/vault"
paint "${place[ann]}/vault/Photo.png" 120 80 3a9d5c

for who in ann bea; do
  start_wendle $who "${home[$who]}/out.log"
done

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
await 600 cmp -s "${place[ann]}/vault/Photo.png" "${place[bea]}/vault/Photo.png"
check $? "the picture in Ann's vault folder arrives in Bea's"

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

quick_open bea "Untitled" "$ANN_FIRST"
check $? "Bea opens the note by quick open"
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

# Each quits by Ctrl+Q.
quit_both() {
  for who in ann bea; do
    focus_on "${window[$who]}"
    xdotool key --window "${window[$who]}" ctrl+q
    wait "${pid[$who]}"
    check $? "${who^}'s wendle quits with status 0"
    pid[$who]=""
  done
}
# Quitting writes each window's text into its mirror.
quit_both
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

# The server goes down; meanwhile each paints over the picture, wendle
# closed, and opens wendle again.
kill -TERM "$server"
wait "$server"
server=""
paint "${place[ann]}/vault/Photo.png" 120 80 c0392b
paint "${place[bea]}/vault/Photo.png" 80 120 2e6fd6
cp "${place[ann]}/vault/Photo.png" "$scratch/ann.png"
cp "${place[bea]}/vault/Photo.png" "$scratch/bea.png"
for who in ann bea; do
  start_wendle $who "${home[$who]}/again.log"
  await 1200 grep -q "Opened vault Team notes.wremote" "${log[$who]}"
  check $? "${who^}'s wendle opens the vault again, without asking who signs in"
  await 600 grep -q "Sync: .*Offline" "${log[$who]}"
  check $? "and says it is offline"
done

# Ann saves a new note while the server is down.
OFFLINE_WORDS="Ann wrote this while the server was down."
notes_of() { (cd "${place[$1]}/vault" && ls -- *.md 2>/dev/null); }
before=$(notes_of ann)
new_note() {
  offline_note=$(notes_of ann | grep -vxF -- "$before" | head -n 1)
  [[ -n "$offline_note" ]]
}
focus_on "${window[ann]}"
xdotool key --window "${window[ann]}" ctrl+n
await 300 new_note
check $? "Ctrl+N makes a note in Ann's vault while the server is down"
xdotool type --window "${window[ann]}" --delay 30 "$OFFLINE_WORDS"
xdotool key --window "${window[ann]}" ctrl+s
await 300 grep -q "$OFFLINE_WORDS" "${place[ann]}/vault/$offline_note"
check $? "the note is saved in Ann's vault"
# The switcher counts the notes the vault keeps here, sent or not.
kept=$(notes_of ann | wc -l)
await 300 grep -q "Sync: Offline.*· *$kept pages kept" "${log[ann]}"
check $? "Ann's switcher counts the new note among those kept: Offline · $kept pages kept"
# The vault button, at the top of the sidebar.
click_and_wait ann 60 52
check $? "Ann's vault switcher opens"
import -window "${window[ann]}" "${out}_ann_offline.png"
click_and_wait ann 700 400
check $? "and a click beside it closes it"

# The server comes back on its port, with what it kept.
serve --port "$port"
back_at=$(now)
await 600 grep -q "^listening on 127.0.0.1:$port" "$scratch/server.out"
check $? "the server comes back on port $port"
for who in ann bea; do
  await 1200 grep -q "Sync: .*Up to date" "${log[$who]}"
  check $? "${who^}'s vault is up to date again"
done
await 600 grep -q "$OFFLINE_WORDS" "${place[bea]}/vault/$offline_note" 2>/dev/null
check $? "the note Ann saved offline arrives in Bea's vault"
echo "Ann's offline note was in Bea's vault $(since "$back_at") s after the server came back"

# The picture: one version keeps the name on both computers, the other is
# beside it on both, and whoever's write came second is told once.
COPY="Photo (this computer).png"
pictures_settle() {
  local a="${place[ann]}/vault" b="${place[bea]}/vault"
  cmp -s "$a/Photo.png" "$b/Photo.png" && cmp -s "$a/$COPY" "$b/$COPY" || return 1
  { cmp -s "$a/Photo.png" "$scratch/ann.png" && cmp -s "$a/$COPY" "$scratch/bea.png"; } ||
    { cmp -s "$a/Photo.png" "$scratch/bea.png" && cmp -s "$a/$COPY" "$scratch/ann.png"; }
}
await 600 pictures_settle
check $? "both computers hold both pictures: one as Photo.png, the other as \"$COPY\""
told() { cat "${log[ann]}" "${log[bea]}" | grep -c "was changed by someone else too"; }
await 300 test "$(told)" -ge 1
check $? "the conflict is told of"
up_to_date() { grep "Sync: " "${log[$1]}" | tail -n 1 | grep -q "Sync: Up to date"; }
for who in ann bea; do
  await 300 up_to_date $who
  check $? "${who^}'s vault is up to date once the picture is sent"
done
[[ "$(told)" == 1 ]]
check $? "once, on one computer: $(grep -h "was changed by someone else too" "${log[ann]}" "${log[bea]}" | head -n 3)"

# Bea opens Ann's note by quick open.
quick_open bea "${offline_note%.md}" "$OFFLINE_WORDS"
check $? "Bea's window opens the note Ann saved offline, with its text"
# Copying took the caret to the end; the shot waits for the window to be
# still.
await_still bea 100
import -window "${window[bea]}" "${out}_bea_arrived.png"

for who in ann bea; do
  focus_on "${window[$who]}"
  # The vault button, at the top of the sidebar.
  click_and_wait $who 60 52
  check $? "${who^}'s vault switcher opens"
  import -window "${window[$who]}" "${out}_${who}_back.png"
  # A press elsewhere closes it.
  click_and_wait $who 700 400
  check $? "and a click beside it closes it"
done
# Each clicks the picture set beside Photo.png, the sidebar's first row
# ("Photo (this computer).png" sorts before "Photo.png" and the notes): the
# sidebar lists both, and the picture shows whose version it is.
for who in ann bea; do
  focus_on "${window[$who]}"
  click_and_wait $who 120 122
  check $? "${who^}'s window shows the picture set beside Photo.png"
  import -window "${window[$who]}" "${out}_${who}_pictures.png"
done
# The picture stays open over the window; quitting closes it with the rest.
quit_both
exit $((failures > 0))
