#!/usr/bin/env bash
# Whole-process cost of `tarvexctl manifest diff` against a test API server
# holding all fifteen applications of the suite in "argocd" and the
# products' secrets in "tarvex": wall time (hyperfine) on loopback and
# through bench/delay_proxy.py (RTT_MS, default 20: half of it each way),
# peak memory (/usr/bin/time -v), the API requests one run makes (the
# server's request log) and the connections it opens (the proxy's count).
# The live state equals what the configuration asks for, so diff finds
# nothing and the command exits 0. Writes the figures into
# bench/manifest_diff.md.
#
# Usage: bench/manifest_diff.sh [path/to/tarvexctl]
#   default binary: $TARVEXCTL, else build/release/tarvexctl; the test server
#   binary: $KUBESERVER, else tests/kubeserver/tarvex-kubeserver beside it.
#   BEFORE=path/to/other/tarvexctl measures that binary beside it, in the
#   same hyperfine run (an earlier build, for a ratio).
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bin="${1:-${TARVEXCTL:-$repo/build/release/tarvexctl}}"
server_bin="${KUBESERVER:-$(dirname "$bin")/tests/kubeserver/tarvex-kubeserver}"
out_md="$repo/bench/manifest_diff.md"
runs="${RUNS:-30}"
rtt_ms="${RTT_MS:-20}"

for f in "$bin" "$server_bin"; do
  [ -x "$f" ] || { echo "no executable at $f; build tarvexctl and tarvex-kubeserver first" >&2; exit 1; }
done
before="${BEFORE:-}"
for tool in hyperfine python3 diff /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 1; }
done

tmp="$(mktemp -d)"
server_pid=""
proxy_pid=""
stop_server() {
  for pid in "$proxy_pid" "$server_pid"; do
    if [ -n "$pid" ]; then
      kill "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
    fi
  done
  server_pid=""
  proxy_pid=""
}
trap 'stop_server; rm -rf "$tmp"' EXIT

cat >"$tmp/config.json" <<'JSON'
{
  "sql_connection_string_template": "Server=tcp:sql.example.internal,1433;Initial Catalog=DB_NAME_PLACEHOLDER;User ID=tarvex;Password=bench;",
  "sql_connection_string_template_jdbc": "jdbc:sqlserver://sql.example.internal:1433;database=DB_NAME_PLACEHOLDER;user=tarvex;password=bench;",
  "sql_connection_string_template_odbc": "SERVER=sql.example.internal,1433;DATABASE=DB_NAME_PLACEHOLDER;UID=tarvex;PWD=bench",
  "external_object_storage": {"enabled": true, "storage_type": "s3", "fqdn": "s3.example.internal", "port": 443,
                              "region": "eu-central-1", "access_key": "bench-ak", "secret_key": "bench-sk"},
  "cogcenter": {"enabled": true}, "pell_center": {"enabled": true}, "quins": {"enabled": true},
  "fsdrovlings": {"enabled": true}, "ferro_hub": {"enabled": true}, "ferro_ops": {"enabled": true},
  "tallyservice": {"enabled": true}, "scrivellore": {"enabled": true, "cjkOcr": {"enabled": true}},
  "glimmora": {"enabled": true},
  "tandrel": {"enabled": true, "testferro": {"enabled": true}, "updateserver": {"enabled": true}},
  "platform": {"enabled": true}, "processdelving": {"enabled": true}, "quilleryweb": {"enabled": true},
  "task_delving": {"enabled": true}, "test_warden": {"enabled": true}
}
JSON

# The applications and secrets, as the suite's charts and installer write
# them, read back from the desired Manifest (render -o json).
"$bin" manifest render "$tmp/config.json" -o json >"$tmp/desired.json"
python3 - "$tmp/desired.json" "$tmp/seed.json" <<'PY'
import base64, json, sys
desired = json.load(open(sys.argv[1]))
b64 = lambda s: base64.b64encode(s.encode()).decode()
items = [{"apiVersion": "v1", "kind": "Namespace", "metadata": {"name": n}} for n in ("argocd", "tarvex")]
tarvex = {"registry": "registry.local:30500", "imagePullSecrets": ["regcred"], "namespace": "tarvex"}
def app(name, values=None):
    source = {"repoURL": "https://charts.example.internal/ferro", "chart": name, "targetRevision": "24.10.3"}
    if values is not None:
        values.setdefault("global", {})["tarvex"] = tarvex
        source["helm"] = {"releaseName": name, "values": json.dumps(values, indent=2)}
    items.append({"apiVersion": "argoproj.io/v1alpha1", "kind": "Application",
                  "metadata": {"name": name, "namespace": "argocd"},
                  "spec": {"project": "default", "source": source,
                           "destination": {"server": "https://kubernetes.default.svc", "namespace": "tarvex"}},
                  "status": {"health": {"status": "Healthy"}, "sync": {"status": "Synced"}}})
