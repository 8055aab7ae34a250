#!/usr/bin/env bash
# scripts/fuzz decides before it builds anything: YQD_FUZZ_SECONDS=0 and a
# run that picks tests fuzz nothing, and a time that is not a whole number
# is refused. (Each case would otherwise start a clang build.)
# Usage: fuzz_skip_test.sh <source root>
set -uo pipefail
fuzz="$1/scripts/fuzz"
fail=0
# seconds | arguments | expected status | expected text
while IFS='|' read -r seconds args want text; do
  # shellcheck disable=SC2086
  out=$(YQD_FUZZ_SECONDS="$seconds" "$fuzz" $args 2>&1)
  got=$?
  if [ "$got" != "$want" ] || ! grep -q -- "$text" <<<"$out"; then
    echo "YQD_FUZZ_SECONDS=$seconds scripts/fuzz $args: status $got (want $want): $out"
    fail=1
  fi
done <<'CASES'
0||0|fuzzers skipped: YQD_FUZZ_SECONDS=0
0|-R CodeFile|0|fuzzers skipped: YQD_FUZZ_SECONDS=0
30|-R CodeFile|0|fuzzers skipped: the run picks tests (-R)
30|--output-on-failure -RCodeFile|0|the run picks tests (-RCodeFile)
30|-j 3 -E Qt|0|the run picks tests (-E)
30|--tests-regex=Link|0|the run picks tests (--tests-regex=Link)
30|-L bench|0|the run picks tests (-L)
30|--rerun-failed|0|the run picks tests (--rerun-failed)
abc||2|must be a whole number
-5|-R x|2|must be a whole number
CASES
exit $fail
