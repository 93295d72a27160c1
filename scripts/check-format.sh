#!/usr/bin/env bash
# Fails, naming the files, when a C++ file differs from what clang-format 14
# makes of it (.clang-format). Run with --fix to format them in place.
set -euo pipefail
cd "$(dirname "$0")/.."
formatter=$(command -v clang-format-14 || command -v clang-format || true)
if [ -z "$formatter" ]; then
  echo "check-format: clang-format is not installed (scripts/install-deps.sh installs it)" >&2
  exit 1
fi
mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.cc' '*.h')
if [ "${1:-}" = "--fix" ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -n 50 -P "$(nproc)" "$formatter" -i
  exit 0
fi
bad=$(printf '%s\0' "${files[@]}" | xargs -0 -n 20 -P "$(nproc)" sh -c '
  for f; do "$0" --dry-run -Werror "$f" >/dev/null 2>&1 || echo "$f"; done' "$formatter" | sort)
if [ -n "$bad" ]; then
  echo "check-format: these files are not formatted (bash scripts/check-format.sh --fix):" >&2
  echo "$bad" >&2
  exit 1
fi
