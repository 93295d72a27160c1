#!/usr/bin/env bash
# Runs one phase of make test and, when LOG is not empty, appends its wall and
# CPU time (the phase's processes, user + system) to LOG for phase-times.sh.
#   scripts/timed-phase.sh LOG NAME COMMAND [ARG...]
# The command is echoed first, as make echoes a recipe line; its output and
# exit status pass through unchanged.
log=$1 name=$2
shift 2
echo "$*"
if [ -z "$log" ]; then
  exec "$@"
fi
times_file=$(mktemp)
TIMEFORMAT="%R %U %S"
{ time "$@" 2>&3; } 3>&2 2>"$times_file"
status=$?
read -r wall user sys <"$times_file"
rm -f "$times_file"
mkdir -p "$(dirname "$log")"
printf '%s\t%s\t%s\t%s\n' "$name" "$wall" "$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')" "$status" >>"$log"
exit $status
