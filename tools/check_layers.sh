#!/usr/bin/env bash
# Holds a tree's folders to the layers they stand for: a file includes only
# from its own layer or from one below, and no two files (a header and its
# source count as one) include each other. The trees and their layers are the
# lists below; nothing else in the script knows them.
# Usage: check_layers.sh [TREE_DIR...]   (a tree is named by its folder's name;
#        without arguments: every tree listed below, in this repository)
set -u

# [SECTION] The trees -----------------------------------------------------------
# TREE_layers: bottom to top. An entry is a folder of the tree, or a path under
# one (a file, a folder or a glob: cli/report, cli/run_records.h); a file
# belongs to the entry that names it most closely, so a room is given an inner
# order by listing its parts before it (cli/run_records.h cli/report cli).
# TREE_apart: folders of the tree that are no layer (resources, a DLL of its own
# that includes nothing of the tree); their files are not read.
# TREE_outside: what the tree may include from outside itself.
# TREE_pairs: files that still include each other, tolerated until they are made
# one way, as "a b" (units: paths without extension).
sound_module_layers=(state audio config processing gauge)
sound_module_apart=(resources)
sound_module_outside=(host_sdk)
sound_module_pairs=()

# The cli room follows directsound: its shared records at its root (text in
# its code pages, a file there, the console's text, the name a misspelling
# meant, the program's own place, a run in a child, the module file a run
# names, the configuration as the module takes it, a scenario, the run's
# records), then its rooms by role, each on those below (docs/architecture.md
# says what each holds), and the program on top. Within a room a file may
# include any other, one way.
panel_host_layers=(gauge_host simconnect render directsound
  cli/text_encoding.* cli/whole_files.* cli/console_text.* cli/closest_name.* cli/program_files.* cli/host_relaunch.*
  cli/run_guard.* cli/module_file.* cli/module_config.* cli/scenario.h cli/run_records.*
  cli/scenario cli/sound cli/report cli/flight cli/check cli/suite cli/studio cli)
panel_host_apart=(global_data)
panel_host_outside=(host_sdk sound_module)
panel_host_pairs=()

# [SECTION] Placing a file ---------------------------------------------------------

# The index of the layer entry that names a path most closely; -1 for none.
rank() {
  local path=$1 i best=-1 bestLength=-1 entry
  for i in "${!layers[@]}"; do
    entry=${layers[$i]}
    # shellcheck disable=SC2053  # the entry may be a glob
    if [[ $path == "$entry" || $path == "$entry"/* || $path == $entry ]] && [ ${#entry} -gt $bestLength ]; then
      best=$i bestLength=${#entry}
    fi
  done
  echo "$best"
}

# A folder's private header (NAME_internal.h, without a source of its own)
# groups what the folder's files share and includes the folder's public
# headers, whose sources include it in turn: that is no circle.
private_pair() {
  local a=$1 b=$2 x
  [ "$(dirname "$a")" = "$(dirname "$b")" ] || return 1
  for x in "$a" "$b"; do
    [[ $x == *_internal ]] && [ -e "$x.h" ] && [ ! -e "$x.cpp" ] && return 0
  done
  return 1
}

in_list() { local item=$1 x; shift; for x in "$@"; do [ "$x" = "$item" ] && return 0; done; return 1; }

# The tree's path of an include, or "outside:TOP" / "missing": relative to the
# including file, else to the tree's top (the folder its include path names).
resolve() {
  local file=$1 inc=$2 target
  target=$(realpath -m --relative-to=. "$(dirname "$file")/$inc")
  [ -e "$target" ] || { [ -e "$inc" ] && target=$(realpath -m --relative-to=. "$inc"); }
  case "$target" in
    ../*) local rest=${target#../}; while [[ $rest == ../* ]]; do rest=${rest#../}; done
          echo "outside:${rest%%/*}" ;;
    *) [ -e "$target" ] && echo "$target" || echo missing ;;
  esac
}

# [SECTION] Checking a tree ---------------------------------------------------------

check_tree() {
  local root=$1 tree; tree=$(basename "$root")
  declare -p "${tree}_layers" >/dev/null 2>&1 || { echo "$tree: no layers listed in $0"; return 1; }
  local -n ref_layers=${tree}_layers ref_apart=${tree}_apart ref_outside=${tree}_outside ref_pairs=${tree}_pairs
  layers=("${ref_layers[@]}")
  local fail=0 edges dir file entry
  edges=$(mktemp)
  (
    cd "$root" || exit 2
    for entry in "${layers[@]}"; do
      compgen -G "$entry" >/dev/null || { echo "$tree: missing layer: $entry"; fail=1; }
    done
    for dir in */; do
      dir=${dir%/}
      in_list "$dir" "${ref_apart[@]}" && continue
      [ "$(rank "$dir")" -ge 0 ] || { echo "$tree: $dir/ is not one of the layers (${layers[*]})"; fail=1; }
    done
    while IFS= read -r file; do
      local dir0=${file%%/*}
      in_list "$dir0" "${ref_apart[@]}" && continue
      local own; own=$(rank "$file")
      if [ "$own" -lt 0 ]; then echo "$tree: $file is in no layer"; fail=1; continue; fi
      local unit=${file%.*} inc target theirs
      while IFS= read -r inc; do
        target=$(resolve "$file" "$inc")
        case "$target" in
          outside:*)
            in_list "${target#outside:}" "${ref_outside[@]}" ||
              { echo "$tree: $file includes $inc, outside the tree"; fail=1; }
            continue ;;
          missing) continue ;;  # found through another include path: not the tree's
        esac
        theirs=$(rank "$target")
        if [ "$theirs" -lt 0 ]; then
          echo "$tree: $file includes $inc: ${target%%/*}/ is not a layer"; fail=1
        elif [ "$theirs" -gt "$own" ]; then
          echo "$tree: $file (${layers[$own]}) includes $inc from the higher layer ${layers[$theirs]}"; fail=1
        fi
        [ "${target%.*}" != "$unit" ] && echo "$unit ${target%.*}" >> "$edges"
      done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
    done < <(find . \( -name '*.h' -o -name '*.cpp' \) -printf '%P\n' | sort)
    sort -u "$edges" -o "$edges"
    local a b
    while read -r a b; do
      if grep -qx "$b $a" "$edges" && [[ "$a" < "$b" ]]; then
        if private_pair "$a" "$b"; then
          continue
        elif in_list "$a $b" "${ref_pairs[@]}"; then
          echo "$tree: $a and $b include each other (tolerated, listed in $0)"
        else
          echo "$tree: $a and $b include each other"; fail=1
        fi
      fi
    done < "$edges"
    [ $fail = 0 ] && echo "$tree: layers hold: ${layers[*]}"
    exit $fail
  )
  local rc=$?
  rm -f "$edges"
  return $rc
}

if [ $# -eq 0 ]; then
  top=$(cd "$(dirname "$0")/.." && pwd)
  set -- "$top/sound_module" "$top/panel_host"
fi
status=0
for tree_dir in "$@"; do
  check_tree "$tree_dir" || status=1
done
exit $status
