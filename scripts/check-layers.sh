#!/usr/bin/env bash
# Fails when a source file includes a header from a folder it may not use. Every folder of src/ that has
# a CMakeLists.txt is one layer (a folder without one belongs to the nearest one above it). A file may
# include headers of its own layer and of layers with a lower rank; never of a layer with the same or a
# higher rank. Only src/platform/ may include the X11, libsecret and Tesseract headers.
#   scripts/check-layers.sh          check, print the offending lines
#   scripts/check-layers.sh --graph  print the include arrows between layers, counted
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

# Lowest first.
ranks='
platform         0
platform/atspi   1
platform/libsecret 1
platform/tesseract 1
platform/x11     2
platform/fake    1
common           2
shortcuts        3
secure           3
account          4
stores           4
snippets         4
system           5
paste            6
hud              6
sources          7
smartfill/model  8
smartfill/bridge 9
smartfill        10
panel            11
snip             11
settings         11
app/actions      12
app/menu         12
app              13
'

declare -A rank
while read -r layer value; do
  [ -n "$layer" ] && rank[$layer]=$value
done <<< "$ranks"

# The layer of a path below src/: the nearest folder that has a CMakeLists.txt (remembered per folder).
declare -A layers
layer=""
find_layer() {
  local dir="${1%/*}"
  [ "$dir" = "$1" ] && dir="."
  if [ -z "${layers[$dir]:-}" ]; then
    local up="$dir"
    while [ "$up" != "." ] && [ ! -f "src/$up/CMakeLists.txt" ]; do
      [[ "$up" == */* ]] && up="${up%/*}" || up="."
    done
    layers[$dir]="$up"
  fi
  layer="${layers[$dir]}"
}

status=0
for list in $(cd src && find . -mindepth 2 -name CMakeLists.txt | sed 's#^\./##; s#/CMakeLists.txt$##' | sort); do
  if [ -z "${rank[$list]:-}" ]; then
    echo "check-layers: src/$list has a library of its own but no rank; add it to scripts/check-layers.sh"
    status=1
  fi
done

declare -A arrows
while IFS=: read -r file line text; do
  [[ "$text" =~ \"([^\"]*)\" ]] || continue
  target="${BASH_REMATCH[1]}"
  # A bare name is a header next to the including file.
  [[ "$target" == */* ]] && [ -e "src/$target" ] || continue
  find_layer "${file#src/}"
  from="$layer"
  find_layer "$target"
  to="$layer"
  [ "$from" = "$to" ] && continue
  arrows["$from -> $to"]=$(( ${arrows["$from -> $to"]:-0} + 1 ))
  if [ -z "${rank[$from]:-}" ] || [ -z "${rank[$to]:-}" ] || [ "${rank[$to]}" -ge "${rank[$from]}" ]; then
    echo "$file:$line: $from may not include $target ($to)"
    status=1
  fi
done < <(grep -rn --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' src)

while IFS=: read -r file line text; do
  echo "$file:$line: only src/platform/ includes system desktop headers: $text"
  status=1
done < <(grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*<(xcb/|X11/|libsecret/|tesseract/|leptonica/)' src \
  | grep -v '^src/platform/' || true)

if [ "${1:-}" = "--graph" ]; then
  for arrow in "${!arrows[@]}"; do
    printf '%4d  %s\n' "${arrows[$arrow]}" "$arrow"
  done | sort -k2
fi

[ "$status" -eq 0 ] && echo "check-layers: every include runs downwards"
exit "$status"
