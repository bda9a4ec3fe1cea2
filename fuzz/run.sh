#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Runs every fuzz target for a bounded time: fuzz/run.sh BUILD_DIR SECONDS
# (BUILD_DIR holds the targets built with -DSKAV_FUZZ=ON). The committed seeds of
# fuzz/corpus/<target>/ are read and never written; what the fuzzer finds on its way goes to
# BUILD_DIR/corpus/<target>/, a crash or hang to BUILD_DIR/findings/<target>/, the fuzzer's
# output to BUILD_DIR/<target>.log. Fails when any target fails.
set -uo pipefail
build=$(cd "$1" && pwd)
seconds=$2
here=$(cd "$(dirname "$0")" && pwd)

# Each input makes and deletes files in a scratch directory under TMPDIR: a file system in
# memory makes that cheaper, when there is one and TMPDIR names no other place.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
status=0
for source in "$here"/*_fuzz.cpp; do
  name=$(basename "$source" _fuzz.cpp)
  program="$build/${name}_fuzz"
  log="$build/$name.log"
  if [ ! -x "$program" ]; then
    echo "fuzz: $program was not built"
    status=1
    continue
  fi
  if [ ! -d "$here/corpus/$name" ]; then
    echo "fuzz: $name has no seed inputs in fuzz/corpus/$name/"
    status=1
    continue
  fi
  mkdir -p "$build/corpus/$name" "$build/findings/$name"
  if "$program" "$build/corpus/$name" "$here/corpus/$name" -max_total_time="$seconds" \
      -timeout=10 -artifact_prefix="$build/findings/$name/" -print_final_stats=1 \
      </dev/null >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "fuzz: $name ran ${seconds} s, ${runs:-?} inputs, nothing found"
  else
    echo "fuzz: $name FAILED (input in $build/findings/$name/, output in $log):"
    grep -E "ERROR|property failed|runtime error|Test unit written" "$log" | head -n 10 ||
      tail -n 5 "$log"
    status=1
  fi
done
exit $status
