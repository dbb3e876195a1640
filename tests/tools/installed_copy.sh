#!/bin/bash
# installed_copy.sh CMAKE BUILD SOURCE [sanitized|plain]: installs the build into a prefix of its
# own (no second build) and runs that copy with the build-tree fallback
# refused, from a folder outside both trees: every data file the program says
# it reads is in the install tree, the plugin docs are there and named by the
# help, and a note's formula, Typst block and
# Mermaid flowchart each draw a picture.
set -u
cmake=$1 build=$2 source=$3 kind=${4:-plain}
work=$(mktemp -d "${TMPDIR:-/tmp}/wendle-installed-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "installed_copy: $*" >&2; exit 1; }

"$cmake" --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 \
  || { cat "$work/install.log" >&2; fail "cmake --install failed"; }
program=$work/prefix/bin/wendle
[ -x "$program" ] || fail "no bin/wendle in the install tree"
[ ! -e "$work/prefix/.wendle-bundle" ] || fail "a prefix got the self-update marker without WENDLE_BUNDLE"
# Neither tree's place on the building machine is compiled in: not where the
# data was, nor a source file's own path, nor the build folder's. The
# sanitizers of a test build name each source file they report on by the path
# the compiler was given, which no prefix map reaches: in such a build those
# names alone, each a source file of the trees, are let through.
strings -a "$program" >"$work/strings"
for tree in "$(cd "$source" && pwd -P)" "$(cd "$build" && pwd -P)" "$source" "$build"; do
  grep -F "$tree" "$work/strings" >"$work/held" || true
  if [ "$kind" = sanitized ]; then
    while IFS= read -r line; do
      case "$line" in
        *.cpp | *.hpp | *.cxx | *.c | *.h | *.inc) [ -f "$line" ] && continue ;;
      esac
      echo "$line"
    done <"$work/held" >"$work/left"
    mv "$work/left" "$work/held"
  fi
  if [ -s "$work/held" ]; then
    head -3 "$work/held" >&2
    fail "the program holds the path $tree"
  fi
done

mkdir -p "$work/home" "$work/run"
cd "$work/run" || exit 1
# Fontconfig and GLib keep allocations for the process's life (a sanitized
# build's leak check would count them); ours are still checked.
printf 'leak:libfontconfig.so\nleak:libglib-2.0.so\nleak:libgobject-2.0.so\n' >"$work/leaks.supp"
run() {
  env -u WENDLE_DEV HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" WENDLE_INSTALLED_ONLY=1 \
    LSAN_OPTIONS="suppressions=$work/leaks.supp" "$program" "$@"
}

listed=$(run --data-files) || fail "--data-files failed"
[ -n "$listed" ] || fail "the program lists no data files"
missing=0
while IFS= read -r file; do
  [ -e "$work/prefix/share/wendle/$file" ] || { echo "not installed: share/wendle/$file" >&2; missing=1; }
done <<<"$listed"
[ "$missing" = 0 ] || fail "data files the program reads are missing from the install tree"

# The plugin docs ship with their examples, and the help names them where the
# installed copy has them.
docs=$work/prefix/share/doc/wendle/plugins
for page in README.md reference.md manifest.md packer.md examples/palette-command/plugin.toml; do
  [ -f "$docs/$page" ] || fail "not installed: share/doc/wendle/plugins/$page"
done
run plugin --help >"$work/plugin-help.txt" 2>&1 || fail "wendle plugin --help failed"
grep -qF "See $docs/packer.md." "$work/plugin-help.txt" \
  || { cat "$work/plugin-help.txt" >&2; fail "the plugin help doesn't name the installed docs ($docs)"; }

cat >"$work/run/note.md" <<'NOTE'
# Rendered blocks

$$
\int_0^1 x^2 \, dx = \frac{1}{3}
$$

```typst
= Typeset
A sum: $sum_(i=1)^n i$
```

```mermaid
flowchart LR
  A[Start] --> B{Choice}
  B --> C[One]
  B --> D[Other]
```
NOTE
drawn=$(run --draw-blocks "$work/run/note.md" 2>"$work/draw.err")
status=$?
cat "$work/draw.err" >&2
echo "$drawn"
[ "$status" = 0 ] || fail "a block didn't draw"
for lang in math typst mermaid; do
  grep -Eq "^$lang [1-9][0-9]*x[1-9][0-9]*$" <<<"$drawn" || fail "no $lang picture"
done
echo "installed_copy: the installed copy reads its data and draws every block"
