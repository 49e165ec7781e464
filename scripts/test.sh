#!/usr/bin/env bash
# Sets up a Debian 12 machine and runs every test: the test suite, the same suite under AddressSanitizer
# and UndefinedBehaviorSanitizer, each fuzz target for a short time, and the JSON benchmark.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh

fuzz_seconds="${NOLVAR_FUZZ_SECONDS:-20}"
jobs="$(nproc)"

echo "== build (gcc)"
bash scripts/build.sh "$root/build" -DNOLVAR_TESTS=ON -DNOLVAR_BENCH=ON

echo "== tests"
bash scripts/with-keyring.sh ctest --test-dir "$root/build" --output-on-failure --parallel "$jobs"

echo "== build (clang, address and undefined-behaviour sanitizers, with the fuzz targets)"
CC=clang CXX=clang++ NOLVAR_BUILD_TYPE=Debug bash scripts/build.sh "$root/build-asan" \
  -DNOLVAR_SANITIZE=ON -DNOLVAR_FUZZ=ON -DNOLVAR_TESTS=ON -DNOLVAR_BENCH=OFF

echo "== tests under sanitizers"
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  bash scripts/with-keyring.sh ctest --test-dir "$root/build-asan" --output-on-failure --parallel "$jobs"

echo "== fuzz targets (${fuzz_seconds}s each, ${jobs} at a time)"
fuzzers="$(cd "$root/fuzz" && ls fuzz_*.cpp | sed 's/\.cpp$//')"
mkdir -p "$root/build-asan/corpus"
run_fuzzer() {
  mkdir -p "$root/build-asan/corpus/$1"
  out="$(ASAN_OPTIONS=detect_leaks=0 "$root/build-asan/fuzz/$1" -max_total_time="$fuzz_seconds" -rss_limit_mb=2048 \
    "$root/build-asan/corpus/$1" 2>&1)" || { echo "-- $1 failed"; echo "$out" | tail -n 40; return 1; }
  echo "-- $1"; echo "$out" | tail -n 3
}
export -f run_fuzzer
export root fuzz_seconds
echo "$fuzzers" | xargs -P "$jobs" -I{} bash -c 'run_fuzzer {}'

echo "== benchmark"
"$root/build/bench/bench_json" --benchmark_min_time=0.2 | tail -n 8
