#!/usr/bin/env bash
# The staged include roots in front of the compiler: a source compiled
# against its unit's root finds what its arrows allow (with the headers
# that those need) and nothing else.
# Usage: include_roots_test.sh <c++ compiler> <include roots folder> <scratch folder>
set -uo pipefail
cxx="$1"
roots="$2"
scratch="$3"
mkdir -p "$scratch"
fail=0
# expected (found | refused) | unit root | header
while IFS='|' read -r want root header; do
  [ -z "$want" ] && continue
  if [ ! -d "$roots/$root" ]; then
    echo "no include root $roots/$root"
    fail=1
    continue
  fi
  probe="$scratch/probe.cpp"
  printf '#include "%s"\n' "$header" > "$probe"
  out=$("$cxx" -std=c++20 -fsyntax-only -I "$roots/$root" "$probe" 2>&1)
  got=$?
  if [ "$want" = found ] && [ $got -ne 0 ]; then
    echo "$root: $header should compile: $out"
    fail=1
  elif [ "$want" = refused ] && { [ $got -eq 0 ] || ! grep -q "$header: No such file" <<<"$out"; }; then
    echo "$root: $header should be missing for the compiler, status $got: $out"
    fail=1
  fi
done <<'CASES'
found|engine+link|engine/usb/cyusb.h
found|engine+link|engine/link/link.h
refused|engine+link|sim/bench/bench.h
refused|engine+link|engine/target/loops.h
refused|engine+util|engine/target/loops.h
refused|engine+util|protocol/link.h
refused|engine+ccdebug|engine/spi/spi_family.h
found|engine+ccdebug|engine/target/family_ops.h
found|engine+target+family_table|engine/spi/spi_family.h
found|examples|engine/target/loops.h
found|examples|engine/usb/winusb_device.h
refused|examples|platform/usb/bench.h
refused|examples|platform/usb/libusb_backend.h
refused|examples|sim/bench/bench.h
refused|sim|engine/link/link.h
refused|sim|platform/os/clock.h
found|sim|protocol/link.h
refused|platform+usb|sim/bench/bench.h
found|platform+usb+bench|sim/bench/bench.h
refused|protocol|platform/os/clock.h
refused|platform+ui|platform/usb/usb.h
CASES
exit $fail
