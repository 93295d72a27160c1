#!/usr/bin/env bash
# Whole-process cost of `tarvexctl registry list-tags` against a real Docker
# registry (Debian's docker-registry, plain HTTP on localhost, with htpasswd
# Basic authentication and without) holding 500 repositories with 20 tags
# each, beside the
# floor: the same requests (/v2/, the catalog, every repository's tag list)
# made by one curl process over one kept-alive connection. The registry's
# address and credentials come from a test API server, as on a cluster.
# With Basic authentication both are measured again with the registry and
# the API server behind bench/delay_proxy.py (RTT_MS, default 20: half of it
# each way), as on a network between an operator and a cluster; DELAYED_RUNS
# (default 3) runs each, as the floor then takes seconds.
# Writes the figures into bench/registry_list_tags.md.
#
# Usage: bench/registry_list_tags.sh [path/to/tarvexctl]
#   default binary: $TARVEXCTL, else build/release/tarvexctl; the test server
#   binary: $KUBESERVER, else tests/kubeserver/tarvex-kubeserver beside it.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bin="${1:-${TARVEXCTL:-$repo/build/release/tarvexctl}}"
server_bin="${KUBESERVER:-$(dirname "$bin")/tests/kubeserver/tarvex-kubeserver}"
out_md="$repo/bench/registry_list_tags.md"
runs="${RUNS:-20}"
delayed_runs="${DELAYED_RUNS:-3}"
rtt_ms="${RTT_MS:-20}"
repos="${REPOS:-500}"
tags="${TAGS:-20}"
user=bench
password="bench-$(od -An -N8 -tx8 /dev/urandom | tr -d ' ')"

for f in "$bin" "$server_bin" /usr/bin/docker-registry /usr/bin/htpasswd; do
  [ -x "$f" ] || { echo "no executable at $f" >&2; exit 1; }
done
for tool in hyperfine curl python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 1; }
done