def secret(name, data):
    items.append({"apiVersion": "v1", "kind": "Secret", "metadata": {"name": name, "namespace": "tarvex"},
                  "type": "Opaque", "data": {k: b64(v) for k, v in data.items()}})
def storage(name, record):
    s3 = (record.get("ExternalObjectStorage") or {}).get("S3")
    if s3:
        secret(name, {"STORAGE_TYPE": "s3", "ACCESSKEY": s3["AccessKey"], "SECRETKEY": s3["SecretKey"],
                      "REGION": s3["Region"], "FQDN": s3["Endpoint"], "PORT": str(s3["Port"])})
    return "s3" if s3 else "ceph"
sql = lambda r: r.get("SQLConnectionString", "")
d = desired
storage("cogcenter-external-storage-secret", d["CogCenter"])
secret("cogcenter-secrets", {"sqlConnectionString": sql(d["CogCenter"])})
app("cogcenter", {"global": {"ingressHost": "cogcenter.example.internal", "kerberos": {"enableSqlIntegratedAuth": False}}})
app("pellcenter")
app("bq", {"externalStorageType": storage("bq-external-storage-secret", d["Quins"]), "basePath": "/bq"})
app("fsdrovlings", {"hostname": "drovlings.example.internal", "secrets": {"connectionString": sql(d["FsDrovlings"])}})
secret("ferro-hub-secrets", {"sqlConnectionString": sql(d["FerroHub"])})
app("ferrohub", {"fh-frontdoor-service": {"hostname": "hub.example.internal"}})
app("ferroops", {"databaseConnectionString": b64(sql(d["FerroOps"])), "hostname": "ops.example.internal"})
storage("tallyservice-external-storage-secret", d["TallyService"])
secret("tallyservice-secrets", {"MetadataConnectionString": sql(d["TallyService"])})
app("tallyservice", {"tallyservice-runtime": {"useExternalStorage": True, "hostname": "tally.example.internal"}})
sl = d["ScrivelLore"]
app("scrivellore", {"sl-cjk-ocr": {"cjkOcr": {"enabled": sl.get("EnableCjkOcr", False)}},
                    "global": {"externalStorageType": storage("scrivellore-external-storage-secret", sl),
                               "sqlConnectionString": sl.get("DotNetSQLConnectionString", ""),
                               "databaseConnectionString": sl.get("OdbcSQLConnectionString", "")}})
secret("glimmora-secrets", {"sqlConnectionString": sql(d["Glimmora"])})
app("glimmora", {"glimmoraportal": {"hostname": "glimmora.example.internal"}})
t = d["Tandrel"]
kind = storage("tandrel-external-storage-secret", t)
secret("tandrel-secrets", {"sqlConnectionString": sql(t)})
app("tandrel", {"storage": {"type": kind, "isExternal": kind != "ceph"},
                "testferro": {"enabled": t.get("EnableTestFerro", False)},
                "updateserver": {"enabled": t.get("EnableUpdateServer", False)}})
p = d["Platform"]
kind = storage("platform-external-storage-secret", p)
strings = p.get("SQLConnectionStrings", {})
keys = {"Audit": "audit", "Identity": "identity", "Location": "location", "MessageBus": "messagebus",
        "OrganizationManagement": "organizationManagement", "ResourceCatalogService": "resourceCatalogService"}
