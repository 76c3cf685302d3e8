#!/bin/sh
# Runs every libFuzzer target of a fuzz build for the given number of seconds.
set -e
build=$1; seconds=${2:-30}
root=$(cd "$(dirname "$0")/.." && pwd)
export LD_LIBRARY_PATH="$build/lib"
for f in "$build"/fuzz/*; do
  [ -f "$f" ] && [ -x "$f" ] || continue
  name=$(basename "$f")
  corpus="$root/fuzz/corpus/$name"
  work=$(mktemp -d)
  [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/ 2>/dev/null || true
  echo "== $name ($seconds s)"
  "$f" -max_total_time="$seconds" -max_len=4096 "$work"
  rm -rf "$work"
done
