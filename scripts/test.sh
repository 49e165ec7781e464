#!/usr/bin/env bash
# Sets up a Debian 12 machine and runs every test: the test suite, built with g++ (the compiler the app ships
# with) under AddressSanitizer and UndefinedBehaviorSanitizer, then each fuzz target for a short time, built
# with clang and libFuzzer.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh

# Each phase says when it starts, counted from the start of CI when CI runs this, so a log shows where the
# time went.
export NOLVAR_STARTED="${NOLVAR_STARTED:-$(date +%s)}"
phase() { echo "== $* (at $(($(date +%s) - NOLVAR_STARTED)) s)"; }

fuzz_seconds="${NOLVAR_FUZZ_SECONDS:-20}"
jobs="$(nproc)"

phase "build (clang, the fuzz targets and what they link), beside the test build and the tests"
# From the start: the test build leaves processor time too, while it runs moc and links.
# shellcheck source=beside.sh
. "$root/scripts/beside.sh"
trap beside_stop EXIT
fuzzers="$(cd "$root/fuzz" && ls fuzz_*.cpp | sed 's/\.cpp$//')"
CC=clang CXX=clang++ NOLVAR_BUILD_TYPE=Debug NOLVAR_TARGETS="$(echo $fuzzers)" \
  beside_start fuzz-build "$root/build-fuzz.log" bash scripts/build.sh "$root/build-fuzz" \
  -DNOLVAR_FUZZ=ON -DNOLVAR_TESTS=OFF -DNOLVAR_BENCH=OFF -DNOLVAR_UNITY=ON

phase "build (g++, address and undefined-behaviour sanitizers)"
NOLVAR_BUILD_TYPE=Debug bash scripts/build.sh "$root/build-asan" \
  -DNOLVAR_SANITIZE=ON -DNOLVAR_TESTS=ON -DNOLVAR_BENCH=OFF -DNOLVAR_UNITY=ON -DNOLVAR_SHARED_LIBRARIES=ON
python3 scripts/check-graph.py "$root/build-asan"

phase "tests under sanitizers"
# Display tests spend part of their time waiting for their X server, their bus and the stand-in: on a
# machine of few processors one test more fills those gaps (a sixth less time on two).
tests_at_once="$jobs"
if [ "$jobs" -lt 4 ]; then
  tests_at_once="$((jobs + 1))"
fi
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  bash scripts/with-keyring.sh ctest --test-dir "$root/build-asan" --output-on-failure --parallel "$tests_at_once"

phase "build (clang, the fuzz targets and what they link)"
beside_wait fuzz-build

phase "fuzz targets (${fuzz_seconds}s each, ${jobs} at a time)"
mkdir -p "$root/build-fuzz/corpus"
run_fuzzer() {
  mkdir -p "$root/build-fuzz/corpus/$1"
  out="$(ASAN_OPTIONS=detect_leaks=0 "$root/build-fuzz/fuzz/$1" -max_total_time="$fuzz_seconds" -rss_limit_mb=2048 \
    "$root/build-fuzz/corpus/$1" 2>&1)" || { echo "-- $1 failed"; echo "$out" | tail -n 40; return 1; }
  echo "-- $1"; echo "$out" | tail -n 3
}
export -f run_fuzzer
export root fuzz_seconds
echo "$fuzzers" | xargs -P "$jobs" -I{} bash -c 'run_fuzzer {}'
phase "done"
