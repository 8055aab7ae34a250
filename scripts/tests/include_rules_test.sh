#!/usr/bin/env bash
# The include checker on small trees of one file each: an include along the
# arrows passes, one against them fails and names the file and the rule.
# Usage: include_rules_test.sh <source root> <scratch folder>
set -uo pipefail
src="$1"
scratch="$2"
rm -rf "$scratch"
mkdir -p "$scratch"
fail=0
n=0
# expected (pass | fail)
#   | file | the include line | text the checker must print
while IFS='|' read -r want file include text; do
  [ -z "$want" ] && continue
  n=$((n + 1))
  tree="$scratch/$n"
  mkdir -p "$(dirname "$tree/$file")"
  printf '%s\nint x;\n' "$include" > "$tree/$file"
  out=$(cmake -DROOT="$tree" -P "$src/cmake/check_includes.cmake" 2>&1)
  got=$?
  case "$want" in
    pass) ok=$([ $got -eq 0 ] && echo y) ;;
    *) ok=$([ $got -ne 0 ] && echo y) ;;
  esac
  if [ "$ok" != y ]; then
    echo "$file with $include: expected $want, status $got: $out"
    fail=1
  elif [ -n "$text" ] && ! grep -qF -- "$text" <<<"$out"; then
    echo "$file with $include: expected the text '$text' in: $out"
    fail=1
  elif [ "$want" = pass ] && [ -n "$out" ]; then
    echo "$file with $include: expected a silent pass, got: $out"
    fail=1
  fi
