#!/bin/sh
# Runs each demo step (demo/NN-name.sh) in order against a build directory.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
export QUILLON_BUILD_DIR="$build" QUILLON_SOURCE_DIR="$root"
export LD_LIBRARY_PATH="$build/lib"
export PATH="$build/bin:$PATH"
mkdir -p "$build/demo-out"
export DEMO_OUT="$build/demo-out"
for step in "$root"/demo/[0-9]*.sh; do
  [ -f "$step" ] || continue
  echo
  echo "==== $(basename "$step" .sh | sed 's/^[0-9]*-//')"
  sh "$step"
done
