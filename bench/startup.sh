#!/usr/bin/env bash
# Whole-process start-up of `tarvexctl version` beside a static C++ program
# that prints one line (the floor), the same program linked as tarvexctl is
# (libc dynamic, the C++ runtime static: what the loader alone costs) and
# `kubectl version --client`, as ratios from one hyperfine run pinned to one
# CPU; then instructions (callgrind, repeatable whatever the machine does) and
# page faults of each. Usage: bench/startup.sh path/to/tarvexctl
set -euo pipefail
bin=${1:?usage: bench/startup.sh path/to/tarvexctl}
command -v hyperfine >/dev/null || { echo "hyperfine is missing (apt-get install hyperfine)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf '#include <iostream>\nint main() { std::cout << "bare" << std::endl; }\n' > "$work/bare.cc"
g++ -O2 -static -o "$work/bare" "$work/bare.cc"
g++ -O2 -no-pie -static-libstdc++ -static-libgcc -o "$work/bare-libc" "$work/bare.cc"

cpu=${CPU:-$(($(nproc) - 1))}
cmds=("$work/bare" "$work/bare-libc" "$bin version")
names=(bare bare-libc tarvexctl)
if command -v kubectl >/dev/null; then
  cmds+=("kubectl version --client")
  names+=(kubectl)
fi
taskset -c "$cpu" hyperfine -N --warmup 50 --runs "${RUNS:-1000}" --export-json "$work/result.json" "${cmds[@]}" >/dev/null
python3 - "$work/result.json" "${names[@]}" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
names = sys.argv[2:]
bare = results[0]["mean"]
for name, r in zip(names, results):
    print(f"{name:10s} mean {r['mean']*1000:7.3f} ms  ratio to the static bare program {r['mean']/bare:5.2f}")
PY
for i in 0 1 2; do
  cmd=${cmds[$i]}
  faults=$(/usr/bin/time -f %R $cmd 2>&1 >/dev/null | tail -1)
  instr="-"
  if command -v valgrind >/dev/null; then
    instr=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null $cmd 2>&1 >/dev/null | sed -n 's/.*Collected : //p')
  fi
  printf '%-10s %8s instructions  %4s page faults\n' "${names[$i]}" "$instr" "$faults"
done
echo "load: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) CPUs, pinned to CPU $cpu"