done <<'CASES'
pass|engine/link/link_packet.cpp|#include "engine/usb/cyusb.h"|
pass|engine/link/link_packet.cpp|#include "protocol/link.h"|
fail|engine/link/link_packet.cpp|#include "sim/bench/bench.h"|engine/link/link_packet.cpp: includes "sim/bench/bench.h" (sim): engine/link may include only
fail|engine/link/link_packet.cpp|#include "programmer/single/main_dialog.h"|(programmer/single)
fail|engine/util/text.cpp|#include "engine/target/loops.h"|engine/util may include only platform/os
fail|engine/code/code_reader.cpp|#include "engine/link/link.h"|engine/code may include only
fail|engine/ccdebug/flash.cpp|#include "engine/spi/spi_family.h"|engine/ccdebug may include only
fail|engine/boot/boot_family.cpp|#include "engine/spi/spi_family.h"|(engine/spi)
fail|engine/spi/spi_family.cpp|#include "engine/ccdebug/debug.h"|engine/spi/spi_family.cpp: includes "engine/ccdebug/debug.h" (engine/ccdebug): engine/spi may include only
fail|engine/target/loops.cpp|#include "engine/ccdebug/flash.h"|engine/target may include only
fail|engine/device/device_table.h|#include "engine/target/family_ops.h"|engine/device may include only
pass|engine/target/family_table.cpp|#include "engine/ccdebug/family.h"|
pass|engine/ccdebug/family.cpp|#include "engine/target/family_ops.h"|
fail|sim/cc/chip.cpp|#include "engine/device/device_table.h"|sim may include only protocol
fail|sim/cc/chip.cpp|#include "platform/os/clock.h"|sim may include only protocol
fail|protocol/opcodes.h|#include "platform/os/clock.h"|protocol may include only nothing but itself
fail|platform/os/clock.cpp|#include "engine/util/text.h"|platform/os may include only nothing but itself
fail|platform/usb/libusb_backend.cpp|#include "sim/bench/bench.h"|platform/usb may include only
pass|platform/usb/bench.cpp|#include "sim/bench/bench.h"|
fail|platform/usb/usb.cpp|#include "platform/usb/bench.h"|platform/usb may include only platform/os, protocol
pass|platform/usb/backend.cpp|#include "platform/usb/bench.h"|
fail|platform/ui/dialog.cpp|#include "platform/usb/usb.h"|platform/ui may include only platform/os
fail|platform/hosts/ide_host.h|#include "engine/code/code_file.h"|platform/hosts may include only
pass|programmer/single/main_dialog.cpp|#include "platform/ui/dialog.h"|
pass|programmer/single/main_dialog.cpp|#include "engine/target/loops.h"|
fail|programmer/single/main_dialog.cpp|#include "platform/usb/usb.h"|programmer/single may include only
fail|programmer/single/main_dialog.cpp|#include "sim/bench/bench.h"|(sim)
fail|programmer/single/main_dialog.cpp|#include "gang/engine/gang_loops.h"|(gang/engine)
pass|programmer/run/worker.cpp|#include "programmer/files/setup_file.h"|
pass|programmer/single/main_dialog.cpp|#include "programmer/window/main_window_base.h"|
fail|programmer/files/log_file.cpp|#include "programmer/run/worker.h"|(programmer/run): programmer/files may include only
fail|programmer/dialogs/reset_dialog.cpp|#include "programmer/window/views.h"|programmer/dialogs may include only
fail|programmer/edition/report.cpp|#include "programmer/single/main_dialog.h"|programmer/edition may include only
pass|programmer/serial/ieee_sn_list.cpp|#include "programmer/show/run_window.h"|
pass|programmer/files/code_file_read.cpp|#include "programmer/show/run_text.h"|
fail|programmer/show/run_text.cpp|#include "programmer/run/worker.h"|(programmer/run): programmer/show may include only
fail|programmer/show/run_window.cpp|#include "programmer/files/preferences.h"|(programmer/files): programmer/show may include only
fail|programmer/edition/load_failure.cpp|#include "programmer/run/frame.h"|(programmer/run): programmer/edition may include only
fail|programmer/files/setup_file.cpp|#include "programmer/script/script.h"|(programmer/script): programmer/files may include only
fail|programmer/files/code_file_read.cpp|#include "programmer/window/main_window_base.h"|(programmer/window): programmer/files may include only
fail|programmer/run/steps.cpp|#include "programmer/single/main_dialog.h"|(programmer/single): programmer/run may include only
fail|programmer/stray.cpp|#include <cstdio>|programmer/stray.cpp: no include rule covers this folder
pass|gang/gang_dialog.cpp|#include "gang/engine/gang_loops.h"|
fail|gang/gang_dialog.cpp|#include "programmer/single/main_dialog.h"|(programmer/single)
pass|gang/gang_dialog.cpp|#include "programmer/window/main_window_base.h"|
fail|gang/engine/gang_loops.cpp|#include "gang/gang_dialog.h"|gang/engine may include only
fail|gang/engine/gang_loops.cpp|#include "platform/ui/dialog.h"|gang/engine may include only
pass|apilib/exports.cpp|#include "gang/engine/gang_loops.h"|
fail|apilib/exports.cpp|#include "platform/ui/dialog.h"|apilib may include only
fail|apilib/include/yqd_api.h|#include "engine/link/link.h"|apilib/include may include only nothing but itself
pass|selector/selector.cpp|#include "apilib/include/yqd_string.h"|
fail|selector/selector.cpp|#include "apilib/exports.h"|(apilib)
pass|selector/include/yqd_sel.h|#include "apilib/include/yqd_string.h"|
pass|selector/include/yqd_sel.h|#include "yqd_sel.h"|
fail|selector/include/yqd_sel.h|#include "yqd_other.h"|write includes from the top of the tree
fail|selector/selector.cpp|#include "selector.cpp"|write includes from the top of the tree
pass|calldemo/call_demo.cpp|#include "selector/include/yqd_sel.h"|
fail|calldemo/call_demo.cpp|#include "selector/workers.h"|(selector)
fail|calldemo/call_demo.cpp|#include "platform/ui/dialog.h"|calldemo may include only
pass|selftest/self_test.cpp|#include "platform/ui/dialog.h"|
pass|debuglib/session.cpp|#include "engine/ccdebug/debug.h"|
fail|debuglib/session.cpp|#include "platform/ui/dialog.h"|debuglib may include only
fail|debuglib/session.cpp|#include "debuglib/client/binding.h"|(debuglib/client)
fail|debuglib/include/cc_hil.h|#include "engine/link/link.h"|debuglib/include may include only
pass|idedriver/driver.cpp|#include "debuglib/client/binding.h"|
pass|idedriver/driver.cpp|#include "platform/hosts/ide_host.h"|
pass|idedriver/driver.cpp|#include "idedriver/kit/kit.h"|
fail|idedriver/driver.cpp|#include "debuglib/session.h"|(debuglib)
fail|idedriver/driver.cpp|#include "idedriver/harness/session.h"|(idedriver/harness)
pass|idedriver/harness/harness.cpp|#include "engine/code/code_file.h"|
fail|idedriver/harness/harness.cpp|#include "engine/link/link.h"|idedriver/harness may include only
fail|idedriver/harness/harness.cpp|#include "idedriver/driver.h"|(idedriver)
fail|uvdriver/driver.cpp|#include "idedriver/kit/kit.h"|uvdriver may include only
pass|uvdriver/harness/harness.cpp|#include "platform/hosts/uv_host.h"|
fail|idedriver/kit/kit.cpp|#include "engine/link/link.h"|idedriver/kit may include only
fail|controlsample/control.cpp|#include "platform/ui/dialog.h"|controlsample may include only
pass|bench/flash_benchmark.cpp|#include "sim/cc/chip.h"|
fail|examples/demo_window_png.cpp|#include "sim/bench/bench.h"|examples may include only
pass|engine/tests/any_test.cpp|#include "sim/bench/bench.h"|
pass|engine/fuzz/reader_fuzz.cpp|#include "sim/bench/bench.h"|
fail|programmer/single/main_dialog.cpp|#include "engine/tests/write_image_helpers.h"|only tests and fuzz targets include their helpers
fail|engine/link/link_trace.cpp|#include <QtWidgets/QWidget>|toolkit headers belong in platform/ui/qt only
fail|platform/ui/dialog.cpp|#include <QWidget>|toolkit headers belong in platform/ui/qt only
pass|platform/ui/qt/qt_backend.cpp|#include <QWidget>|
fail|engine/link/link_packet.cpp|#include <sim/bench/bench.h>|(sim)
fail|engine/link/link_packet.cpp|#include "link.h"|write includes from the top of the tree
fail|engine/link/link_packet.cpp|#include "engine/link/../../sim/bench/bench.h"|no relative steps
fail|newfolder/thing.cpp|#include <cstdio>|newfolder/thing.cpp: no include rule covers this folder
pass|engine/link/link_packet.cpp|#include <cstdio>|
CASES
exit $fail
