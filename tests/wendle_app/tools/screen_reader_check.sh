#!/usr/bin/env bash
# The screen reader check (screen_reader_check.cpp) on a session bus of its
# own with the accessibility bus started on it, as a desktop session has:
#   screen_reader_check.sh CHECKS OUT_PREFIX FIXTURE-VAULT
# Skips (77) without dbus-run-session, the bus launcher, python3's pyatspi or
# a display; under CI=true each of those fails it (scripts/setup brings them).
set -uo pipefail
source "${BASH_SOURCE[0]%/*}/window_checks.sh"
checks=$1
out=$2
fixture=$3
here=${BASH_SOURCE[0]%/*}
launcher=/usr/libexec/at-spi-bus-launcher

if [[ -z "${WENDLE_SCREEN_READER_BUS:-}" ]]; then
  [[ -n "${DISPLAY:-}" ]] || window_check_missing "a display" "xvfb-run, as scripts/test runs the tests,"
  command -v dbus-run-session >/dev/null || window_check_missing dbus-run-session "package dbus (scripts/setup)"
  [[ -x $launcher ]] || window_check_missing "the accessibility bus launcher" "package at-spi2-core (scripts/setup)"
  /usr/bin/python3 -c "import pyatspi" 2>/dev/null \
    || window_check_missing "python3's pyatspi" "package python3-pyatspi (scripts/setup)"
  export WENDLE_SCREEN_READER_BUS=1
  exec dbus-run-session -- bash "$0" "$@"
fi

# On the session bus of our own: the accessibility bus, as a desktop starts it.
"$launcher" --launch-immediately 2>/dev/null &
launched=$!
trap 'kill $launched 2>/dev/null' EXIT
for _ in $(seq 1 100); do
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1 && break
  sleep 0.1
done
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1 \
  || window_check_missing "an accessibility bus that starts" "package at-spi2-core (scripts/setup)"
"$checks" screen_reader "$out" --client "$here/screen_reader.py" --vault "$fixture"
