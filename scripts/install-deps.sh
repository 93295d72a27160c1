#!/usr/bin/env bash
# Installs the Debian packages that building and testing tarvexctl need, and
# only those that are missing. Uses sudo when not run as root.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libboost1.81-dev libboost-json1.81-dev libboost-url1.81-dev
  libyaml-dev libssl-dev zlib1g-dev libfmt-dev libgtest-dev libgmock-dev
  # test peers and tools: a strict YAML 1.1 reader, diff,
  # openssl for test certificates, hyperfine for the benchmarks
  python3 python3-yaml diffutils openssl hyperfine
  # the source form check
  clang-format-14
  # a real Docker registry and htpasswd for the registry tests
  docker-registry apache2-utils
  # shells whose completion scripts the tests drive
  zsh fish
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
