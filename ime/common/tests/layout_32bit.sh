#!/bin/sh
# Compiles <im/ui_im.h> for a 32-bit target, as C99 and as C11 (where its
# layout asserts hold), so that their 32-bit figures are checked too. Skips
# (77) where the compiler has no 32-bit headers (g++-multilib).
cc=$1 src=$2
shift 2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
printf '#include <stdint.h>\nint x;\n' > "$tmp/probe.c"
if ! "$cc" -m32 -x c -fsyntax-only "$tmp/probe.c" 2>/dev/null; then
  echo "no 32-bit headers for $cc (install g++-multilib); skipped"
  exit 77
fi
printf '#include <im/ui_im.h>\nint x;\n' > "$tmp/h.c"
"$cc" -m32 -std=c99 -pedantic -Wall -Werror -fsyntax-only "$@" "$tmp/h.c" || exit 1
"$cc" -m32 -std=c11 -pedantic -Wall -Werror -fsyntax-only "$@" "$src" || exit 1
echo "ui_im.h layout holds for 32-bit targets"
