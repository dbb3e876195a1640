#!/usr/bin/env bash
# The real program started with a pending update it never confirmed: it puts
# the old program folder back, counts the start, hands over to the restored
# build with "--after-update PID" and ends with status 0 before any window
# (so no display is needed). The folder it restored equals the old one.
#   update_rollback_check.sh WENDLE VERSION
set -uo pipefail
wendle=$(realpath "$1")
version=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
check() {
  if [ "$1" -ne 0 ]; then
    echo "FAILED: $2"
    failures=$((failures + 1))
  fi
}

config_home="$scratch/config"
apps="$scratch/apps"
report="$scratch/report"
# The installed (new) build, and the old one kept aside by the swap: a script
# telling how it was started.
mkdir -p "$config_home/wendle" "$apps/wendle/bin" "$apps/.wendle.previous/bin"
: > "$apps/wendle/.wendle-bundle"
printf 'new build\n' > "$apps/wendle/bin/wendle"
: > "$apps/.wendle.previous/.wendle-bundle"
cat > "$apps/.wendle.previous/bin/wendle" <<SCRIPT
#!/bin/sh
{ printf '%s\n' "\$@"; readlink /proc/self/fd/0; } > "$report.part"
mv "$report.part" "$report"
SCRIPT
chmod 755 "$apps/.wendle.previous/bin/wendle"
cp -a "$apps/.wendle.previous" "$scratch/original"
printf '{\n  "from": "0.0.1",\n  "to": "%s",\n  "target": "%s",\n  "previous": "%s",\n  "starts": 1\n}' \
  "$version" "$apps/wendle" "$apps/.wendle.previous" > "$config_home/wendle/update.json"

# The pid the restored build is told is the program's own: exec keeps it.
(cd "$scratch" && echo $BASHPID > "$scratch/pid" && exec env -u DISPLAY -u WAYLAND_DISPLAY \
  XDG_CONFIG_HOME="$config_home" HOME="$scratch" "$wendle" < /dev/null > "$scratch/out" 2>&1)
check $? "wendle ends with status 0 after handing over"
pid=$(cat "$scratch/pid")

# The hand-over doesn't wait for the restored build: wait for its report.
for _ in $(seq 1 600); do
  [ -e "$report" ] && break
  sleep 0.1
done
[ "$(cat "$report" 2>/dev/null)" = "$(printf -- '--after-update\n%s\n/dev/null' "$pid")" ]
check $? "the restored build is started with --after-update $pid and stdin from /dev/null (got: $(cat "$report" 2>/dev/null))"
diff -r "$scratch/original" "$apps/wendle"
check $? "the old program folder is back where the update put the new one"
[ ! -e "$apps/.wendle.previous" ] && [ ! -e "$apps/.wendle.failed" ]
check $? "neither the kept folder nor the failed build is left beside it"
grep -q '"starts": 2' "$config_home/wendle/update.json"
check $? "the record counts the second start"
[ $failures -eq 0 ] || cat "$scratch/out"
exit $((failures > 0))
