# shellcheck shell=bash
# Sourced. Runs a build beside the test run on the processor time the tests leave (the idle scheduling class:
# it never takes a processor from a test), then waits for it, which lets it use every processor.
#   beside_start NAME LOG command...   beside_wait NAME
declare -A beside_pids beside_logs
beside_start() {
  local name="$1" log="$2"
  shift 2
  # A session of its own, so that stopping it stops the compilers it started. Where the kernel schedules
  # each session as a group, the group too takes only what the rest leaves.
  setsid bash -c 'echo 19 >/proc/self/autogroup 2>/dev/null || true; exec chrt --idle 0 "$@"' beside "$@" \
    >"$log" 2>&1 &
  beside_pids[$name]=$!
  beside_logs[$name]="$log"
}
beside_wait() {
  local name="$1"
  if wait "${beside_pids[$name]}"; then
    tail -n 2 "${beside_logs[$name]}"
    return 0
  fi
  echo "-- $name failed:"
  # ninja names the step that failed, and the compiler the file and line.
  grep -A 40 -m 3 '^FAILED' "${beside_logs[$name]}" || tail -n 60 "${beside_logs[$name]}"
  return 1
}
beside_stop() {
  local pid
  for pid in "${beside_pids[@]}"; do kill -- "-$pid" 2>/dev/null || true; done
}
