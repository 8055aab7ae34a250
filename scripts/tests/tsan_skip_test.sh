#!/usr/bin/env bash
# scripts/tsan decides before it builds anything: YQD_TSAN=0 and, after
# scripts/test's own tests, a run that picks tests build nothing. (Each
# case would otherwise start the ThreadSanitizer build.)
# Usage: tsan_skip_test.sh <source root>
set -uo pipefail
tsan="$1/scripts/tsan"
fail=0
# YQD_TSAN | arguments | expected text
while IFS='|' read -r value args text; do
  # shellcheck disable=SC2086
  out=$(YQD_TSAN="$value" "$tsan" $args 2>&1)
  got=$?
  if [ "$got" != 0 ] || ! grep -q -- "$text" <<<"$out"; then
    echo "YQD_TSAN=$value scripts/tsan $args: status $got: $out"
    fail=1
  fi
done <<'CASES'
0||skipped: YQD_TSAN=0
0|--after-tests -R Selector|skipped: YQD_TSAN=0
1|--after-tests -R Selector|the run picks tests (-R)
1|--after-tests --output-on-failure -RClock|the run picks tests (-RClock)
1|--after-tests -L threads|the run picks tests (-L)
1|--after-tests --rerun-failed|the run picks tests (--rerun-failed)
CASES
exit $fail
