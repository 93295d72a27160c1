#!/usr/bin/env bash
# Installs (or uninstalls) the tarvexctl binary and its bash, zsh and fish
# completion files where those shells look for them:
#   $PREFIX/bin/tarvexctl
#   $PREFIX/share/bash-completion/completions/tarvexctl   (bash-completion)
#   $PREFIX/share/zsh/site-functions/_tarvexctl           (zsh's $fpath)
#   $PREFIX/share/fish/vendor_completions.d/tarvexctl.fish
# under $DESTDIR when set (a staged install, as packagers use). Uses sudo
# when the directory cannot be written otherwise and no DESTDIR is given.
#
# Usage: scripts/install.sh install|uninstall
# Environment: BINARY (default build/release/tarvexctl), PREFIX (default
# /usr/local), DESTDIR (default empty).
set -euo pipefail

action="${1:-}"
binary="${BINARY:-build/release/tarvexctl}"
prefix="${PREFIX:-/usr/local}"
root="${DESTDIR:-}${prefix}"

bin_path="$root/bin/tarvexctl"
bash_path="$root/share/bash-completion/completions/tarvexctl"
zsh_path="$root/share/zsh/site-functions/_tarvexctl"
fish_path="$root/share/fish/vendor_completions.d/tarvexctl.fish"

# sudo only for a system directory that this user cannot write.
as_owner=()
if [ -z "${DESTDIR:-}" ] && [ "$(id -u)" -ne 0 ]; then
  probe="$root"
  while [ ! -e "$probe" ]; do probe="$(dirname "$probe")"; done
  if [ ! -w "$probe" ] || { [ -e "$root/bin" ] && [ ! -w "$root/bin" ]; }; then as_owner=(sudo); fi
fi

case "$action" in
  install)
    if [ ! -x "$binary" ]; then
      echo "install.sh: $binary is not built (run make binary first)" >&2
      exit 1
    fi
    staging="$(mktemp -d)"
    trap 'rm -rf "$staging"' EXIT
    # The scripts come from the binary being installed, so they match its commands.
    "$binary" completion bash >"$staging/bash"
    "$binary" completion zsh >"$staging/zsh"
    "$binary" completion fish >"$staging/fish"
    "${as_owner[@]}" install -D -m 0755 "$binary" "$bin_path"
    "${as_owner[@]}" install -D -m 0644 "$staging/bash" "$bash_path"
    "${as_owner[@]}" install -D -m 0644 "$staging/zsh" "$zsh_path"
    "${as_owner[@]}" install -D -m 0644 "$staging/fish" "$fish_path"
    echo "installed $bin_path and the bash, zsh and fish completion files"
    ;;
  uninstall)
    "${as_owner[@]}" rm -f "$bin_path" "$bash_path" "$zsh_path" "$fish_path"
    echo "removed $bin_path and its completion files"
    ;;
  *)
    echo "usage: $0 install|uninstall" >&2
    exit 1
    ;;
esac
