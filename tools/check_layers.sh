#!/usr/bin/env bash
# Holds the sound module's folders to the layers they stand for: a file
# includes only from its own layer or from one below, and no two files (a
# header and its source count as one) include each other.
# Usage: check_layers.sh SOUND_MODULE_DIR
set -u
root=${1:?usage: check_layers.sh SOUND_MODULE_DIR}
layers=(state audio config processing gauge)  # bottom to top
rank() { local i; for i in "${!layers[@]}"; do [ "${layers[$i]}" = "$1" ] && { echo "$i"; return; }; done; echo -1; }

cd "$root" || exit 2
fail=0
edges=$(mktemp); trap 'rm -f "$edges"' EXIT
for layer in "${layers[@]}"; do
  [ -d "$layer" ] || { echo "missing layer folder: $layer"; fail=1; continue; }
done
for dir in */; do
  dir=${dir%/}
  [ "$dir" = resources ] && continue
  [ "$(rank "$dir")" -ge 0 ] || { echo "$dir/ is not one of the layers (${layers[*]})"; fail=1; }
done
for file in $(find "${layers[@]}" -name '*.h' -o -name '*.cpp' 2>/dev/null | sort); do
  layer=${file%%/*}
  own=$(rank "$layer")
  unit=${file%.*}
  while IFS= read -r inc; do
    case "$inc" in *host_sdk/*) continue ;; esac
    target=$(realpath -m --relative-to=. "$(dirname "$file")/$inc")
    case "$target" in ../*) echo "$file includes $inc, outside the module"; fail=1; continue ;; esac
    tlayer=${target%%/*}
    theirs=$(rank "$tlayer")
    if [ "$theirs" -lt 0 ]; then
      echo "$file includes $inc: $tlayer/ is not a layer"; fail=1
    elif [ "$theirs" -gt "$own" ]; then
      echo "$file ($layer) includes $inc from the higher layer $tlayer"; fail=1
    fi
    [ "${target%.*}" != "$unit" ] && echo "$unit ${target%.*}" >> "$edges"
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done
sort -u "$edges" -o "$edges"
while read -r a b; do
  if grep -qx "$b $a" "$edges" && [[ "$a" < "$b" ]]; then
    echo "$a and $b include each other"; fail=1
  fi
done < "$edges"
[ $fail = 0 ] && echo "layers hold: ${layers[*]}"
exit $fail
