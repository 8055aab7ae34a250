#!/usr/bin/env bash
# Runs the programmer, Quelvane-CC, unattended on the simulated bench of
# examples/bench.txt with the setup file, the code file and the script of
# examples/: the script runs AUTO PROGRAM, saves the report, calls the
# sample control library Nexctl.so and branches on the result. The demo
# then shows the report and the production log entry, renders the main
# window after such a run to a PNG, and checks that the flash the bench
# saved holds exactly the code file's bytes. Any failure ends the demo
# with a nonzero status.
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
build="$(cd "${1:?build folder}" && pwd)"
bin="$build/bin"
code="$here/cc2530-demo.hex"
setup="$here/cc2530-demo.cfg"
script="$here/demo.sf"

fail() {
  echo "== FAILED: $*" >&2
  exit 1
}

# A fresh working folder with a copy of the bench file, the control library
# the script opens, and preferences that switch the production log on.
prepare() {
  local folder="$1"
  rm -rf "$folder"
  mkdir -p "$folder"
  # The copy's CC2530 saves its flash beside it when the bench ends.
  sed -e '/^target chip=CC2530F256 /{s/\r\?$/ save=cc2530-flash.hex/;:done' -e 'n;b done' -e '}' \
    "$here/bench.txt" >"$folder/bench.txt"
  grep -q 'save=cc2530-flash.hex' "$folder/bench.txt" || fail "no CC2530 in examples/bench.txt"
  cp "$bin/Nexctl.so" "$folder/Nexctl.so"
  printf 'LogFileEnable\t\t  1 \r\nLogFileName\t\t\t%s\r\n' "$folder/demo-log" >"$folder/prefer.ini"
}

# What a nonzero exit status of the programmer after a script (-rf) says.
status_text() {
  case "$1" in
    1) echo "the last procedure failed" ;;
    2) echo "the last procedure was terminated, or a question nobody could answer ended the script" ;;
    3) echo "the script could not be read or stopped on a script error" ;;
    4) echo "the program could not start" ;;
    124) echo "the program did not end within 120 s" ;;
    *) echo "an unknown status" ;;
  esac
}

# Runs a program in a folder, unattended: no display is named, so the
# window lives on Qt's offscreen platform and a box that would wait for an
# answer is answered by itself. What it prints goes to run.out. The demo's
# run must pass: any other status fails the demo.
run_in() {
  local folder="$1"
  shift
  local status=0
  (cd "$folder" && env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen \
    YQD_SIM=bench.txt timeout 120 "$@") >"$folder/run.out" 2>&1 || status=$?
  if [ $status -ne 0 ]; then
    cat "$folder/run.out" >&2
    fail "$(basename "$1") ended with status $status: $(status_text $status)"
  fi
}

# Prints a text file written with CR LF, indented, without its blank lines
# and without the number of the log entry to come that ends a log file.
show() {
  { tr -d '\r' <"$1"; echo; } | sed -e '/^[[:space:]]*$/d' -e '/^: *[0-9]*: *$/d' -e 's/^/   | /'
}

work="$build/demo"
# The bench holds four adapters: -yqd names the one with the CC2530, as a
# production line names its adapter (the adapter selector would wait for
# a choice).
switches=(-yqd 20041234 -sf "$setup" -cf "$code" -rf "$script")

echo "== Quelvane-CC ${switches[*]}"
echo "   on a copy of examples/bench.txt (its CC2530 saves its flash), in $work"
prepare "$work"
started=$(date +%s%N)
run_in "$work" "$bin/Quelvane-CC" "${switches[@]}"
ms=$((($(date +%s%N) - started) / 1000000))
seconds=$(printf '%d.%02d' $((ms / 1000)) $((ms % 1000 / 10)))

[ -f "$work/report.txt" ] || fail "the script saved no report (report.txt)"
echo "== The report the script saved (report.txt):"
show "$work/report.txt"

log=$(ls "$work"/demo-log-*.txt 2>/dev/null | head -n 1)
[ -n "$log" ] || fail "the run wrote no production log entry"
echo "== The production log ($(basename "$log")):"
show "$log"
tr -d '\r' <"$log" | grep -q '^: *1: Date: .* PASS$' || fail "the log entry does not say PASS"

[ -f "$work/result.txt" ] || fail "the script left no result.txt"
result=$(tr -d '\r' <"$work/result.txt" | sed '/^$/d')
echo "== The script's outcome (result.txt): $result"
trace=$(tr -d '\r' <"$work/Trace-Scr.txt")
grep -q '^\[[0-9]*\]   FCONTROL 1 0' <<<"$trace" || fail "the script did not call FCONTROL 1 0"
grep -q '^\[[0-9]*\] >unit_on' <<<"$trace" || fail "the control library did not answer 1"
[ "$result" = "PASSED, the unit is switched on" ] || fail "the script took the wrong branch"

echo "== The chip's flash, saved by the bench ($work/cc2530-flash.hex):"
check_flash "$code" "$work/cc2530-flash.hex"

# The picture: the same run again on a fresh bench, by a tool that runs the
# application with a backend that keeps a picture of the main window as
# the run closes it.
picture="$work/main_dialog.png"
prepare "$work/window"
run_in "$work/window" "$bin/demo_window_png" "$picture" "${switches[@]}"
[ "$(head -c 4 "$picture" 2>/dev/null | tail -c 3)" = PNG ] || fail "no picture of the main window"
grep -q "PASSED, the unit" "$work/window/result.txt" || fail "the run of the picture did not pass"
echo "== The main window after such a run: $picture"

echo
echo "The demo proved:"
echo " - Quelvane-CC ran a setup file, a code file and a script from the command"
echo "   line, unattended, and closed by itself with status 0 ($seconds s of wall"
echo "   time);"
echo " - the script's AUTO PROGRAM passed, its report was saved and the log has"
echo "   its PASS entry;"
echo " - the script loaded Nexctl.so, FCONTROL 1 0 answered 1 and the script took"
echo "   its DONE branch;"
echo " - the simulated CC2530F256's flash holds exactly examples/cc2530-demo.hex."
