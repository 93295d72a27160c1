#!/usr/bin/env bash
# Whole-process cost of `tarvexctl health check` against a test API server
# that holds 10,000 ready nodes and a healthy control plane (the Cilium
# operator, one etcd member answering its health command, istiod), so that
# every probe makes its requests: wall time (hyperfine), peak memory
# (/usr/bin/time -v) and the requests served. Beside it: the floor of the
# node pages (one curl fetching the same pages in sequence over one
# kept-alive connection, bench/list_pages_floor.sh) and, unless KUBECTL=0,
# `kubectl get nodes`. With DELAY_MS=10 every client goes through
# bench/delay_proxy.py, which holds each chunk that long each way.
# Writes the figures into bench/health_check.md (HEALTH_MD to write elsewhere).
#
# Usage: bench/health_check.sh [path/to/tarvexctl]
#   default binary: $TARVEXCTL, else build/release/tarvexctl; the test server
#   binary: $KUBESERVER, else tests/kubeserver/tarvex-kubeserver beside it.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bin="${1:-${TARVEXCTL:-$repo/build/release/tarvexctl}}"
server_bin="${KUBESERVER:-$(dirname "$bin")/tests/kubeserver/tarvex-kubeserver}"
out_md="${HEALTH_MD:-$repo/bench/health_check.md}"
runs="${RUNS:-20}"
nodes="${NODES:-10000}"
with_kubectl="${KUBECTL:-1}"

for f in "$bin" "$server_bin"; do
  [ -x "$f" ] || { echo "no executable at $f; build tarvexctl and tarvex-kubeserver first" >&2; exit 1; }
done
for tool in hyperfine kubectl curl python3 /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 1; }
done

