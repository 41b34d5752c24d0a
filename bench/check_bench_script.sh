#!/usr/bin/env bash
# The test of scripts/bench itself: the smoke run passes, and a run with rows
# broken on purpose (a figure blanked, a command or a rival removed, an output
# corrupted, a walk's streams cut short) fails, marking exactly those rows,
# each with its reason, while every other row ends as it did in the clean run.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

# break | the rows it fails | the reason each must give
CASES='
blank:walk-memory | walk-memory                 | ours figure missing
blank:decode      | decode                      | ours figure missing
cut:WalkFile      | walk-file                   | the walk found
cut:SeekLastSecond| scaling-seek                | SeekDecompress failed
missing:info      | info memory-info flat-info  | command missing: qrb info
rival:extract     | extract                     | rival missing:
corrupt:wrap      | wrap                        | check: the wrapped data
'
trim() { sed 's/^ *//; s/ *$//' <<<"$1"; }

status=0
echo "==> scripts/bench --smoke" >&2
QRB_BENCH_ROWS="$WORK/clean" "$ROOT/scripts/bench" --smoke || { status=1; echo "scripts/bench --smoke failed" >&2; }

breaks=""
while IFS='|' read -r word _ _; do
  word="$(trim "$word")"; [ -n "$word" ] && breaks="$breaks $word"
done <<<"$CASES"
echo "==> scripts/bench --smoke with rows broken:$breaks" >&2
broken_status=0
QRB_BENCH_BREAK="$breaks" QRB_BENCH_ROWS="$WORK/broken" "$ROOT/scripts/bench" --smoke >"$WORK/broken.out" 2>&1 ||
  broken_status=$?
# result FILE ID: the result the row ended with.
result() { awk -F'|' -v id="$2" '$1 == id { print $7 }' "$1"; }

problems=()
[ "$broken_status" = 1 ] || problems+=("the broken run exited $broken_status, not 1")
declare -A affected
while IFS='|' read -r word ids reason; do
  word="$(trim "$word")"; [ -n "$word" ] || continue
  reason="$(trim "$reason")"
  for id in $ids; do
    affected[$id]=1
    got="$(result "$WORK/broken" "$id")"
    [[ "$got" == "FAIL ($reason"* ]] || problems+=("$word: row $id ended \"$got\", not FAIL ($reason...)")
  done
done <<<"$CASES"
while IFS='|' read -r id _; do
  [ -n "${affected[$id]:-}" ] && continue
  clean="$(result "$WORK/clean" "$id")" got="$(result "$WORK/broken" "$id")"
  [ "$got" = "$clean" ] || problems+=("row $id ended \"$got\" in the broken run, \"$clean\" in the clean one")
done <"$WORK/clean"

if [ ${#problems[@]} -gt 0 ]; then
  cat "$WORK/broken.out" >&2
  printf 'check_bench_script: %s\n' "${problems[@]}" >&2
  exit 1
fi
echo "==> scripts/bench fails each row broken on purpose, and only those" >&2
exit $status
