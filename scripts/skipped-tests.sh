#!/usr/bin/env bash
# Prints one line naming the tests of a build's last ctest run that were
# skipped, grouped by the reason they gave; nothing when none were.
#
# Usage: skipped-tests.sh BUILD_DIR
set -euo pipefail
dir="$1/skipped-tests"
[ -d "$dir" ] || exit 0
shopt -s nullglob
files=("$dir"/*.txt)
[ ${#files[@]} -gt 0 ] || exit 0
cat "${files[@]}" | awk -F '\t' -v build="$1" '
  { if (!($2 in names)) order[n++] = $2; names[$2] = names[$2] (names[$2] == "" ? "" : ", ") $1; count++ }
  END {
    if (count == 0) exit
    line = "Skipped in " build ": " count " test" (count == 1 ? "" : "s")
    for (i = 0; i < n; i++) line = line (i == 0 ? " - " : "; ") order[i] ": " names[order[i]]
    print line
  }'
