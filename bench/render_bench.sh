#!/usr/bin/env bash
# render_bench as ./run bench runs it: sox's time to resample, measured on
# this side of Wine (tools/sox_rate_bench.sh), handed over in
# KX4_SOX_NS_PER_FRAME for its figure 14 (empty where sox cannot run).
#   render_bench.sh PROGRAM
set -u
top=$(cd "$(dirname "$0")/.." && pwd)
KX4_SOX_NS_PER_FRAME=$(bash "$top/tools/sox_rate_bench.sh") || KX4_SOX_NS_PER_FRAME=
export KX4_SOX_NS_PER_FRAME
exec "$top/tools/wine_run.sh" "$@"
