#!/usr/bin/env bash
# Whole-process start-up of `tarvexctl version` beside a bare C++ process that
# prints one line and beside `kubectl version --client`, as ratios from one
# hyperfine run. Usage: bench/startup.sh path/to/tarvexctl
set -euo pipefail
bin=${1:?usage: bench/startup.sh path/to/tarvexctl}
command -v hyperfine >/dev/null || { echo "hyperfine is missing (apt-get install hyperfine)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf '#include <cstdio>\nint main() { std::puts("bare"); }\n' > "$work/bare.cc"
g++ -O2 -o "$work/bare" "$work/bare.cc"

cmds=("$work/bare" "$bin version")
names=(bare tarvexctl)
if command -v kubectl >/dev/null; then
  cmds+=("kubectl version --client")
  names+=(kubectl)
fi
hyperfine -N --warmup 20 --runs 300 --export-json "$work/result.json" "${cmds[@]}" >/dev/null
python3 - "$work/result.json" "${names[@]}" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
names = sys.argv[2:]
bare = results[0]["mean"]
for name, r in zip(names, results):
    print(f"{name:10s} mean {r['mean']*1000:7.2f} ms  ratio to bare {r['mean']/bare:5.2f}")
PY
