#!/usr/bin/env bash
# The demo's script on a bench where the run cannot pass (no chip answers,
# or a flash bit that will not program): AUTO PROGRAM fails, the script
# takes its FAILED branch, switches the unit off through the control
# library and says FAILED, the log entry says so too, and the programmer
# ends with status 1 (its last procedure failed).
# Usage: demo_failed_run_test.sh <examples folder> <bin folder> <scratch folder>
set -uo pipefail
examples="$(cd "$1" && pwd)"
bin="$(cd "$2" && pwd)"
scratch="$3"
fail=0

# name | target line's faults
while IFS='|' read -r name faults; do
  work="$scratch/$name"
  rm -rf "$work"
  mkdir -p "$work"
  cp "$bin/Nexctl.so" "$work/"
  printf 'adapter serial=20041234 type=8 firmware=current\r\n' >"$work/bench.txt"
  printf 'target chip=CC2530F256 %s\r\n' "$faults" >>"$work/bench.txt"
  printf 'LogFileEnable\t\t  1 \r\nLogFileName\t\t\t%s\r\n' "$work/log" >"$work/prefer.ini"
  (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen YQD_SIM=bench.txt \
    timeout 120 "$bin/Quelvane-CC" -sf "$examples/cc2530-demo.cfg" \
    -cf "$examples/cc2530-demo.hex" -rf "$examples/demo.sf") >"$work/run.out" 2>&1
  status=$?
  result=$(tr -d '\r' <"$work/result.txt" 2>/dev/null | sed '/^$/d')
  trace=$(tr -d '\r' <"$work/Trace-Scr.txt" 2>/dev/null)
  if [ $status -ne 1 ]; then
    echo "$name: the program ended with status $status, not 1"; cat "$work/run.out"; fail=1
  elif [ "$result" != "FAILED, the unit is switched off" ]; then
    echo "$name: the script's outcome is '$result'"; fail=1
  elif ! grep -q '^\[[0-9]*\]   FCONTROL 0 0$' <<<"$trace"; then
    echo "$name: the script did not switch the unit off:"; echo "$trace"; fail=1
  elif ! tr -d '\r' <"$work"/log-*.txt | grep -q 'FAILED !!!!'; then
    echo "$name: the log entry does not say FAILED:"; cat "$work"/log-*.txt; fail=1
  fi
done <<CASES
absent|faults=absent
stuck|stuck=0x0000:0x01:0
CASES
exit $fail
