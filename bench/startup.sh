#!/usr/bin/env bash
# Whole-process start-up of `tarvexctl version` and of `manifest render -o
# values` of all fifteen products (bench/all_products.json) beside a static
# C++ program that prints one line (the floor, linked as tarvexctl is), the
# same program with the C library shared (C++ runtime static: what the
# dynamic loader alone costs) and `kubectl version --client`. Ratios to the static program
# from one run of bench/spawn_timer.c pinned to one CPU, which starts the
# commands in turns so that a drifting machine weighs on all alike; then
# instructions (callgrind, repeatable whatever the machine does) and page
# faults of each.
#
# Every binary is measured as a copy written by cp into one directory: how a
# file came into the page cache (written by the linker, by cp, or paged in by
# a first run) changes how many pages each fault maps, and with it a
# process's start by up to a fifth; copies made alike compare alike.
#
# Usage: bench/startup.sh path/to/tarvexctl   (RUNS=1000, CPU=last CPU)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=${1:?usage: bench/startup.sh path/to/tarvexctl}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf '#include <iostream>\nint main() { std::cout << "bare" << std::endl; }\n' > "$work/bare.cc"
g++ -O2 -static -o "$work/bare.out" "$work/bare.cc"
g++ -O2 -no-pie -static-libstdc++ -static-libgcc -o "$work/bare-libc.out" "$work/bare.cc"
gcc -O2 -o "$work/spawn_timer" "$here/spawn_timer.c"
cp "$work/bare.out" "$work/bare"
cp "$work/bare-libc.out" "$work/bare-libc"
cp "$bin" "$work/tarvexctl"
config="$here/all_products.json"

cpu=${CPU:-$(($(nproc) - 1))}
names=(bare bare-libc version render)
cmds=("$work/bare" "$work/bare-libc" "$work/tarvexctl version" "$work/tarvexctl manifest render $config -o values")
# shellcheck disable=SC2086 # each command's words are split on purpose
taskset -c "$cpu" "$work/spawn_timer" "${RUNS:-1000}" ${cmds[0]} -- ${cmds[1]} -- ${cmds[2]} -- ${cmds[3]} |
  while read -r i _ mean _ _ median _ _ ratio _ _ median_ratio; do
    printf '%-10s mean %6.3f ms  median %6.3f ms  ratio to the static program %5.2f (median %5.2f)\n' \
      "${names[$i]}" "$mean" "$median" "$ratio" "$median_ratio"
  done
if command -v kubectl >/dev/null && command -v hyperfine >/dev/null; then
  # kubectl takes a hundred times longer: a few runs of its own are enough.
  kubectl_ms=$(taskset -c "$cpu" hyperfine -N --warmup 3 --runs 30 --export-json "$work/k.json" \
    "kubectl version --client" >/dev/null && python3 -c 'import json,sys; print("%.1f" % (json.load(open(sys.argv[1]))["results"][0]["mean"]*1000))' "$work/k.json")
  echo "kubectl    mean ${kubectl_ms} ms (kubectl version --client)"
fi
for i in 0 1 2 3; do
  # shellcheck disable=SC2086
  faults=$(/usr/bin/time -f %R ${cmds[$i]} 2>&1 >/dev/null | tail -1)
  instr="-"
  if command -v valgrind >/dev/null; then
    # shellcheck disable=SC2086
    instr=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null ${cmds[$i]} 2>&1 >/dev/null | sed -n 's/.*Collected : //p')
  fi
  printf '%-10s %9s instructions  %4s page faults\n' "${names[$i]}" "$instr" "$faults"
done
echo "load: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) CPUs, pinned to CPU $cpu"