secret("platform-service-secrets", {keys[k] + ".sqlConnectionString": v for k, v in strings.items()})
app("platform", {"organization-management-service": {"objectStorageConfig": {"externalStorageType": kind if kind != "ceph" else ""}}})
app("processdelving")
app("quilleryweb")
td = d["TaskDelving"]
kind = storage("taskdelving-external-storage-secret", td)
app("taskdelving", {"global": {"databaseConnectionString": b64(sql(td)), "externalStorageEnabled": kind != "ceph"}})
tw = d["TestWarden"]
kind = storage("testwarden-external-storage-secret", tw)
app("testwarden", {"sqlConnectionString": b64(sql(tw)), "externalStorageType": kind if kind != "ceph" else ""})
json.dump({"apiVersion": "v1", "kind": "List", "items": items}, open(sys.argv[2], "w"))
PY

start_server() {
  rm -f "$tmp/kubeconfig" "$tmp/proxy.out" "$tmp/connections"
  "$server_bin" --kubeconfig "$tmp/kubeconfig" --seed "$tmp/seed.json" --request-log "$tmp/requests.log" \
    >"$tmp/server.out" 2>&1 &
  server_pid=$!
  for _ in $(seq 100); do
    [ -s "$tmp/kubeconfig" ] && break
    sleep 0.05
  done
  # The same cluster through the delaying proxy: only the server's port
  # differs, so the certificate (issued for 127.0.0.1) still verifies.
  port=$(sed -nE 's#.*server: https://127\.0\.0\.1:([0-9]+).*#\1#p' "$tmp/kubeconfig")
  python3 "$repo/bench/delay_proxy.py" --upstream "127.0.0.1:$port" --delay-ms "$(python3 -c "print($rtt_ms / 2)")" \
    --count-file "$tmp/connections" >"$tmp/proxy.out" &
  proxy_pid=$!
  for _ in $(seq 100); do
    [ -s "$tmp/proxy.out" ] && break
    sleep 0.05
  done
  proxy_port=$(sed -nE 's#listening 127\.0\.0\.1:([0-9]+)#\1#p' "$tmp/proxy.out")
  sed -E "s#(server: https://127\.0\.0\.1:)[0-9]+#\1$proxy_port#" "$tmp/kubeconfig" >"$tmp/kubeconfig-delayed"
}

diff_cmd=("$bin" manifest diff "$tmp/config.json" --kubeconfig "$tmp/kubeconfig")
delayed_cmd=("$bin" manifest diff "$tmp/config.json" --kubeconfig "$tmp/kubeconfig-delayed")

# One run, counted: the server writes what it served when it stops, the
# proxy how many connections it was asked for.
start_server
set +e
"${diff_cmd[@]}" >"$tmp/diff.out" 2>"$tmp/diff.err"
status=$?
set -e
stop_server
requests=$(wc -l <"$tmp/requests.log")
by_kind=$(awk '{print $1, $2}' "$tmp/requests.log" | sed -E 's#/secrets/[^ ?]+#/secrets/NAME#' | sort | uniq -c |
  awk '{printf "| %s | `%s %s` |\n", $1, $2, $3}')

start_server
delayed_status=0
"${delayed_cmd[@]}" >/dev/null 2>"$tmp/delayed.err" || delayed_status=$?
if [ "$delayed_status" -ne 0 ]; then
  echo "the run through the delaying proxy failed ($delayed_status):" >&2
  cat "$tmp/delayed.err" >&2
  exit 1
fi
connections=$(cat "$tmp/connections" 2>/dev/null || echo 0)
apply_cmd=("$bin" manifest apply --dry-run "$tmp/config.json" --kubeconfig "$tmp/kubeconfig")
apply_delayed_cmd=("$bin" manifest apply --dry-run "$tmp/config.json" --kubeconfig "$tmp/kubeconfig-delayed")
named=(-n "loopback" "${diff_cmd[*]}" -n "delayed ${rtt_ms} ms" "${delayed_cmd[*]}"
  -n "apply --dry-run, loopback" "${apply_cmd[*]}" -n "apply --dry-run, delayed ${rtt_ms} ms" "${apply_delayed_cmd[*]}")
if [ -n "$before" ]; then
  named+=(-n "before, loopback" "$before manifest diff $tmp/config.json --kubeconfig $tmp/kubeconfig"
    -n "before, delayed ${rtt_ms} ms" "$before manifest diff $tmp/config.json --kubeconfig $tmp/kubeconfig-delayed")
  "$before" manifest diff "$tmp/config.json" --kubeconfig "$tmp/kubeconfig-delayed" >/dev/null 2>&1 || true
  # The proxy counts from its start.
  connections_before=$(($(cat "$tmp/connections" 2>/dev/null || echo 0) - connections))
