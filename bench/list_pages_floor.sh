#!/usr/bin/env bash
# The floor of a paged list: the same pages a client asks for (limit and
# continue), fetched by one curl process in sequence over one kept-alive
# connection. The script follows the continue tokens once (untimed) and
# writes a curl configuration that asks for those pages; time
#   curl -K DIR/pages.curl
# (add --compressed to ask for gzip bodies as our client and kubectl do).
# The test API server's tokens name a resource version and the last key, so
# they stay valid while nothing is written.
#
# Usage: bench/list_pages_floor.sh KUBECONFIG API_PATH DIR [LIMIT]
#   API_PATH: "/api/v1/nodes"; LIMIT: the page size (500, the client's).
#   Writes DIR/{ca,cert,key}.pem, DIR/server and DIR/pages.curl; prints the
#   number of pages.
set -euo pipefail

kubeconfig="$1"
api_path="$2"
dir="$3"
limit="${4:-500}"

# curl needs the kubeconfig's CA and client certificate as files.
python3 - "$kubeconfig" "$dir" <<'PY'
import base64, re, sys
text, out = open(sys.argv[1]).read(), sys.argv[2]
for key, name in (("certificate-authority-data", "ca.pem"), ("client-certificate-data", "cert.pem"),
                  ("client-key-data", "key.pem")):
    value = re.search(key + r":\s*(\S+)", text).group(1).strip('"')
    open(out + "/" + name, "wb").write(base64.b64decode(value))
print(re.search(r"server:\s*(\S+)", text).group(1).strip('"'), file=open(out + "/server", "w"))
PY
server_url=$(cat "$dir/server")

{
  echo "silent"
  echo "show-error"
  echo "fail"
  echo "cacert = \"$dir/ca.pem\""
  echo "cert = \"$dir/cert.pem\""
  echo "key = \"$dir/key.pem\""
} >"$dir/pages.curl"

token=""
pages=0
while :; do
  url="$server_url$api_path?limit=$limit"
  if [ -n "$token" ]; then
    url="$url&continue=$(python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1], safe=""))' "$token")"
  fi
  token=$(curl -sS --fail --cacert "$dir/ca.pem" --cert "$dir/cert.pem" --key "$dir/key.pem" "$url" |
    python3 -c 'import json, sys; print(json.load(sys.stdin).get("metadata", {}).get("continue", ""))')
  {
    echo "url = \"$url\""
    echo "output = /dev/null"
  } >>"$dir/pages.curl"
  pages=$((pages + 1))
  [ -n "$token" ] || break
done
echo "$pages"
