#!/usr/bin/env bash
# The README's examples run as written. Every example of the section on
# running the programs is a line "    $ <command>    # exits <status>"
# (optionally ', prints "<text>"' or ', prints "<text>", "<text>"...'),
# followed by its here-document when it reads one. Each runs from the top
# of a copy of the source tree whose build/release is the build given here,
# without a display, under a hang guard, and must end with its status (and
# print each text, on the standard output or error).
# Usage: readme_examples_test.sh <source folder> <build folder> <scratch folder>
set -uo pipefail
source="$(cd "$1" && pwd)"
build="$(cd "$2" && pwd)"
scratch="$3"
section="## Running against the bench or real adapters"

rm -rf "$scratch"
mkdir -p "$scratch/tree/build"
tar -C "$source" --exclude=./build --exclude=./.git -cf - . | tar -C "$scratch/tree" -xf -
ln -s "$build" "$scratch/tree/build/release"

# The examples: example-<n>.sh holds the command (and its here-document),
# index.txt a line "<n> <status> <texts>" for each, the fields parted by
# \037 and the texts by \036; a line "MISSING" or "UNENDED" stands for an
# example without its status or one whose here-document does not end.
mkdir -p "$scratch/examples"
awk -v section="$section" -v q="'" -v folder="$scratch/examples" '
  function flush() {
    if (file != "") { close(file); print n "\037" status "\037" texts > (folder "/index.txt") }
    file = ""
  }
  $0 == section { inside = 1; next }
  inside && /^## / { inside = 0 }
  !inside { next }
  heredoc != "" {
    line = substr($0, 5)
    print line > file
    if (line == heredoc) { heredoc = ""; flush() }
    next
  }
  /^    \$ / {
    line = substr($0, 7)
    if (!match(line, /[ \t]+# exits [0-9]+(, prints "[^"]*"(, "[^"]*")*)?[ \t]*$/)) {
      print "MISSING\037\037" line > (folder "/index.txt")
      next
    }
    note = substr(line, RSTART)
    command = substr(line, 1, RSTART - 1)
    status = note; sub(/^[ \t]+# exits /, "", status); sub(/[^0-9].*$/, "", status)
    texts = ""
    for (rest = note; match(rest, /"[^"]*"/); rest = substr(rest, RSTART + RLENGTH)) {
      texts = texts (texts == "" ? "" : "\036") substr(rest, RSTART + 1, RLENGTH - 2)
    }
    n++
    file = folder "/example-" n ".sh"
    print command > file
    if (match(command, "<<-?" q "?[A-Za-z_]+" q "?")) {
      heredoc = substr(command, RSTART, RLENGTH)
      gsub("[-<" q "]", "", heredoc)
      next
    }
    flush()
  }
  END { if (heredoc != "") print "UNENDED\037\037" command > (folder "/index.txt") }
' "$source/README.md"
touch "$scratch/examples/index.txt"

fail=0
count=0
while IFS=$'\037' read -r n status texts; do
  if [ "$n" = MISSING ]; then
    echo "an example without its status (# exits N): $texts"; fail=1; continue
  fi
  if [ "$n" = UNENDED ]; then
    echo "an example whose here-document does not end: $texts"; fail=1; continue
  fi
  count=$((count + 1))
  example="$scratch/examples/example-$n.sh"
  (cd "$scratch/tree" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u YQD_SIM \
    -u YQD_TRACE timeout 120 bash "$example") >"$scratch/out.txt" 2>&1 </dev/null
  got=$?
  problem=""
  [ "$got" -ne "$status" ] && problem="status $got, not $status"
  IFS=$'\036' read -r -a wanted <<<"$texts"
  for text in "${wanted[@]}"; do
    grep -qF -- "$text" "$scratch/out.txt" || problem="${problem:+$problem; }it does not print '$text'"
  done
  if [ -n "$problem" ]; then
    echo "== $problem:"; cat "$example"; echo "--"; cat "$scratch/out.txt"; echo; fail=1
  fi
done <"$scratch/examples/index.txt"
if [ "$count" -eq 0 ]; then
  echo "no examples found under '$section'"; fail=1
fi
exit $fail
