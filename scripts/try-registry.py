#!/usr/bin/env python3
"""A registry to try the registry commands on, without a cluster.

  scripts/try-registry.py start [--dir DIR]   start everything, print the export line
  scripts/try-registry.py stop [--dir DIR]    stop everything and remove DIR

start runs Debian's docker-registry on a free loopback port (deletion on, its
store and an htpasswd file with a fresh random password in DIR), pushes a few
images through the registry API, and starts the test API server
(tarvex-kubeserver) seeded with the registry's address settings and
credentials, as an installed cluster holds them: the secret
"docker-registry-credentials" in "tarvex" and "service-cluster-configurations"
in "tarvex-infra" (REGISTRY_NODEPORT; with no REGISTRY_FQDN the registry is
localhost at that port, spoken to over plain HTTP because it is loopback).
Both run in the background until stop. The password is written only to
owner-only files in DIR; nothing prints it.

The images pushed (each a different image, so deleting one tag takes only
it): ferro/identity 4.1.0 and 4.2.0, ferro/audit 4.1.0 and 4.2.0, and
ferro/debug-tools 1.0. examples/images.json names the 4.2.0 release.
"""

import argparse
import base64
import hashlib
import json
import os
import secrets
import shlex
import shutil
import signal
import socket
import subprocess
import sys
import time
import urllib.error
import urllib.request

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEFAULT_DIR = "/tmp/tarvex-try-registry"
REGISTRY = "/usr/bin/docker-registry"
HTPASSWD = "/usr/bin/htpasswd"
KUBESERVER = os.path.join(ROOT, "build/release/tests/kubeserver/tarvex-kubeserver")
USER = "tarvex"
IMAGES = [("ferro/identity", "4.1.0"), ("ferro/identity", "4.2.0"), ("ferro/audit", "4.1.0"),
          ("ferro/audit", "4.2.0"), ("ferro/debug-tools", "1.0")]


def fail(message):
    print(f"try-registry: {message}", file=sys.stderr)
    sys.exit(1)


def write_private(path, text):
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    with os.fdopen(fd, "w") as f:
        f.write(text)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def accepts(port):
    with socket.socket() as s:
        s.settimeout(0.2)
        return s.connect_ex(("127.0.0.1", port)) == 0


def spawn(args, log_path):
    log = open(log_path, "w")
    # A session of its own: the processes outlive this script and its terminal.
    return subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                            start_new_session=True)


def start_registry(state):
    password = secrets.token_urlsafe(18)
    hashed = subprocess.run([HTPASSWD, "-Bbn", "-C", "4", USER, password], capture_output=True, text=True)
    if hashed.returncode != 0:
        fail(f"htpasswd failed: {hashed.stderr.strip()}")
    write_private(os.path.join(state, "htpasswd"), hashed.stdout)
    for _ in range(5):  # another program may take the port between choosing and binding it
        port = free_port()
        config = (f"version: 0.1\nlog:\n  level: error\n  accesslog:\n    disabled: true\n"
                  f"storage:\n  filesystem:\n    rootdirectory: {state}/data\n  delete:\n    enabled: true\n"
                  f"http:\n  addr: 127.0.0.1:{port}\n"
                  f"auth:\n  htpasswd:\n    realm: tarvex-try\n    path: {state}/htpasswd\n")
        write_private(os.path.join(state, "registry.yml"), config)
        proc = spawn([REGISTRY, "serve", os.path.join(state, "registry.yml")], os.path.join(state, "registry.log"))
        for _ in range(250):
            if proc.poll() is not None or accepts(port):
                break
            time.sleep(0.02)
        if proc.poll() is None and accepts(port):
            write_private(os.path.join(state, "registry.pid"), f"{proc.pid}\n")
            return port, password
        if proc.poll() is None:
            proc.kill()
        proc.wait()
    with open(os.path.join(state, "registry.log")) as f:
        fail("docker-registry did not start: " + f.read().strip())


def push(port, password, repo, tag):
    base = f"http://127.0.0.1:{port}"
    auth = "Basic " + base64.b64encode(f"{USER}:{password}".encode()).decode()

    def call(method, url, body=b"", content_type=None):
        req = urllib.request.Request(url, data=body if method != "GET" else None, method=method)
        req.add_header("Authorization", auth)
        if content_type:
            req.add_header("Content-Type", content_type)
        with urllib.request.urlopen(req, timeout=10) as res:
            return res

    def blob(content):
        digest = "sha256:" + hashlib.sha256(content).hexdigest()
        started = call("POST", f"{base}/v2/{repo}/blobs/uploads/")
        location = started.headers["Location"]
        if location.startswith("/"):
            location = base + location
        sep = "&" if "?" in location else "?"
        call("PUT", f"{location}{sep}digest={digest}", content, "application/octet-stream")
        return digest, len(content)

    config = json.dumps({"architecture": "amd64", "os": "linux",
                         "config": {"Labels": {"org.opencontainers.image.version": tag, "image": repo}}}).encode()
    layer = f"layer of {repo}:{tag}".encode()
    config_digest, config_size = blob(config)
    layer_digest, layer_size = blob(layer)
    media = "application/vnd.docker.distribution.manifest.v2+json"
    manifest = {"schemaVersion": 2, "mediaType": media,
                "config": {"mediaType": "application/vnd.docker.container.image.v1+json", "size": config_size,
                           "digest": config_digest},
                "layers": [{"mediaType": "application/vnd.docker.image.rootfs.diff.tar.gzip", "size": layer_size,
                            "digest": layer_digest}]}
    call("PUT", f"{base}/v2/{repo}/manifests/{tag}", json.dumps(manifest).encode(), media)


