#!/usr/bin/env bash
# Whole-process cost of `tarvexctl manifest render -o values` for a
# configuration that enables all fifteen products, beside a bare C++ process
# that prints one line (the floor any process start pays), plus peak memory.
# Writes the figures into bench/manifest_render.md.
#
# Usage: bench/manifest_render.sh [path/to/tarvexctl]
#   default binary: $TARVEXCTL, else build/release/tarvexctl
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bin="${1:-${TARVEXCTL:-$repo/build/release/tarvexctl}}"
out_md="$repo/bench/manifest_render.md"
runs="${RUNS:-50}"

if [ ! -x "$bin" ]; then
  echo "no tarvexctl binary at $bin; build one (cmake -B build/release -DCMAKE_BUILD_TYPE=Release ...)" >&2
  exit 1
fi
for tool in hyperfine g++ /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 1; }
done

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# The floor: a process that does nothing but print one line.
echo '#include <cstdio>
int main() { std::puts("hello"); }' >"$tmp/bare.cc"
g++ -O2 -o "$tmp/bare" "$tmp/bare.cc"

render=("$bin" manifest render "$repo/bench/all_products.json" -o values)
"${render[@]}" >"$tmp/values.yaml"  # fails the script if the render fails
value_lines=$(wc -l <"$tmp/values.yaml")

hyperfine --shell=none --warmup 5 --runs "$runs" --export-markdown "$tmp/hyperfine.md" --export-json "$tmp/hyperfine.json" \
  -n "tarvexctl manifest render -o values" "${render[*]}" \
  -n "bare C++ process" "$tmp/bare"

ratio=$(python3 -c 'import json, sys
r = json.load(open(sys.argv[1]))["results"]
print("%.2f" % (r[0]["mean"] / r[1]["mean"]))' "$tmp/hyperfine.json")

peak_kib() { /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ {print $2}'; }
render_kib=$(peak_kib "${render[@]}")
bare_kib=$(peak_kib "$tmp/bare")

{
  echo "# manifest render -o values: whole-process cost"
  echo
  echo "Measured $(date -u +%Y-%m-%dT%H:%MZ) on $(nproc) CPUs ($(uname -m)), $runs runs after 5 warm-ups,"
  echo "binary \`${bin#"$repo"/}\` ($(stat -c %s "$bin") bytes). The configuration enables all fifteen"
  echo "products; the values document has $value_lines lines. Regenerate with \`bench/manifest_render.sh\`."
  echo
  echo "## Wall time (hyperfine)"
  echo
  cat "$tmp/hyperfine.md"
  echo
  echo "Render costs ${ratio}x the bare process."
  echo
  echo "## Peak memory (/usr/bin/time -v, maximum resident set size)"
  echo
  echo "| Command | Peak RSS |"
  echo "|:---|---:|"
  echo "| tarvexctl manifest render -o values | ${render_kib} KiB |"
  echo "| bare C++ process | ${bare_kib} KiB |"
} >"$out_md"
echo "wrote $out_md" >&2
