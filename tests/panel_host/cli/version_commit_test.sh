#!/usr/bin/env bash
# panelhost --version names the commit its build was made from: the
# source's HEAD (a commit configures the build again, so it never names an
# older one); a source that is no git checkout of its own (a copy of the
# files, a folder inside another project's checkout) carries none, and a
# checkout of its own carries its hash.
#   version_commit_test.sh SOURCE PANELHOST
set -u
top=$1 host=$2
. "$top/tools/wine_env.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
said=$(wine "$host" --version | tr -d '\r')
if head=$(git -C "$top" rev-parse --short=7 HEAD 2>/dev/null) && [ "$(git -C "$top" rev-parse --show-toplevel)" -ef "$top" ]; then
  echo "$said" | grep -Eq "^panelhost [0-9]+\.[0-9]+\.[0-9]+\.[0-9]+, (32|64)-bit, commit $head(-dirty)?$" ||
    { echo "FAILED: panelhost --version said '$said', not commit $head"; fail=1; }
else
  [ "${said#*, }" != "${said#*no commit: built outside a git checkout}" ] ||
    { echo "FAILED: a build outside git: panelhost --version said '$said'"; fail=1; }
fi
commit_of() { cmake -DSOURCE="$1" -P "$top/cmake/build_commit.cmake" 2>&1; }
mkdir -p "$work/copy" && cp -r "$top/cmake" "$work/copy/"
[ "$(commit_of "$work/copy")" = "commit: " ] || { echo "FAILED: a copy outside git: $(commit_of "$work/copy")"; fail=1; }
git -C "$work/copy" init -q && git -C "$work/copy" add cmake &&
  git -C "$work/copy" -c user.name=t -c user.email=t@t commit -q -m files
own=$(git -C "$work/copy" rev-parse --short=7 HEAD)
[ "$(commit_of "$work/copy")" = "commit: $own" ] || { echo "FAILED: a checkout of its own: $(commit_of "$work/copy")"; fail=1; }
[ "$(commit_of "$work/copy/cmake")" = "commit: " ] ||
  { echo "FAILED: a folder inside another checkout: $(commit_of "$work/copy/cmake")"; fail=1; }
echo changed >> "$work/copy/cmake/third_party.cmake"
[ "$(commit_of "$work/copy")" = "commit: $own-dirty" ] || { echo "FAILED: a changed file: $(commit_of "$work/copy")"; fail=1; }
[ $fail = 0 ] && echo "panelhost --version: $said; a copy outside git, a checkout of its own and a changed file as expected"
exit $fail
