# Shared by the scripts: compiler cache settings so a fresh clone in another
# folder still hits the cache.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=true
# Precompiled headers hit only with pch_defines and time_macros. The cache's
# guard against headers newer than the compile stays: a header edited while a
# build runs would otherwise be stored with the object made from what it was
# before, and a precompiled header so stored breaks every later build of it.
export CCACHE_SLOPPINESS=pch_defines,time_macros
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-10G}
jobs=$(nproc)
# A batch of the big components' sources takes up to about 2.5 GB to compile:
# the build runs no more compilers at once than the free memory holds, or the
# kernel would kill one and the build fail on a large machine with little memory.
mem_kb=$(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo 2>/dev/null || true)
build_jobs=$jobs
if [ -n "$mem_kb" ] && [ "$(( mem_kb / 2600000 ))" -lt "$build_jobs" ]; then
  build_jobs=$(( mem_kb / 2600000 ))
  if [ "$build_jobs" -lt 1 ]; then build_jobs=1; fi
fi
# Tests at once: one a core, and four on a machine of fewer cores when the
# memory holds them (a window check takes up to about a gigabyte): the window
# checks spend most of their time waiting on the keys and clicks they send,
# and two cores running two of them would mostly wait.
test_jobs=$jobs
if [ "$test_jobs" -lt 4 ] && { [ -z "$mem_kb" ] || [ "$(( mem_kb / 1000000 ))" -ge 4 ]; }; then
  test_jobs=4
fi

# Builds with `cmake --build DIR ARGS...`. The compiler cache is shared by every
# checkout on a machine, and a precompiled header it hands back has been seen to
# break every file that uses it: the compiler crashed on it, or took its headers
# for others of the same names ("redefinition of"), when the copy was stored
# from sources that changed during that build. A build that fails so is tried
# once more with the precompiled headers made anew and their cached copies
# replaced; any other failure fails at once.
cached_build() {
  local dir=$1
  local log
  log=$(mktemp)
  if cmake --build "$@" 2>&1 | tee "$log"; then
    rm -f "$log"
    return 0
  fi
  if ! grep -qE "internal compiler error|from .*cmake_pch\.hxx:" "$log"; then
    rm -f "$log"
    return 1
  fi
  rm -f "$log"
  echo "A precompiled header from the compiler cache broke the build: making them anew." >&2
  local headers
  headers=$(ninja -C "$dir" -t targets all | sed -n 's/^\(.*cmake_pch\.hxx\.gch\): .*/\1/p')
  # shellcheck disable=SC2086
  (cd "$dir" && rm -f $headers)
  # shellcheck disable=SC2086
  CCACHE_RECACHE=1 ninja -C "$dir" $headers
  cmake --build "$@"
}