def seed(port, password):
    def b64(text):
        return base64.b64encode(text.encode()).decode()
    return [
        {"apiVersion": "v1", "kind": "Namespace", "metadata": {"name": "tarvex"}},
        {"apiVersion": "v1", "kind": "Namespace", "metadata": {"name": "tarvex-infra"}},
        {"apiVersion": "v1", "kind": "Secret", "type": "Opaque",
         "metadata": {"name": "docker-registry-credentials", "namespace": "tarvex"},
         "data": {"username": b64(USER), "password": b64(password)}},
        {"apiVersion": "v1", "kind": "Secret", "type": "Opaque",
         "metadata": {"name": "service-cluster-configurations", "namespace": "tarvex-infra"},
         "data": {"REGISTRY_NODEPORT": b64(str(port))}},
    ]


def start_kubeserver(state, objects):
    seed_path = os.path.join(state, "seed.json")
    write_private(seed_path, json.dumps(objects, indent=1) + "\n")
    kubeconfig = os.path.join(state, "kubeconfig")
    proc = spawn([KUBESERVER, "--kubeconfig", kubeconfig, "--seed", seed_path],
                 os.path.join(state, "kubeserver.log"))
    # The kubeconfig appears, whole, once the server answers.
    for _ in range(500):
        if proc.poll() is not None or os.path.exists(kubeconfig):
            break
        time.sleep(0.02)
    if proc.poll() is not None or not os.path.exists(kubeconfig):
        with open(os.path.join(state, "kubeserver.log")) as f:
            fail("the test API server did not start: " + f.read().strip())
    write_private(os.path.join(state, "kubeserver.pid"), f"{proc.pid}\n")
    return kubeconfig


MARKER = "made-by-try-registry"


# The command that stops what start made in state: with --dir unless it is the default.
def stop_command(state):
    command = "scripts/try-registry.py stop"
    return command if state == DEFAULT_DIR else f"{command} --dir {shlex.quote(state)}"


def stop(state):
    # Only a directory that start made is removed, whatever --dir names.
    if not os.path.exists(os.path.join(state, MARKER)):
        if os.path.exists(state):
            fail(f"{state} was not made by scripts/try-registry.py start; leaving it alone")
        return
    for name in ("kubeserver.pid", "registry.pid"):
        path = os.path.join(state, name)
        try:
            with open(path) as f:
                pid = int(f.read().strip())
        except (OSError, ValueError):
            continue
        try:
            os.kill(pid, signal.SIGTERM)
        except ProcessLookupError:
            continue
        for _ in range(250):
            try:
                os.kill(pid, 0)
            except ProcessLookupError:
                break
            time.sleep(0.02)
        else:
            os.kill(pid, signal.SIGKILL)
    shutil.rmtree(state, ignore_errors=True)


def start(state):
    for tool in (REGISTRY, HTPASSWD):
        if not os.access(tool, os.X_OK):
            fail(f"{tool} is not installed (scripts/install-deps.sh installs it)")
    if not os.access(KUBESERVER, os.X_OK):
        fail(f"{KUBESERVER} is not built: run make kubeserver")
    if os.path.exists(state):
        fail(f"{state} exists: an earlier start is still running ({stop_command(state)}) or left it")
    os.makedirs(state, mode=0o700)
    write_private(os.path.join(state, MARKER), "")
    try:
        port, password = start_registry(state)
        for repo, tag in IMAGES:
            push(port, password, repo, tag)
        kubeconfig = start_kubeserver(state, seed(port, password))
    except (OSError, urllib.error.URLError) as e:
        stop(state)
        fail(f"cannot set up the registry: {e}")
    except SystemExit:
        stop(state)
        raise
    print(f"# docker-registry on localhost:{port} with {len(IMAGES)} images, the test API server seeded with its "
          f"address and credentials; stop both with: {stop_command(state)}", file=sys.stderr)
    print(f"export KUBECONFIG={kubeconfig}")


def main():
    parser = argparse.ArgumentParser(description="A registry to try the registry commands on.")
    parser.add_argument("action", choices=["start", "stop"])
    parser.add_argument("--dir", default=DEFAULT_DIR, help=f"where everything lives (default {DEFAULT_DIR})")
    args = parser.parse_args()
    state = os.path.abspath(args.dir)
    if args.action == "start":
        start(state)
    else:
        stop(state)


if __name__ == "__main__":
    main()
