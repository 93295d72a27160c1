#!/usr/bin/env bash
# Runs every benchmark that needs no more than the built binary.
set -euo pipefail
here=$(dirname "$0")
bin=${1:?usage: bench/run.sh path/to/tarvexctl}
bash "$here/startup.sh" "$bin"
for extra in "$here"/manifest_render.sh "$here"/health_check.sh "$here"/manifest_diff.sh; do
  [ -f "$extra" ] && bash "$extra" "$bin"
done
