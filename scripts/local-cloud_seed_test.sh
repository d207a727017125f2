#!/usr/bin/env bash
# scripts/local-cloud for a newcomer: --silverstack DIR writes an open Silverstack project with a
# thumbnail per clip below the home folder DIR, and the stack prints the seeded accounts with their
# passwords, the same the file named by KESTRANE_SEEDED_ACCOUNTS holds for the command it runs.
#
# Needs the emulator, kestrane-cloud (KESTRANE_CLOUD_BIN) and kestrane-silverstack-project
# (KESTRANE_SILVERSTACK_PROJECT_BIN); registered with ctest.
set -uo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
WORK="$(mktemp -d "${TMPDIR:-/tmp}/local-cloud-seed-test.XXXXXX")"
trap 'rm -rf "$WORK"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

HOME_DIR="$WORK/home"
TMPDIR="$WORK" bash "$ROOT/scripts/local-cloud" --silverstack "$HOME_DIR" --exec \
  bash -c 'cat "$KESTRANE_SEEDED_ACCOUNTS"' >"$WORK/accounts" 2>"$WORK/err.log" </dev/null
status=$?
[ "$status" -eq 0 ] || { fail "local-cloud ended with $status"; cat "$WORK/err.log" >&2; }

# The project: one database, open, with its clips' thumbnails.
mapfile -t dbs < <(find "$HOME_DIR/Library/Application Support/Pomfort/Silverstack8" -name '*.psdb' 2>/dev/null)
if [ "${#dbs[@]}" -ne 1 ]; then
  fail "expected one Silverstack database below $HOME_DIR, found ${#dbs[@]}"
else
  db="${dbs[0]}"
  [ -d "$db.pslock" ] || fail "the project is not open (no $db.pslock)"
  thumbs=$(find "$(dirname "$db")/Thumbnails" -name '*.jpg' | wc -l)
  [ "$thumbs" -eq 12 ] || fail "expected 12 thumbnails, found $thumbs"
  if command -v sqlite3 >/dev/null; then
    clips=$(sqlite3 "$db" 'SELECT COUNT(*) FROM ZRESOURCEOWNER')
    [ "$clips" = 12 ] || fail "expected 12 clips, found $clips"
  fi
fi

# The accounts: printed, and in the file, with the same passwords.
for role in demo administrator member; do
  line=$(grep "^$role " "$WORK/accounts") || { fail "no $role in the accounts file"; continue; }
  read -r _ email password <<<"$line"
  [ -n "$password" ] || fail "$role has no password"
  grep -qF "$role: $email  password: $password" "$WORK/err.log" || fail "$role ($email) was not printed"
done
grep -q '^administrator admin@kestrane.app ' "$WORK/accounts" || fail "the administrator's address"
grep -q '^member member@kestrane.app ' "$WORK/accounts" || fail "the member's address"

[ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "all passed"