tmp="$(mktemp -d)"
chmod 700 "$tmp"
server_pid=""
registry_pid=""
proxy_pids=()
stop_proxies() {
  for pid in "${proxy_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  proxy_pids=()
}
cleanup() {
  stop_proxies
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  [ -n "$registry_pid" ] && kill "$registry_pid" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
# The port the cluster's secret names; the registry listens on it, or, when
# delayed, on registry_port behind a delaying proxy on it.
port=$(free_port)
registry_port=$(free_port)

# The storage as the registry lays it out. Pushing 10,000 manifests through
# the API would take minutes; the catalog and the tag lists read only this
# layout (a repository is a directory with _layers, a tag one under
# _manifests/tags).
python3 - "$tmp/data/docker/registry/v2/repositories" "$repos" "$tags" <<'PY'
import os, sys
root, repos, tags = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
digest = "sha256:" + "0" * 64
for r in range(repos):
    base = os.path.join(root, "suite", "app-%03d" % r)
    os.makedirs(os.path.join(base, "_layers"))
    for t in range(tags):
        current = os.path.join(base, "_manifests", "tags", "1.%d.0" % t, "current")
        os.makedirs(current)
        with open(os.path.join(current, "link"), "w") as f:
            f.write(digest)
PY

# The lowest bcrypt cost: the registry checks the password on every request.
htpasswd -nbB -C 4 "$user" "$password" >"$tmp/htpasswd"
# start_registry MODE [LISTEN]: MODE "htpasswd" (Basic authentication) or
# "none", listening on LISTEN (default: the cluster's port).
start_registry() {
  local listen="${2:-$port}"
  [ -n "$registry_pid" ] && { kill "$registry_pid"; wait "$registry_pid" 2>/dev/null || true; }
  {
    echo "version: 0.1"
    echo "log: {level: error, accesslog: {disabled: true}}"
    echo "storage: {filesystem: {rootdirectory: $tmp/data}, delete: {enabled: true}}"
    echo "http: {addr: 127.0.0.1:$listen, secret: bench-secret}"
    [ "$1" = htpasswd ] && echo "auth: {htpasswd: {realm: bench, path: $tmp/htpasswd}}"
  } >"$tmp/config.yml"
  docker-registry serve "$tmp/config.yml" >"$tmp/registry.log" 2>&1 &
  registry_pid=$!
  for _ in $(seq 100); do
    curl -s -o /dev/null "http://127.0.0.1:$listen/v2/" && return 0
    sleep 0.1
  done
  echo "the registry did not start" >&2
  cat "$tmp/registry.log" >&2
  exit 1
}

python3 - "$tmp/seed.json" "$user" "$password" "$port" <<'PY'
import base64, json, sys
path, user, password, port = sys.argv[1:]
b = lambda s: base64.b64encode(s.encode()).decode()
json.dump({"apiVersion": "v1", "kind": "List", "items": [
    {"apiVersion": "v1", "kind": "Namespace", "metadata": {"name": "tarvex"}},
    {"apiVersion": "v1", "kind": "Namespace", "metadata": {"name": "tarvex-infra"}},
    {"apiVersion": "v1", "kind": "Secret",
     "metadata": {"name": "docker-registry-credentials", "namespace": "tarvex"},
     "data": {"username": b(user), "password": b(password)}},
    {"apiVersion": "v1", "kind": "Secret",
     "metadata": {"name": "service-cluster-configurations", "namespace": "tarvex-infra"},
     "data": {"REGISTRY_NODEPORT": b(port)}},
]}, open(path, "w"))
PY
"$server_bin" --kubeconfig "$tmp/kubeconfig" --seed "$tmp/seed.json" >"$tmp/server.log" 2>&1 &
server_pid=$!

for _ in $(seq 100); do
  [ -s "$tmp/kubeconfig" ] && break
  sleep 0.1
done

# start_proxy UPSTREAM_PORT LISTEN_PORT: a delaying proxy; prints nothing.
start_proxy() {
  rm -f "$tmp/proxy.out"
  python3 "$repo/bench/delay_proxy.py" --upstream "127.0.0.1:$1" --listen "$2" \
    --delay-ms "$(python3 -c "print($rtt_ms / 2)")" >"$tmp/proxy.out" &
  proxy_pids+=($!)
  for _ in $(seq 100); do
    [ -s "$tmp/proxy.out" ] && return 0
    sleep 0.05
  done
  echo "the delaying proxy did not start" >&2
  exit 1
}
# The same API server through a delaying proxy: only its port differs, so
# its certificate (issued for 127.0.0.1) still verifies.
api_port=$(sed -nE 's#.*server: https://127\.0\.0\.1:([0-9]+).*#\1#p' "$tmp/kubeconfig")
api_proxy_port=$(free_port)
sed -E "s#(server: https://127\.0\.0\.1:)[0-9]+#\1$api_proxy_port#" "$tmp/kubeconfig" >"$tmp/kubeconfig-delayed"

# measure MODE [delayed]: times both against the registry in MODE, with
# "delayed" through the proxies; figures in $tmp/NAME.* (NAME: MODE, or
# MODE-delayed).
measure() {
  local name="$1" kubeconfig="$tmp/kubeconfig" n="$runs" warmup=3
  stop_proxies
  if [ "${2:-}" = delayed ]; then
    name="$1-delayed" kubeconfig="$tmp/kubeconfig-delayed" n="$delayed_runs" warmup=1
    start_registry "$1" "$registry_port"
    start_proxy "$registry_port" "$port"
    start_proxy "$api_port" "$api_proxy_port"
  else
    start_registry "$1"
  fi
  # The floor's requests, as a curl config (keeps the password off the command line).
  {
    [ "$1" = htpasswd ] && echo "user = \"$user:$password\""
    echo "silent"
    echo "url = \"http://localhost:$port/v2/\""
    echo "url = \"http://localhost:$port/v2/_catalog\""
    for r in $(seq 0 $((repos - 1))); do
      printf 'url = "http://localhost:%s/v2/suite/app-%03d/tags/list"\n' "$port" "$r"
    done
  } >"$tmp/curl.conf"
  list=("$bin" --kubeconfig "$kubeconfig" registry list-tags --no-headers)
  floor=(curl -K "$tmp/curl.conf")
  # Both must see every tag before they are timed.
  listed=$("${list[@]}" | wc -l)
  [ "$listed" -eq $((repos * tags)) ] || { echo "list-tags printed $listed tags" >&2; "${list[@]}" | tail -3 >&2; exit 1; }
  fetched=$("${floor[@]}" | grep -o '"1\.[0-9]*\.0"' | wc -l)
  [ "$fetched" -eq $((repos * tags)) ] || { echo "curl fetched $fetched tags" >&2; exit 1; }
  # Peak memory (maximum resident set size, KiB) of one run.
  /usr/bin/time -v "${list[@]}" 2>"$tmp/$name.time" >/dev/null
  sed -n 's/^[[:space:]]*Maximum resident set size (kbytes): //p' "$tmp/$name.time" >"$tmp/$name.rss"
  hyperfine --shell=none --warmup "$warmup" --runs "$n" \
    --export-markdown "$tmp/$name.md" --export-json "$tmp/$name.json" \
    -n "tarvexctl registry list-tags" "${list[*]}" \
    -n "curl, one connection" "${floor[*]}"
}
ratio() {
  python3 -c 'import json, sys
r = json.load(open(sys.argv[1]))["results"]
print("%.2f" % (r[0]["mean"] / r[1]["mean"]))' "$tmp/$1.json"
}

load_before="$(cut -d' ' -f1-3 /proc/loadavg)"
measure htpasswd
measure none
measure htpasswd delayed
stop_proxies

{
  echo "# registry list-tags against $repos repositories with $tags tags each"
  echo
  echo "Measured $(date -u +%Y-%m-%dT%H:%MZ) on $(nproc) CPUs ($(uname -m)), load average $load_before before"
  echo "and $(cut -d' ' -f1-3 /proc/loadavg) after, $runs runs after 3 warm-ups;"
  echo "binary \`${bin#"$repo"/}\` ($(stat -c %s "$bin") bytes), $(docker-registry --version | head -1),"
  echo "$(curl --version | head -1 | cut -d' ' -f1-2). The registry serves plain HTTP on localhost and answers the"
  echo "catalog in one page. Regenerate with \`bench/registry_list_tags.sh\`."
  echo
  echo "tarvexctl also reads the registry's address and credentials from the test API server (two secrets over"
  echo "TLS), tries HTTPS first (the registry refuses the handshake at once) and prints the table; the floor is"
  echo "only the $((repos + 2)) registry requests, made by one curl process over one kept-alive connection."
  echo
  echo "## htpasswd Basic authentication (bcrypt cost 4)"
  echo
  cat "$tmp/htpasswd.md"
  echo
  echo "tarvexctl takes **$(ratio htpasswd)x** the floor's time, reading the tag lists eight at a time over kept-alive"
  echo "connections; peak memory $(cat "$tmp/htpasswd.rss") KiB. The registry checks the password (bcrypt) on every"
  echo "request, which is most of both figures."
  echo
  echo "## htpasswd Basic authentication, $rtt_ms ms round trip"
  echo
  echo "The registry and the API server behind \`bench/delay_proxy.py\`, which holds every chunk $(python3 -c "print($rtt_ms / 2)") ms each"
  echo "way; $delayed_runs runs after one warm-up."
  echo
  cat "$tmp/htpasswd-delayed.md"
  echo
  echo "tarvexctl takes **$(ratio htpasswd-delayed)x** the floor's time (peak memory $(cat "$tmp/htpasswd-delayed.rss") KiB): the floor waits"
  echo "one round trip for each of its $((repos + 2)) requests, tarvexctl about one for each eight."
  echo
  echo "## No authentication"
  echo
  cat "$tmp/none.md"
  echo
  echo "tarvexctl takes **$(ratio none)x** the floor's time (peak memory $(cat "$tmp/none.rss") KiB); without the"
  echo "password checks the client's own share shows."
} >"$out_md"
echo "wrote $out_md" >&2
