#!/bin/bash
# configure_without_renderers.sh CMAKE SOURCE MODULES: configures the tree into a
# folder of its own as the README's Release build does (nothing is built),
# with an npm in front of the path that can't reach its registry and writes
# down each time it is started. With the renderers' Node modules in place
# (MODULES, the set-up's folder of them) npm isn't started at all; with none,
# the configure asks npm for the pinned ones, says what the build then lacks,
# and still succeeds.
set -u
cmake=$1 source=$2 modules=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/wendle-configure-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "configure_without_renderers: $*" >&2; exit 1; }

mkdir -p "$work/bin"
cat >"$work/bin/npm" <<NPM
#!/bin/sh
echo "npm \$*" >>"$work/npm.log"
echo "npm ERR! code ENOTFOUND: the registry can't be reached" >&2
exit 1
NPM
chmod +x "$work/bin/npm"

# configure MODULES: the log, its lines joined (CMake wraps a warning's).
configure() {
  PATH="$work/bin:$PATH" "$cmake" -S "$source" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DWENDLE_BENCHMARKS=ON -DWENDLE_TESTS=OFF -DWENDLE_RENDERER_CACHE="$1" >"$work/configure.log" 2>&1
  local status=$?
  tr -s ' \n' '  ' <"$work/configure.log" >"$work/joined.log"
  return $status
}
warning="The block renderers' Node modules aren't in $work/none/node_modules and couldn't be installed there"

configure "$modules" || { cat "$work/configure.log" >&2; fail "the configure with the modules in place failed"; }
[ ! -e "$work/npm.log" ] || { cat "$work/npm.log" >&2; fail "npm was started though the modules were in place"; }
if grep -q "Node modules aren't in" "$work/joined.log"; then
  cat "$work/configure.log" >&2
  fail "the modules in place were said to be missing"
fi
[ "$(readlink "$work/build/share/wendle/renderers/node_modules")" = "$modules/node_modules" ] \
  || fail "the build folder's data doesn't link the modules"

configure "$work/none" || { cat "$work/configure.log" >&2; fail "the configure without the modules failed"; }
grep -q '^npm ci ' "$work/npm.log" || fail "npm wasn't asked for the pinned modules"
grep -qF "$warning" "$work/joined.log" || { cat "$work/configure.log" >&2; fail "no word of the missing modules"; }
grep -q "Generating done" "$work/configure.log" || fail "the configure didn't write the build"
echo "configure_without_renderers: the configure leaves npm alone when the modules are there, and names them when they can't be had"
