#!/usr/bin/env bash
# The layer table of docs/architecture.md against what the build links: a
# library links only libraries of its own row of the table or of rows above
# it, and every library of the build has its row. The links are those the
# build declares (target_link_libraries), written at configure time into
# library-links.txt in the build folder, one library a line:
#   TARGET: LINKED LINKED ...
#
# layers_test.sh SCENARIO ARCHITECTURE_MD LIBRARY_LINKS
# layers_test.sh [--list]
set -u
source "$(dirname "$0")/../../testing/checks.sh"

setup() {  # docs/architecture.md, library-links.txt
  declare -gA layer=() folder=()
  local row=0 line folder_cell target_cell name
  # The rows of the table under the heading "## Layers": | `folder/` | `target`, `target` | ...
  while IFS= read -r line; do
    row=$((row + 1))
    folder_cell=$(cut -d'|' -f2 <<<"$line")
    target_cell=$(cut -d'|' -f3 <<<"$line")
    for name in $(grep -oE '`[A-Za-z0-9_-]+`' <<<"$target_cell" | tr -d '`'); do
      layer[$name]=$row
      folder[$name]=$(tr -d ' `' <<<"$folder_cell")
    done
  done < <(awk '/^## Layers/ { on = 1; next } /^## / { on = 0 } on && /^\|/' "$1" | tail -n +3)
  links=$2
}

scenario_the_table_and_the_links_are_read() {
  check "libraries in the layer table" yes "$( ((${#layer[@]} >= 10)) && echo yes || echo no)"
  check "toolkit_core is the lowest layer" 1 "${layer[toolkit_core]:-none}"
  check "libraries in $links" yes "$([[ -s $links ]] && echo yes || echo no)"
}

scenario_no_library_links_one_of_a_higher_layer() {
  local library linked
  while IFS=: read -r library linked; do
    [[ -n ${layer[$library]:-} ]] || continue
    for linked in $linked; do
      [[ -n ${layer[$linked]:-} ]] || continue
      if ((layer[$linked] > layer[$library])); then
        check "$library (${folder[$library]}, row ${layer[$library]} of the layer table) links $linked (${folder[$linked]}, row ${layer[$linked]}), a higher layer" \
          "no link" "$linked"
      else
        check "$library links $linked" ok ok
      fi
    done
  done <"$links"
}

scenario_every_library_of_the_build_is_in_the_layer_table() {
  local library linked
  while IFS=: read -r library linked; do
    check "$library has a row in the layer table of docs/architecture.md" yes \
      "$([[ -n ${layer[$library]:-} ]] && echo yes || echo no)"
  done <"$links"
}

run_scenario "layers" "$@"