fi
hyperfine --shell=none --ignore-failure --warmup 2 --runs "$runs" \
  --export-markdown "$tmp/hyperfine.md" --export-json "$tmp/hyperfine.json" "${named[@]}"
# The median of the command named $1, in milliseconds.
median() {
  python3 -c 'import json, sys
r = [r for r in json.load(open(sys.argv[1]))["results"] if r["command"] == sys.argv[2]][0]
print("%.1f" % (r["median"] * 1000))' "$tmp/hyperfine.json" "$1"
}
loop_ms=$(median "loopback")
delayed_ms=$(median "delayed ${rtt_ms} ms")
trips=$(python3 -c "print('%.1f' % (($delayed_ms - $loop_ms) / $rtt_ms))")
apply_trips=$(python3 -c "print('%.1f' % (($(median "apply --dry-run, delayed ${rtt_ms} ms") - $(median "apply --dry-run, loopback")) / $rtt_ms))")
peak_kib=$({ /usr/bin/time -v "${diff_cmd[@]}" 2>&1 >/dev/null || true; } | awk -F': ' '/Maximum resident set size/ {print $2}')
if [ -n "$before" ]; then
  before_loop_ms=$(median "before, loopback")
  before_delayed_ms=$(median "before, delayed ${rtt_ms} ms")
  before_trips=$(python3 -c "print('%.1f' % (($before_delayed_ms - $before_loop_ms) / $rtt_ms))")
  before_peak_kib=$({ /usr/bin/time -v "$before" manifest diff "$tmp/config.json" --kubeconfig "$tmp/kubeconfig" 2>&1 >/dev/null || true; } |
    awk -F': ' '/Maximum resident set size/ {print $2}')
fi
stop_server

{
  echo "# manifest diff against all fifteen applications: whole-process cost"
  echo
  echo "Measured $(date -u +%Y-%m-%dT%H:%MZ) on $(nproc) CPUs ($(uname -m), $(sed -nE 's/^model name\s*: //p' /proc/cpuinfo | head -1)),"
  echo "load average $(cut -d' ' -f1-3 /proc/loadavg) at the end; $runs runs after 2 warm-ups, one run for memory;"
  echo "binary \`${bin#"$repo"/}\` ($(stat -c %s "$bin") bytes). The test API server (tarvex-kubeserver, loopback"
  echo "HTTPS) holds the fifteen Argo CD applications in \"argocd\" and the products' secrets in \"tarvex\", written"
  echo "to match the configuration, so \`diff\` finds no difference (exit status $status of the counted run)."
  echo "\"delayed\" runs go through \`bench/delay_proxy.py\`, which holds every chunk $(python3 -c "print($rtt_ms / 2)") ms each way (a"
  echo "${rtt_ms} ms round trip). Regenerate with \`bench/manifest_diff.sh\`${before:+ (\`BEFORE=...\` for the earlier build)}."
  echo
  echo "## Wall time (hyperfine)"
  echo
  cat "$tmp/hyperfine.md"
  echo
  echo "Round trips of wall time above the loopback figure (medians, delayed minus loopback, over ${rtt_ms} ms):"
  echo "**$trips** for \`diff\`${before:+ (the earlier build: $before_trips)}, **$apply_trips** for \`apply --dry-run\`."
  echo
  echo "## Peak memory (/usr/bin/time -v, maximum resident set size)"
  echo
  echo "$peak_kib KiB${before:+ (the earlier build: $before_peak_kib KiB)}"
  echo
  echo "## API requests and connections of one run"
  echo
  echo "$requests requests in all (the server's request log), over $connections connections (the proxy's count)${before:+; the earlier build: $connections_before connections}:"
  echo
  echo "| Count | Request |"
  echo "|---:|:---|"
  echo "$by_kind"
  echo
  echo "One pool serves the Argo CD client and the secret reads. While the list of applications is under way"
  echo "(TLS handshake and request: two round trips), seven more connections make their handshakes; then the"
  echo "observers run eight at a time, so the fourteen secret reads take two round trips (the first read of"
  echo "each product, then the second of the four that read two and the products that waited), where they"
  echo "took one round trip each, plus a second TLS handshake for the Argo CD client's own connection."
} >"$out_md"
echo "wrote $out_md" >&2
