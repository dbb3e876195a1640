#!/bin/bash
# installed_without_renderers.sh CMAKE BUILD: installs the build into a prefix
# of its own (no second build) through its install script, with the
# renderers' Node modules hidden (a folder that holds none given in their
# place), as from a tree whose configure couldn't install them: the install
# completes, says what it left out, and the installed program runs and says
# which renderers it lacks.
set -u
cmake=$1 build=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/wendle-without-XXXXXX")
work=$(cd "$work" && pwd -P)
trap 'rm -rf "$work"' EXIT
fail() { echo "installed_without_renderers: $*" >&2; exit 1; }

"$cmake" -DCMAKE_INSTALL_PREFIX="$work/prefix" -DWENDLE_RENDERER_CACHE="$work/none" \
  -P "$build/cmake_install.cmake" >"$work/install.log" 2>&1 \
  || { cat "$work/install.log" >&2; fail "the install failed"; }
program=$work/prefix/bin/wendle
[ -x "$program" ] || fail "no bin/wendle in the install tree"
[ ! -e "$work/prefix/share/wendle/renderers/node_modules" ] || fail "modules were installed from elsewhere"
[ -e "$work/prefix/share/wendle/renderers/math.js" ] || fail "the helpers themselves weren't installed"
tr -s ' \n' '  ' <"$work/install.log" | grep -qF "Not installed: the block renderers' Node modules" \
  || { cat "$work/install.log" >&2; fail "the install didn't say what it left out"; }

mkdir -p "$work/home" "$work/run"
cd "$work/run" || exit 1
printf 'leak:libfontconfig.so\nleak:libglib-2.0.so\nleak:libgobject-2.0.so\n' >"$work/leaks.supp"
said=$(env -u WENDLE_DEV HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" WENDLE_INSTALLED_ONLY=1 \
  LSAN_OPTIONS="suppressions=$work/leaks.supp" "$program" --version) || fail "--version failed"
echo "$said"
[[ "$(head -1 <<<"$said")" =~ ^wendle\ [0-9] ]] || fail "--version doesn't begin with the version"
modules=$work/prefix/share/wendle/renderers/node_modules
for renderer in "Formulas" "Typst blocks" "Mermaid diagrams"; do
  grep -qE "^$renderer can't be drawn: $modules/.+ is missing$" <<<"$said" \
    || fail "--version doesn't say that $renderer can't be drawn for want of the modules"
done
echo "installed_without_renderers: the install completes without the modules and the program names what it lacks"
