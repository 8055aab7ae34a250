#!/usr/bin/env bash
# Programs examples/cc2530-demo.hex into a simulated CC2530 behind a newer
# adapter whose firmware is out of date, shows the report lines and the
# simulated hardware time, leaves the chip's flash in a file and checks that
# it holds exactly the code file's bytes. Any failure, that check included,
# ends the demo with a nonzero status.
# Usage: examples/demo.sh <build folder>
#        examples/demo.sh --check <code file> <saved flash file>
#          (the comparison alone: 0 when both hold the same bytes)
set -euo pipefail

# Compares a code file with the flash that the bench saved (both Intel HEX).
check_flash() {
  local code="$1" flash="$2"
  if [ ! -f "$flash" ]; then
    echo "== FAILED: the bench saved no flash file ($flash)" >&2
    return 1
  fi
  if ! command -v srec_cmp >/dev/null; then
    echo "== FAILED: srec_cmp is not installed (Debian package srecord)" >&2
    return 1
  fi
  if srec_cmp "$code" -intel "$flash" -intel; then
    echo "== srec_cmp: the chip's flash holds exactly the code file's bytes"
    return 0
  fi
  echo "== FAILED: the chip's flash ($flash) differs from the code file ($code)" >&2
  return 1
}

if [ "${1:-}" = "--check" ]; then
  check_flash "${2:?code file}" "${3:?saved flash file}"
  exit
fi

here="$(cd "$(dirname "$0")" && pwd)"
build="${1:?build folder}"
work="$build/demo"
mkdir -p "$work"
cat > "$work/bench.txt" <<BENCH
# Written by examples/demo.sh: one newer adapter with old firmware and a
# CC2530F256 whose flash is saved to flash-after.hex when the run ends.
adapter serial=20041234 type=8 firmware=old
target chip=CC2530F256 ieee=0x00124B0001020304 save=flash-after.hex
BENCH
rm -f "$work/flash-after.hex"
echo "== Programming $here/cc2530-demo.hex on the simulated bench ($work/bench.txt)"
YQD_SIM="$work/bench.txt" "$build/bin/cc_program_demo" "$here/cc2530-demo.hex" CC2530F256
echo "== The bench saved the chip's flash to $work/flash-after.hex"
check_flash "$here/cc2530-demo.hex" "$work/flash-after.hex"
