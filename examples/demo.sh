#!/usr/bin/env bash
# Programs examples/cc2530-demo.hex into a simulated CC2530 behind a newer
# adapter whose firmware is out of date, shows the report lines and the
# simulated hardware time, and leaves the chip's flash in a file.
# Usage: examples/demo.sh <build folder>
set -euo pipefail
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
if [ -f "$work/flash-after.hex" ]; then
  echo "== The bench saved the chip's flash to $work/flash-after.hex"
  if srec_cmp "$here/cc2530-demo.hex" -intel "$work/flash-after.hex" -intel; then
    echo "== srec_cmp: the chip's flash holds exactly the code file's bytes"
  fi
fi
