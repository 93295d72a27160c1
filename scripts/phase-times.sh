#!/usr/bin/env bash
# Prints the phases timed-phase.sh recorded in LOG, with their wall and CPU
# seconds and a total, then removes LOG.
#   scripts/phase-times.sh LOG
log=$1
[ -s "$log" ] || exit 0
echo
echo "Time per phase (wall, CPU of the phase's processes):"
awk -F'\t' '
  function span(s) { return s >= 60 ? sprintf("%dm%02ds", s / 60, s % 60) : sprintf("%.1fs", s) }
  { wall += $2; cpu += $3
    printf "  %-16s %9s %9s CPU%s\n", $1, span($2), span($3), $4 == 0 ? "" : "  (failed)" }
  END { printf "  %-16s %9s %9s CPU\n", "total", span(wall), span(cpu) }' "$log"
rm -f "$log"
