#!/usr/bin/env bash
# Whole-process cost of `tarvexctl manifest diff` against a test API server
# holding all fifteen applications of the suite in "argocd" and the
# products' secrets in "tarvex": wall time (hyperfine), peak memory
# (/usr/bin/time -v) and the API requests one run makes (the server's
# request log). The live state equals what the configuration asks for, so
# diff finds nothing and the command exits 0.
# Writes the figures into bench/manifest_diff.md.
#
# Usage: bench/manifest_diff.sh [path/to/tarvexctl]
#   default binary: $TARVEXCTL, else build/release/tarvexctl; the test server
#   binary: $KUBESERVER, else tests/kubeserver/tarvex-kubeserver beside it.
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
for tool in hyperfine python3 diff /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 1; }
done

tmp="$(mktemp -d)"
server_pid=""
stop_server() {
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
    server_pid=""
  fi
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
  "$server_bin" --kubeconfig "$tmp/kubeconfig" --seed "$tmp/seed.json" --request-log "$tmp/requests.log" \
    >"$tmp/server.out" 2>&1 &
  server_pid=$!
  for _ in $(seq 100); do
    [ -s "$tmp/server.out" ] && break
    sleep 0.05
  done
}

diff_cmd=("$bin" manifest diff "$tmp/config.json" --kubeconfig "$tmp/kubeconfig")

# One run, counted: the server writes what it served when it stops.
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
hyperfine --shell=none --ignore-failure --warmup 2 --runs "$runs" \
  --export-markdown "$tmp/hyperfine.md" --export-json "$tmp/hyperfine.json" \
  -n "tarvexctl manifest diff" "${diff_cmd[*]}"
mean_ms=$(python3 -c 'import json, sys; print("%.1f" % (json.load(open(sys.argv[1]))["results"][0]["mean"] * 1000))' "$tmp/hyperfine.json")
peak_kib=$({ /usr/bin/time -v "${diff_cmd[@]}" 2>&1 >/dev/null || true; } | awk -F': ' '/Maximum resident set size/ {print $2}')
stop_server

{
  echo "# manifest diff against all fifteen applications: whole-process cost"
  echo
  echo "Measured $(date -u +%Y-%m-%dT%H:%MZ) on $(nproc) CPUs ($(uname -m)), $runs runs after 2 warm-ups, one run"
  echo "for memory; binary \`${bin#"$repo"/}\` ($(stat -c %s "$bin") bytes). The test API server (tarvex-kubeserver,"
  echo "loopback HTTPS) holds the fifteen Argo CD applications in \"argocd\" and the products' secrets in \"tarvex\","
  echo "written to match the configuration, so \`diff\` finds no difference (exit status $status of the counted run)."
  echo "Regenerate with \`bench/manifest_diff.sh\`."
  echo
  echo "## Wall time (hyperfine)"
  echo
  cat "$tmp/hyperfine.md"
  echo
  echo "## Peak memory (/usr/bin/time -v, maximum resident set size)"
  echo
  echo "$peak_kib KiB"
  echo
  echo "## API requests of one run (the server's request log)"
  echo
  echo "$requests requests in all:"
  echo
  echo "| Count | Request |"
  echo "|---:|:---|"
  echo "$by_kind"
  echo
  echo "Every request is a GET sent one after the other, so on a real cluster each adds a round trip: at"
  echo "${rtt_ms} ms a round trip (a cluster in another region, or behind a VPN), $requests requests add about"
  echo "$((requests * rtt_ms)) ms to the ${mean_ms} ms measured here, plus one TLS handshake for each of the two"
  echo "connections (the kube connection and the Argo CD client's own)."
} >"$out_md"
echo "wrote $out_md" >&2
