# Shared by the scripts: compiler cache settings so a fresh clone in another
# folder still hits the cache.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=true
# Precompiled headers hit only with pch_defines and time_macros.
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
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
