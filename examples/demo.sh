#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The demo: the sample BBS of examples/bbs copied into a scratch directory that is drive C, and
# two mail sessions' worth of SKAV runs on it, with the pauses off and the clock set for each run.
#   examples/demo.sh [path/to/skav]
set -euo pipefail

skav=$(realpath "${1:-build/skav}")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/skav-demo.XXXXXX")
cp -R "$here/bbs/." "$work/"
find "$work" -name .keep -delete

# Files keep the dates their senders gave them; git does not keep them, so examples/dates.txt
# holds them. `stamp SET` dates the files of one set: "bbs" as copied, "second-session" once they
# have arrived in FIDO\IN.
stamp() {
  local path date time
  while read -r path date time; do
    case $path in
      "$1"/*) ;;
      *) continue ;;
    esac
    local name=${path#"$1"/}
    [ "$1" = second-session ] && name=FIDO/IN/$name
    touch -d "${date:6:4}-${date:0:2}-${date:3:2} $time" "$work/$name"
  done < "$here/dates.txt"
}
stamp bbs

export SKAV_DRIVE_C="$work" SKAV_PAUSE=0
unset SKAV DIRCMD SKAV_KEYS SKAV_SCREEN SKAV_CRASH_AT SKAV_DOSVER
cd "$work/BBS"

if [ -t 1 ]; then bold=$'\033[1m' plain=$'\033[0m'; else bold='' plain=''; fi

run() {
  local clock=$1
  shift
  printf '\n%s=== %s   SKAV %s%s\n' "$bold" "$clock" "$*" "$plain"
  local output status=0
  output=$(SKAV_CLOCK="$clock" "$skav" "$@") || status=$?
  grep -v '^ *$' <<<"$output" || true
  # Every run of the demo does its job; any other end stops it, so that `make demo` fails.
  if [ "$status" -ne 0 ]; then
    echo "demo: SKAV $* ended with status $status" >&2
    exit "$status"
  fi
}

show() {
  printf '\n%s--- %s%s\n' "$bold" "$1" "$plain"
  if [ -f "$work/$1" ]; then tr -d '\r' < "$work/$1"; else echo "(none)"; fi
}

echo "SKAV demo in $work (drive C:)"
run "02-12-1994 21:05:09" DUP7

# The second mail session brings a duplicate, a changed nodelist, a new mail archive and the
# file that was still awaited.
cp "$here/second-session/"* "$work/FIDO/IN/"
stamp second-session
run "02-13-1994 06:30:00" DUP7
run "02-13-1994 22:10:00" MOV -fTIC -p
run "02-13-1994 22:15:00" MOV5

printf '\n%s--- where the files went%s\n' "$bold" "$plain"
(cd "$work" && find FIDO -type f | sort)
show BBS/LOGS/SKAV.LOG
show BBS/LOGS/SMOV.LOG
show BBS/IDX/S-ALARM.MSG
show BBS/IDX/STIC.MSG
show BBS/IDX/SKAV.IDX
printf '\n--- semaphores: %s\n' "$(cd "$work/BBS/SEM" && ls)"
echo
echo "The demo's BBS stays in $work for a look around."
