#!/usr/bin/env bash
# Whole-process cost of `tarvexctl health check` against a test API server
# that holds 10,000 ready nodes, beside `kubectl get nodes` against the same
# server: wall time (hyperfine) and peak memory (/usr/bin/time -v). The
# server holds nothing else, so the check reports the other components
# missing and exits 1; the node listing is the work being measured.
# Writes the figures into bench/health_check.md.
#
# Usage: bench/health_check.sh [path/to/tarvexctl]
#   default binary: $TARVEXCTL, else build/release/tarvexctl; the test server
#   binary: $KUBESERVER, else tests/kubeserver/tarvex-kubeserver beside it.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bin="${1:-${TARVEXCTL:-$repo/build/release/tarvexctl}}"
server_bin="${KUBESERVER:-$(dirname "$bin")/tests/kubeserver/tarvex-kubeserver}"
out_md="$repo/bench/health_check.md"
runs="${RUNS:-20}"
nodes="${NODES:-10000}"

for f in "$bin" "$server_bin"; do
  [ -x "$f" ] || { echo "no executable at $f; build tarvexctl and tarvex-kubeserver first" >&2; exit 1; }
done
for tool in hyperfine kubectl python3 /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 1; }
done

tmp="$(mktemp -d)"
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

python3 - "$nodes" "$tmp/seed.json" <<'PY'
import json, sys
n, path = int(sys.argv[1]), sys.argv[2]
items = []
for i in range(n):
    items.append({
        "apiVersion": "v1", "kind": "Node",
        "metadata": {"name": "node-%05d" % i, "labels": {"kubernetes.io/hostname": "node-%05d" % i}},
        "status": {
            "conditions": [
                {"type": "MemoryPressure", "status": "False", "reason": "KubeletHasSufficientMemory"},
                {"type": "DiskPressure", "status": "False", "reason": "KubeletHasNoDiskPressure"},
                {"type": "PIDPressure", "status": "False", "reason": "KubeletHasSufficientPID"},
                {"type": "Ready", "status": "True", "reason": "KubeletReady"},
            ],
            "nodeInfo": {"kubeletVersion": "v1.32.0", "osImage": "Debian GNU/Linux 12 (bookworm)"},
        },
    })
json.dump({"apiVersion": "v1", "kind": "List", "items": items}, open(path, "w"))
PY

"$server_bin" --kubeconfig "$tmp/kubeconfig" --seed "$tmp/seed.json" >"$tmp/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 100); do
  kubectl --kubeconfig "$tmp/kubeconfig" get --raw /version >/dev/null 2>&1 && break
  sleep 0.1
done

check=("$bin" --kubeconfig "$tmp/kubeconfig" health check)
get=(kubectl --kubeconfig "$tmp/kubeconfig" get nodes)
# Both must see every node before they are timed.
"${check[@]}" >"$tmp/check.out" 2>/dev/null || true
grep -q '\[NODE_READY\] All the nodes are ready' "$tmp/check.out" || { cat "$tmp/check.out" >&2; exit 1; }
listed=$("${get[@]}" --no-headers | wc -l)
[ "$listed" -eq "$nodes" ] || { echo "kubectl listed $listed nodes" >&2; exit 1; }

hyperfine --shell=none --ignore-failure --warmup 2 --runs "$runs" \
  --export-markdown "$tmp/hyperfine.md" --export-json "$tmp/hyperfine.json" \
  -n "tarvexctl health check" "${check[*]}" \
  -n "kubectl get nodes" "${get[*]}"

ratio=$(python3 -c 'import json, sys
r = json.load(open(sys.argv[1]))["results"]
print("%.2f" % (r[0]["mean"] / r[1]["mean"]))' "$tmp/hyperfine.json")
cpu=$(python3 -c 'import json, sys
r = json.load(open(sys.argv[1]))["results"]
print("%.3f s and %.3f s" % (r[0]["user"] + r[0]["system"], r[1]["user"] + r[1]["system"]))' "$tmp/hyperfine.json")

# The check exits 1 here (see above); only the figure matters.
peak_kib() { { /usr/bin/time -v "$@" 2>&1 >/dev/null || true; } | awk -F': ' '/Maximum resident set size/ {print $2}'; }
check_kib=$(peak_kib "${check[@]}")
get_kib=$(peak_kib "${get[@]}")
mem_ratio=$(python3 -c "print('%.2f' % ($check_kib / $get_kib))")

{
  echo "# health check against $nodes nodes: whole-process cost"
  echo
  echo "Measured $(date -u +%Y-%m-%dT%H:%MZ) on $(nproc) CPUs ($(uname -m)), $runs runs after 2 warm-ups, one run"
  echo "for memory; binary \`${bin#"$repo"/}\` ($(stat -c %s "$bin") bytes), $(kubectl version --client 2>/dev/null | head -1)."
  echo "The test API server (tarvex-kubeserver, loopback HTTPS) holds $nodes ready nodes and nothing else, so the"
  echo "check also asks for the Cilium operator, the etcd pods and the istiod pods (each one small request) and"
  echo "exits 1. Regenerate with \`bench/health_check.sh\`."
  echo
  echo "## Wall time (hyperfine)"
  echo
  cat "$tmp/hyperfine.md"
  echo
  echo "The health check takes ${ratio}x the time of \`kubectl get nodes\`. The server serves a page of 500 nodes in a"
  echo "few milliseconds; much of kubectl's time is its client-side rate limiter (5 requests/s, burst 10). The two"
  echo "processes use ${cpu} of CPU (user + system)."
  echo
  echo "## Peak memory (/usr/bin/time -v, maximum resident set size)"
  echo
  echo "| Command | Peak RSS |"
  echo "|:---|---:|"
  echo "| tarvexctl health check | ${check_kib} KiB |"
  echo "| kubectl get nodes | ${get_kib} KiB |"
  echo
  echo "The health check needs ${mem_ratio}x the memory of \`kubectl get nodes\`."
} >"$out_md"
echo "wrote $out_md" >&2
