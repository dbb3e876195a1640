# Shared by the scripts: compiler cache settings so a fresh clone in another
# folder still hits the cache.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=true
# Precompiled headers hit only with pch_defines and time_macros.
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-10G}
jobs=$(nproc)