tmp="$(mktemp -d)"
server_pid=""
proxy_pid=""
cleanup() {
  [ -n "$proxy_pid" ] && kill "$proxy_pid" 2>/dev/null || true
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

python3 - "$nodes" "$tmp/seed.json" "$repo/examples/cluster-healthy.json" <<'PY'
import json, sys
n, path, healthy = int(sys.argv[1]), sys.argv[2], sys.argv[3]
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
# The example's control plane: the Cilium operator, an etcd pod, istiod.
doc = json.load(open(healthy))
for o in doc["items"] if isinstance(doc, dict) else doc:
    if o["kind"] != "Node":
        items.append(o)
json.dump({"apiVersion": "v1", "kind": "List", "items": items}, open(path, "w"))
PY

start_server() {  # kubeconfig, request log
  "$server_bin" --kubeconfig "$1" --seed "$tmp/seed.json" --exec "$repo/examples/exec-healthy.json" \
    --request-log "$2" >>"$tmp/server.log" 2>&1 &
  server_pid=$!
  for _ in $(seq 100); do
    kubectl --kubeconfig "$1" get --raw /version >/dev/null 2>&1 && break
    sleep 0.1
  done
}
stop_server() {
  kill "$server_pid" 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
  server_pid=""
}

# The requests of one run, on a server of their own (it writes its log when
# it stops); the start-up probe's GET /version is not the check's.
start_server "$tmp/kubeconfig.count" "$tmp/requests.log"
"$bin" --kubeconfig "$tmp/kubeconfig.count" health check >/dev/null 2>&1 || true
stop_server
requests=$(grep -c ' /api' "$tmp/requests.log" || true)

start_server "$tmp/kubeconfig" /dev/null

# Every client goes through the delaying proxy when one is named.
kubeconfig="$tmp/kubeconfig"
proxy_note="none: loopback"
if [ -n "${DELAY_MS:-}" ]; then
  upstream=$(sed -n 's|.*server: *https://\([^/"]*\).*|\1|p' "$tmp/kubeconfig" | head -1)
  python3 "$repo/bench/delay_proxy.py" --upstream "$upstream" --delay-ms "$DELAY_MS" \
    --count-file "$tmp/connections" >"$tmp/proxy.out" 2>"$tmp/proxy.log" &
  proxy_pid=$!
  for _ in $(seq 100); do grep -q listening "$tmp/proxy.out" 2>/dev/null && break; sleep 0.05; done
  proxy_port=$(sed -n 's/^listening .*:\([0-9]*\)$/\1/p' "$tmp/proxy.out")
  sed "s|server: *https://[^/\"]*|server: https://127.0.0.1:$proxy_port|" "$tmp/kubeconfig" >"$tmp/kubeconfig.proxy"
  kubeconfig="$tmp/kubeconfig.proxy"
  proxy_note="bench/delay_proxy.py, $DELAY_MS ms each way"
fi

pages=$(bash "$repo/bench/list_pages_floor.sh" "$kubeconfig" /api/v1/nodes "$tmp" 500)

# The same check with the kubeconfig's disable-compression, which fetches the
# same plain pages as the plain curl (kubectl's switch for the same thing).
sed 's|^\( *\)server: .*|&\n\1disable-compression: true|' "$kubeconfig" >"$tmp/kubeconfig.plain"
check=("$bin" --kubeconfig "$kubeconfig" health check)
check_plain=("$bin" --kubeconfig "$tmp/kubeconfig.plain" health check)
get=(kubectl --kubeconfig "$kubeconfig" get nodes)
floor=(curl -K "$tmp/pages.curl")
floor_gzip=(curl --compressed -K "$tmp/pages.curl")
# Every probe must find its component and every node before it is timed.
"${check[@]}" >"$tmp/check.out" 2>"$tmp/check.err" || { cat "$tmp/check.out" "$tmp/check.err" >&2; exit 1; }
grep -q '\[NODE_READY\] All the nodes are ready' "$tmp/check.out" || { cat "$tmp/check.out" >&2; exit 1; }
lines=$(wc -l <"$tmp/check.out")

"${check_plain[@]}" >"$tmp/check_plain.out" 2>&1 || { cat "$tmp/check_plain.out" >&2; exit 1; }
named=(-n "tarvexctl health check" "${check[*]}"
       -n "tarvexctl health check, disable-compression: true" "${check_plain[*]}"
       -n "curl of the $pages node pages" "${floor[*]}"
       -n "curl --compressed of the $pages node pages" "${floor_gzip[*]}")
if [ "$with_kubectl" = 1 ]; then
  listed=$("${get[@]}" --no-headers | wc -l)
  [ "$listed" -eq "$nodes" ] || { echo "kubectl listed $listed nodes" >&2; exit 1; }
  named+=(-n "kubectl get nodes" "${get[*]}")
fi

hyperfine --shell=none --warmup 2 --runs "$runs" \
  --export-markdown "$tmp/hyperfine.md" --export-json "$tmp/hyperfine.json" "${named[@]}"

ratios=$(python3 -c 'import json, sys
r = json.load(open(sys.argv[1]))["results"]
out = ["%.2f" % (r[0]["mean"] / r[2]["mean"]), "%.2f" % (r[0]["mean"] / r[3]["mean"]),
       "%.2f" % (r[1]["mean"] / r[2]["mean"])]
out.append("%.2f" % (r[0]["mean"] / r[4]["mean"]) if len(r) > 4 else "-")
print(" ".join(out))' "$tmp/hyperfine.json")
read -r floor_ratio gzip_ratio plain_ratio kubectl_ratio <<<"$ratios"
cpu=$(python3 -c 'import json, sys
r = json.load(open(sys.argv[1]))["results"]
print(", ".join("%.3f s" % (x["user"] + x["system"]) for x in r))' "$tmp/hyperfine.json")

peak_kib() { { /usr/bin/time -v "$@" 2>&1 >/dev/null || true; } | awk -F': ' '/Maximum resident set size/ {print $2}'; }
check_kib=$(peak_kib "${check[@]}")
get_kib=-
[ "$with_kubectl" = 1 ] && get_kib=$(peak_kib "${get[@]}")

{
  echo "# health check against $nodes nodes: whole-process cost"
  echo
  echo "Measured $(date -u +%Y-%m-%dT%H:%MZ) on $(nproc) CPUs ($(uname -m)), load average $(cut -d' ' -f1-3 /proc/loadavg),"
  echo "$runs runs after 2 warm-ups, one run for memory; binary \`${bin#"$repo"/}\` ($(stat -c %s "$bin") bytes),"
  echo "$(curl --version | head -1 | cut -d' ' -f1-2), $(kubectl version --client 2>/dev/null | head -1). Delaying proxy: $proxy_note."
  echo "The test API server (tarvex-kubeserver, loopback HTTPS) holds $nodes ready nodes ($pages pages of 500) and a"
  echo "healthy control plane (examples/cluster-healthy.json: the Cilium operator, one etcd pod answering its"
  echo "health command, istiod), so the check prints $lines lines and exits 0. Regenerate with"
  echo "\`bench/health_check.sh\` (\`KUBECTL=0\` leaves kubectl out, \`DELAY_MS=10\` goes through bench/delay_proxy.py)."
  echo
  echo "## Wall time (hyperfine)"
  echo
  cat "$tmp/hyperfine.md"
  echo
  echo "The health check takes ${floor_ratio}x the time of the curl floor (${gzip_ratio}x that of the curl asking for"
  echo "the same compressed pages) and ${kubectl_ratio}x that of \`kubectl get nodes\`; with the kubeconfig's"
  echo "\`disable-compression: true\`, which fetches the same plain pages as the plain curl, ${plain_ratio}x. CPU (user + system), in the"
  echo "order above: ${cpu}. One run sent $requests requests to the server (the $pages node pages among them)."
  echo
  echo "## Peak memory (/usr/bin/time -v, maximum resident set size)"
  echo
  echo "| Command | Peak RSS |"
  echo "|:---|---:|"
  echo "| tarvexctl health check | ${check_kib} KiB |"
  echo "| kubectl get nodes | ${get_kib} KiB |"
} >"$out_md"
echo "wrote $out_md" >&2
