#!/usr/bin/env bash
# A host harness program (cc8051_yqd_host or uvhost) refuses what it cannot
# use before it loads the plug-in (status 2 and one line on the standard
# error), tells a failed connect and why (status 1), and runs a session
# that works (status 0).
# Usage: harness_command_line_test.sh <program> <test program .ihx>
#          <bench file> <why a connect without adapter fails> <scratch folder>
set -uo pipefail
program="$1"
ihx="$2"
bench="$3"
noAdapter="$4"
scratch="$5"
rm -rf "$scratch"
mkdir -p "$scratch"
printf '# no adapter\n' >"$scratch/empty.txt"
fail=0

# bench | arguments | status | what the standard error holds | what the
# standard output holds (a grep -E pattern each, empty: anything)
while IFS='|' read -r benchFile arguments status errors output; do
  [ -z "$benchFile" ] && continue
  eval "set -- $arguments"
  (cd "$scratch" && YQD_SIM="$benchFile" timeout 120 "$program" "$@") \
    >"$scratch/out.txt" 2>"$scratch/err.txt"
  got=$?
  if [ "$got" -ne "$status" ]; then
    echo "$arguments on $benchFile: status $got, not $status"; fail=1
  elif [ -n "$errors" ] && ! grep -qE -- "$errors" "$scratch/err.txt"; then
    echo "$arguments on $benchFile: the standard error does not say '$errors'"; fail=1
  elif [ "$status" -eq 2 ] && [ "$(wc -l <"$scratch/err.txt")" -ne 1 ]; then
    echo "$arguments: a refusal is one line on the standard error"; fail=1
  elif [ "$status" -eq 2 ] && [ -s "$scratch/out.txt" ]; then
    echo "$arguments: a refused command line ran a step"; fail=1
  elif [ -n "$output" ] && ! grep -qE -- "$output" "$scratch/out.txt"; then
    echo "$arguments on $benchFile: the standard output does not show '$output'"; fail=1
  else
    continue
  fi
  echo "--- standard output:"; cat "$scratch/out.txt"
  echo "--- standard error:"; cat "$scratch/err.txt"
done <<CASES
$bench|--break zzz --go|2|--break zzz: not a code address|
$bench|--file '$ihx' --break 0x9Fg --go|2|--break 0x9Fg: not a code address|
$bench|--file '$ihx' --break -1 --go|2|--break -1: not a code address|
$bench|--file '$ihx' --break '' --go|2|--break : not a code address|
$bench|--file nonexist.ihx --go|2|cannot read the code file nonexist.ihx: No such file|
$bench|--file . --go|2|cannot read the code file \.: it is a folder|
$bench|--frobnicate|2|usage: |
empty.txt|--file '$ihx' --go|1|connect failed \([-0-9]+\): $noAdapter|^connect +-?[1-9]
$bench|--file '$ihx' --break 0x9F --go|0||^pc +0x0*9F$
$bench|--file '$ihx' --break 159 --go|0||^pc +0x0*9F$
CASES
exit $fail
