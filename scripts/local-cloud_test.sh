#!/usr/bin/env bash
# scripts/local-cloud --exec told to stop (TERM, INT, HUP) while its command runs: the command,
# the Firestore emulator and kestrane-cloud all end, and so does local-cloud, with the signal's
# status; nothing of the stack is left behind.
#
# Needs the emulator and kestrane-cloud (KESTRANE_CLOUD_BIN); registered with ctest.
set -uo pipefail
set -m # job control: the script under test gets INT like a program started from a terminal

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
WORK="$(mktemp -d "${TMPDIR:-/tmp}/local-cloud-test.XXXXXX")"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
alive() { kill -0 "$1" 2>/dev/null; }

# wait_for SECONDS TEST...: until TEST succeeds, for at most SECONDS.
wait_for() {
  local seconds="$1" i; shift
  for i in $(seq 1 $((seconds * 10))); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

LEFT=() # every process a case started, for the final clean-up
cleanup() {
  local pid
  for pid in "${LEFT[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
  rm -rf "$WORK"
}
trap cleanup EXIT

# one_case SIGNAL STATUS
one_case() {
  local signal="$1" expected="$2" dir="$WORK/$1" pid status name spid stack_pids=() cmd_pid
  mkdir -p "$dir/tmp"
  # The command reports its pid and the stack's addresses, then waits to be stopped.
  TMPDIR="$dir/tmp" KESTRANE_NO_SEED=1 bash "$ROOT/scripts/local-cloud" --exec bash -c \
    'echo "$$" >"$0/cmd.pid"; echo "$FIRESTORE_EMULATOR_HOST $KESTRANE_CLOUD_URL" >"$0/env"; exec sleep 600' \
    "$dir" >"$dir/out.log" 2>&1 </dev/null &
  pid=$!
  LEFT+=("$pid")
  if ! wait_for 120 test -s "$dir/env"; then
    fail "$signal: the command did not start"; cat "$dir/out.log" >&2; return
  fi
  cmd_pid=$(cat "$dir/cmd.pid")
  LEFT+=("$cmd_pid")
  while read -r name spid; do stack_pids+=("$spid"); LEFT+=("$spid"); done \
    < <(cat "$dir"/tmp/kestrane-local-cloud.*/pids)
  [ "${#stack_pids[@]}" -eq 2 ] || fail "$signal: expected the emulator and kestrane-cloud, got ${stack_pids[*]}"
  read -r firestore cloud <"$dir/env"

  kill "-$signal" "$pid"
  if ! wait_for 30 eval "! alive $pid"; then
    fail "$signal: local-cloud still runs 30 s after $signal (the command is still running?)"
    return
  fi
  wait "$pid"; status=$?
  [ "$status" -eq "$expected" ] || fail "$signal: status $status, expected $expected"
  alive "$cmd_pid" && fail "$signal: the command (pid $cmd_pid) was left running"
  for spid in "${stack_pids[@]}"; do
    alive "$spid" && fail "$signal: a service (pid $spid) was left running"
  done
  curl -s -o /dev/null -m 1 "http://$firestore/" && fail "$signal: the emulator still answers on $firestore"
  curl -s -o /dev/null -m 1 "$cloud/" && fail "$signal: kestrane-cloud still answers on $cloud"
  compgen -G "$dir/tmp/kestrane-local-cloud.*" >/dev/null && fail "$signal: the state folder was left behind"
  echo "$signal: local-cloud ended with $status; command and stack stopped"
}

one_case TERM 143
one_case INT 130
one_case HUP 129

[ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "all passed"
