#!/bin/sh
# run.sh <build dir> <program source> [extra cflags]
set -e
build=$1
src=$2
extra=$3
tmp=$(mktemp -d /tmp/quillon-install-XXXXXX)
trap 'rm -rf "$tmp"' EXIT
cmake --install "$build" --prefix "$tmp/prefix" >"$tmp/install.log"
pc=$(find "$tmp/prefix" -name ombu.pc | head -n 1)
[ -n "$pc" ] || { echo "no ombu.pc installed"; exit 1; }
PKG_CONFIG_PATH=$(dirname "$pc")
export PKG_CONFIG_PATH
libdir=$(pkg-config --variable=libdir ombu)
echo "installed: $(cd "$libdir" && ls libombu.so*) and $(pkg-config --cflags ombu)"
# shellcheck disable=SC2046
cc -std=c99 -Wall -Wextra -Werror $extra -o "$tmp/hello" "$src" $(pkg-config --cflags --libs ombu) -ldl
LD_LIBRARY_PATH="$libdir" "$tmp/hello" "$tmp/prefix"
