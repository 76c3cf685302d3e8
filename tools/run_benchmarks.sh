#!/bin/sh
# Runs every benchmark of a build; each prints its figures beside its peer's.
set -e
build=$1
export LD_LIBRARY_PATH="$build/lib"
for b in "$build"/bench/*; do
  [ -x "$b" ] && [ -f "$b" ] || continue
  echo "== $(basename "$b")"
  "$b"
done
