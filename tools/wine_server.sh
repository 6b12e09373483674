#!/usr/bin/env bash
# Wine for a run of tests, as ctest's fixture `wine` runs it before and after
# the tests of one width's build (tests/CMakeLists.txt):
#   tools/wine_server.sh start BIN   the prefix made and readied if it is not
#                                    (a first ctest of a fresh clone), then
#                                    Wine's server and desktop started
#   tools/wine_server.sh stop        Wine's server stopped, with its helpers
# The prefix is the one tools/wine_env.sh picks.
set -u
. "$(dirname "$0")/wine_env.sh"
case "${1:-}" in
  start) [ $# = 2 ] || { echo "usage: wine_server.sh start BIN" >&2; exit 2; }
         ready_prefix "$2" && start_wine "$2" ;;
  stop)  stop_wine ;;
  *)     echo "usage: wine_server.sh start BIN | stop" >&2; exit 2 ;;
esac
