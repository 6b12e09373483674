# dist made from a build, in a scratch folder, with a Wine prefix of its own
# made new there (a Windows machine that never saw the project), sourced by
# the tests that try dist as a builder gets it:
#   . tests/support/fresh_dist.sh SOURCE BUILD
# sets work (the scratch folder, removed at exit with the prefix's server
# stopped) and dist (dist's folder in it), and WINEPREFIX to the new prefix.
# A test with a clean-up of its own sets its EXIT trap after, calling
# fresh_dist_cleanup in it.
. "$1/tools/wine_env.sh"
work=$(mktemp -d)
dist=$work/dist
export WINEPREFIX=$work/prefix
fresh_dist_cleanup() { wineserver -k 2>/dev/null; rm -rf "$work"; }
trap fresh_dist_cleanup EXIT
bash "$1/tools/make_dist.sh" "$2" "$dist" >/dev/null 2>&1 || { echo "make_dist.sh failed"; exit 1; }
make_prefix
