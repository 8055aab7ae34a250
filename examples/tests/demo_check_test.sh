#!/usr/bin/env bash
# The demo's flash check: it passes only when the saved flash holds exactly
# the code file's bytes, and fails, saying so, when they differ or when no
# flash was saved.
# Usage: demo_check_test.sh <examples folder> <scratch folder>
set -uo pipefail
examples="$1"
work="$2"
mkdir -p "$work"
code="$examples/cc2530-demo.hex"
fail=0

# The code file with its first byte changed (0x53 -> 0x00), checksums intact.
srec_cat "$code" -intel -exclude 0 1 -generate 0 1 -constant 0x00 \
  -o "$work/wrong.hex" -intel || { echo "cannot make the wrong file"; exit 1; }
rm -f "$work/missing.hex"

# expected status | saved flash | text the check must print
while IFS='|' read -r want flash text; do
  out=$("$examples/demo.sh" --check "$code" "$flash" 2>&1)
  got=$?
  if { [ "$want" = pass ] && [ $got -ne 0 ]; } || { [ "$want" = fail ] && [ $got -eq 0 ]; }; then
    echo "check of $flash: expected $want, status $got: $out"
    fail=1
  elif ! grep -q -- "$text" <<<"$out"; then
    echo "check of $flash: expected the text '$text' in: $out"
    fail=1
  fi
done <<CASES
pass|$code|holds exactly the code file's bytes
fail|$work/wrong.hex|FAILED: the chip's flash ($work/wrong.hex) differs
fail|$work/missing.hex|FAILED: the bench saved no flash file
CASES
exit $fail
