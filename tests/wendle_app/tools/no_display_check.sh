#!/usr/bin/env bash
# The real program started with no display, with and without an update
# record waiting for its first start: each ends at once with status 1 and
# "wendle: there's no display to open a window on" on standard error, opens
# and remembers no vault, and leaves the record as it was. A start that
# hangs shows as the timeout given to each (far more than a start takes).
#   no_display_check.sh WENDLE VERSION
set -uo pipefail
wendle=$(realpath "$1")
version=$2
failures=0
check() {
  if [ "$1" -ne 0 ]; then
    echo "FAILED: $2"
    failures=$((failures + 1))
  fi
}

said="wendle: there's no display to open a window on"
for case in plain pending; do
  scratch=$(mktemp -d)
  config="$scratch/config/wendle"
  mkdir -p "$config" "$scratch/Vault"
  printf '# A note\n' > "$scratch/Vault/Note.md"
  record=""
  if [ "$case" = pending ]; then
    record=$(printf '{\n  "from": "0.0.1",\n  "to": "%s",\n  "target": "%s",\n  "previous": "%s",\n  "starts": 0\n}' \
      "$version" "$scratch/apps/wendle" "$scratch/apps/.wendle.previous")
    printf '%s' "$record" > "$config/update.json"
  fi
  timeout 120 env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_CONFIG_HOME="$scratch/config" \
    HOME="$scratch" "$wendle" "$scratch/Vault" < /dev/null > "$scratch/out" 2> "$scratch/err"
  status=$?
  check $(( status != 1 )) "$case: ends with status 1 (got $status; 124 is the timeout of a start that hung)"
  [ "$(cat "$scratch/err")" = "$said" ]
  check $? "$case: says there's no display (got: $(head -c 300 "$scratch/err"))"
  ! grep -qs "Vault" "$config/session"
  check $? "$case: the vault isn't remembered under Recent"
  if [ "$case" = pending ]; then
    [ "$(cat "$config/update.json" 2>/dev/null)" = "$record" ]
    check $? "$case: the update's record waits as it was, its start not counted"
  fi
  rm -rf "$scratch"
done
exit $((failures > 0))
