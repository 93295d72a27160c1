#!/usr/bin/env bash
# Runs one GoogleTest binary for ctest and tells ctest what happened: the
# binary's own status when it failed, 77 (the entry's SKIP_RETURN_CODE) when
# every test that ran passed but some were skipped, 0 otherwise. The skipped
# tests and the reasons gtest printed for them are written to SKIP_FILE, one
# "Suite.Name<TAB>reason" line each, for scripts/skipped-tests.sh.
#
# Usage: run-gtest.sh SKIP_FILE BINARY [ARGS...]
set -uo pipefail
skip_file=$1
shift
mkdir -p "$(dirname "$skip_file")"
rm -f "$skip_file"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
"$@" 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
# gtest prints "file:line: Skipped", the reason, then "[  SKIPPED ] Name (N ms)".
awk '
  /: Skipped$/ { want = 1; reason = ""; next }
  want && NF > 0 && $0 !~ /^\[/ { if (reason == "") reason = $0; next }
  /^\[  SKIPPED \] [^ ]+ \([0-9]+ ms\)$/ {
    print $4 "\t" (reason == "" ? "no reason given" : reason)
    want = 0; reason = ""
  }
' "$log" > "$skip_file"
if [ "$status" -ne 0 ]; then
  exit "$status"
fi
if [ -s "$skip_file" ]; then
  exit 77
fi
rm -f "$skip_file"
exit 0
