#!/usr/bin/env bash
# Whole-process cost of `tarvexctl snapshot list` against a test API server
# that holds 10,000 Velero backups, beside `kubectl get backups.velero.io -n
# velero --chunk-size=0` against the same server and beside the floor of one
# `curl` of the same list: wall time (hyperfine) and peak memory
# (/usr/bin/time -v), as ratios. Writes the figures into bench/snapshot_list.md.
#
# Usage: bench/snapshot_list.sh [path/to/tarvexctl]
#   default binary: $TARVEXCTL, else build/release/tarvexctl; the test server
#   binary: $KUBESERVER, else tests/kubeserver/tarvex-kubeserver beside it.
#   DELAY_MS=10: every client goes through bench/delay_proxy.py, which holds
#   each chunk that long each way. SNAPSHOT_MD: where to write the figures.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bin="${1:-${TARVEXCTL:-$repo/build/release/tarvexctl}}"
server_bin="${KUBESERVER:-$(dirname "$bin")/tests/kubeserver/tarvex-kubeserver}"
out_md="${SNAPSHOT_MD:-$repo/bench/snapshot_list.md}"
runs="${RUNS:-20}"
backups="${BACKUPS:-10000}"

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

# Backups as Velero leaves them: a scheduled backup's spec and a finished status.
python3 - "$backups" "$tmp/seed.json" <<'PY'
import datetime, json, sys
n, path = int(sys.argv[1]), sys.argv[2]
crd = {
    "apiVersion": "apiextensions.k8s.io/v1", "kind": "CustomResourceDefinition",
    "metadata": {"name": "backups.velero.io"},
    "spec": {"group": "velero.io", "scope": "Namespaced",
             "names": {"kind": "Backup", "listKind": "BackupList", "plural": "backups", "singular": "backup"},
             "versions": [{"name": "v1", "served": True, "storage": True,
                           "schema": {"openAPIV3Schema": {"type": "object",
                                                          "x-kubernetes-preserve-unknown-fields": True}}}]},
}
items = [{"apiVersion": "v1", "kind": "Namespace", "metadata": {"name": "velero"}}, crd]
start = datetime.datetime(2025, 1, 1, 1, 0, 0)
ts = lambda t: t.strftime("%Y-%m-%dT%H:%M:%SZ")
for i in range(n):
    t = start + datetime.timedelta(hours=i)
    name = "nightly-daily-%s" % t.strftime("%Y%m%d%H%M%S")
    items.append({
        "apiVersion": "velero.io/v1", "kind": "Backup",
        "metadata": {"name": name, "namespace": "velero", "creationTimestamp": ts(t),
                     "labels": {"velero.io/schedule-name": "nightly-daily", "velero.io/storage-location": "default"},
                     "annotations": {"velero.io/source-cluster-k8s-gitversion": "v1.32.0",
                                     "velero.io/source-cluster-k8s-major-version": "1",
                                     "velero.io/source-cluster-k8s-minor-version": "32"}},
        "spec": {"csiSnapshotTimeout": "2h0m0s", "defaultVolumesToFsBackup": False,
                 "excludedNamespaces": ["redis-system", "security-system", "velero", "rook-ceph"],
                 "includeClusterResources": True, "itemOperationTimeout": "4h0m0s", "metadata": {},
                 "storageLocation": "default", "ttl": "720h0m0s", "volumeSnapshotLocations": ["default"]},
        "status": {"phase": "Completed" if i % 10 else "PartiallyFailed", "version": 1, "formatVersion": "1.1.0",
                   "startTimestamp": ts(t + datetime.timedelta(seconds=2)),
                   "completionTimestamp": ts(t + datetime.timedelta(minutes=4)),
                   "expiration": ts(t + datetime.timedelta(days=30)),
                   "progress": {"itemsBackedUp": 1432, "totalItems": 1432},
                   "warnings": 2, "errors": 0 if i % 10 else 3},
    })
json.dump({"apiVersion": "v1", "kind": "List", "items": items}, open(path, "w"))
PY

"$server_bin" --kubeconfig "$tmp/kubeconfig" --seed "$tmp/seed.json" >"$tmp/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 300); do
  kubectl --kubeconfig "$tmp/kubeconfig" get --raw /version >/dev/null 2>&1 && break
  sleep 0.1
done

# Every client goes through the delaying proxy when one is named.
proxy_note="none: loopback"
if [ -n "${DELAY_MS:-}" ]; then
  upstream=$(sed -n 's|.*server: *https://\([^/"]*\).*|\1|p' "$tmp/kubeconfig" | head -1)
  python3 "$repo/bench/delay_proxy.py" --upstream "$upstream" --delay-ms "$DELAY_MS" \
    --count-file "$tmp/connections" >"$tmp/proxy.out" 2>"$tmp/proxy.log" &
  proxy_pid=$!
  for _ in $(seq 100); do grep -q listening "$tmp/proxy.out" 2>/dev/null && break; sleep 0.05; done
  proxy_port=$(sed -n 's/^listening .*:\([0-9]*\)$/\1/p' "$tmp/proxy.out")
  sed -i "s|server: *https://[^/\"]*|server: https://127.0.0.1:$proxy_port|" "$tmp/kubeconfig"
  proxy_note="bench/delay_proxy.py, $DELAY_MS ms each way"
fi

# curl needs the kubeconfig's CA and client certificate as files.
python3 - "$tmp/kubeconfig" "$tmp" <<'PY'
import base64, re, sys
text, out = open(sys.argv[1]).read(), sys.argv[2]
for key, name in (("certificate-authority-data", "ca.pem"), ("client-certificate-data", "cert.pem"),
                  ("client-key-data", "key.pem")):
    value = re.search(key + r":\s*(\S+)", text).group(1).strip('"')
    open(out + "/" + name, "wb").write(base64.b64decode(value))
print(re.search(r"server:\s*(\S+)", text).group(1).strip('"'), file=open(out + "/server", "w"))
PY
server_url=$(cat "$tmp/server")

list=("$bin" --kubeconfig "$tmp/kubeconfig" snapshot list)
get=(kubectl --kubeconfig "$tmp/kubeconfig" get backups.velero.io -n velero --chunk-size=0)
fetch=(curl -sS --fail --cacert "$tmp/ca.pem" --cert "$tmp/cert.pem" --key "$tmp/key.pem" -o /dev/null
       "$server_url/apis/velero.io/v1/namespaces/velero/backups")
# Our client, like kubectl, asks for a gzip-compressed body, which costs the
# server its compression; this curl does the same.
fetch_gzip=(curl -sS --fail --compressed --cacert "$tmp/ca.pem" --cert "$tmp/cert.pem" --key "$tmp/key.pem"
            -o /dev/null "$server_url/apis/velero.io/v1/namespaces/velero/backups")
# All three must see every backup before they are timed.
listed=$("${list[@]}" --no-headers | wc -l)
[ "$listed" -eq "$backups" ] || { echo "tarvexctl listed $listed backups" >&2; exit 1; }
listed=$("${get[@]}" --no-headers | wc -l)
[ "$listed" -eq "$backups" ] || { echo "kubectl listed $listed backups" >&2; exit 1; }
"${fetch[@]}"

hyperfine --shell=none --warmup 2 --runs "$runs" \
  --export-markdown "$tmp/hyperfine.md" --export-json "$tmp/hyperfine.json" \
  -n "tarvexctl snapshot list" "${list[*]}" \
  -n "kubectl get backups.velero.io --chunk-size=0" "${get[*]}" \
  -n "curl of the list" "${fetch[*]}" \
  -n "curl --compressed of the list" "${fetch_gzip[*]}"

ratios=$(python3 -c 'import json, sys
r = json.load(open(sys.argv[1]))["results"]
print("%.2f %.2f %.2f" % (r[0]["mean"] / r[1]["mean"], r[0]["mean"] / r[2]["mean"], r[0]["mean"] / r[3]["mean"]))' "$tmp/hyperfine.json")
read -r kubectl_ratio curl_ratio gzip_ratio <<<"$ratios"
cpu=$(python3 -c 'import json, sys
r = json.load(open(sys.argv[1]))["results"]
print(", ".join("%.3f s" % (x["user"] + x["system"]) for x in r))' "$tmp/hyperfine.json")

peak_kib() { { /usr/bin/time -v "$@" 2>&1 >/dev/null || true; } | awk -F': ' '/Maximum resident set size/ {print $2}'; }
list_kib=$(peak_kib "${list[@]}")
get_kib=$(peak_kib "${get[@]}")
fetch_kib=$(peak_kib "${fetch[@]}")
mem_ratios=$(python3 -c "print('%.2f %.2f' % ($list_kib / $get_kib, $list_kib / $fetch_kib))")
read -r mem_kubectl mem_curl <<<"$mem_ratios"
body_bytes=$(curl -sS --cacert "$tmp/ca.pem" --cert "$tmp/cert.pem" \
  --key "$tmp/key.pem" -o /dev/null -w '%{size_download}' "$server_url/apis/velero.io/v1/namespaces/velero/backups")

{
  echo "# snapshot list of $backups backups: whole-process cost"
  echo
  echo "Measured $(date -u +%Y-%m-%dT%H:%MZ) on $(nproc) CPUs ($(uname -m)), load average $(cut -d' ' -f1-3 /proc/loadavg),"
  echo "delaying proxy: $proxy_note; $runs runs after 2 warm-ups, one run"
  echo "for memory; binary \`${bin#"$repo"/}\` ($(stat -c %s "$bin") bytes), $(kubectl version --client 2>/dev/null | head -1),"
  echo "$(curl --version | head -1 | cut -d' ' -f1-2). The test API server (tarvex-kubeserver, loopback HTTPS) holds"
  echo "$backups backups as Velero writes them; the list is $body_bytes bytes of JSON. Regenerate with"
  echo "\`bench/snapshot_list.sh\`."
  echo
  echo "## Wall time (hyperfine)"
  echo
  cat "$tmp/hyperfine.md"
  echo
  echo "\`snapshot list\` takes ${kubectl_ratio}x the time of kubectl and ${curl_ratio}x the time of the curl floor"
  echo "(${gzip_ratio}x that of the curl that asks for the same compressed body)."
  echo "CPU (user + system), in the order above: ${cpu}."
  echo
  echo "## Peak memory (/usr/bin/time -v, maximum resident set size)"
  echo
  echo "| Command | Peak RSS |"
  echo "|:---|---:|"
  echo "| tarvexctl snapshot list | ${list_kib} KiB |"
  echo "| kubectl get backups.velero.io --chunk-size=0 | ${get_kib} KiB |"
  echo "| curl of the list | ${fetch_kib} KiB |"
  echo
  echo "\`snapshot list\` needs ${mem_kubectl}x the memory of kubectl and ${mem_curl}x that of curl."
} >"$out_md"
echo "wrote $out_md" >&2
