#!/bin/sh
# run.sh <build dir> <source dir> [extra cflags]
# Stages an install with DESTDIR into a prefix that the build never knew,
# then, with no LD_LIBRARY_PATH, runs the installed tesselconv and builds and
# runs one C program against each pkg-config file and one against the CMake
# package.
set -e
build=$1
src=$2
extra=$3
unset LD_LIBRARY_PATH
tmp=$(mktemp -d /tmp/quillon-install-XXXXXX)
trap 'rm -rf "$tmp"' EXIT
DESTDIR="$tmp/stage" cmake --install "$build" --prefix /opt/quillon-staged >"$tmp/install.log"
prefix="$tmp/stage/opt/quillon-staged"
[ -x "$prefix/bin/tesselconv" ] || { echo "no tesselconv installed under $prefix"; exit 1; }

fail() { echo "FAIL: $*"; exit 1; }

# Only the user's programs are installed; demo and test helpers stay in the
# build tree.
for f in "$prefix"/bin/*; do
  case ${f##*/} in
    tesselconv|qrun|plotraster) ;;
    *) fail "a helper of the build is installed as a program: ${f##*/}" ;;
  esac
done

# Run paths: every element absolute or $ORIGIN-relative, none empty (an
# empty element is the current directory: a library planted wherever a
# program is started from would be loaded). The installed files and the
# build tree's alike.
check_runpaths() { # dir
  find "$1" -type f \( -name '*.so*' -o -perm -u+x \) | while read -r f; do
    head -c 4 "$f" | grep -q ELF || continue
    rp=$(readelf -dW "$f" | sed -n 's/.*(R[UN]*PATH).*\[\(.*\)\]$/\1/p')
    [ -n "$rp" ] || continue
    case ":$rp:" in *::*) echo "$f: empty element in the run path '$rp'" ;; esac
    echo "$rp" | tr ':' '\n' | while read -r e; do
      case "$e" in /* | '$ORIGIN' | '$ORIGIN'/*) ;; *) echo "$f: relative element '$e' in the run path" ;; esac
    done
  done
}
bad=$(check_runpaths "$prefix"; check_runpaths "$build/bin"; check_runpaths "$build/lib")
[ -z "$bad" ] || fail "unsafe run paths:
$bad"
# (tesselconv has libtessel linked in and needs none; libtessel's finds libombu.)
[ -n "$(readelf -dW "$prefix/lib/libtessel.so" | grep 'R[UN]*PATH')" ] || fail "libtessel has no run path"
echo "run paths: none empty or relative"

# The installed program on the three table modules' encodings.
check_conv() { # name from-encoding hex-input expected-utf8
  got=$(printf "$3" | "$prefix/bin/tesselconv" -f "$2" -t UTF-8) || fail "$1: tesselconv exited $?"
  [ "$got" = "$4" ] || fail "$1: got '$got', want '$4'"
  echo "installed tesselconv: $1 -> $got"
}
check_conv EUC-JP EUC-JP '\306\374\313\334\270\354' '日本語'
check_conv Big5 BIG5 '\244\244\244\345' '中文'
check_conv KOI8-R KOI8-R '\362\325\323\323\313\311\312' 'Русский'

# One program per pkg-config file.
pcdir=$(dirname "$(find "$prefix" -name ombu.pc | head -n 1)")
PKG_CONFIG_PATH=$pcdir
export PKG_CONFIG_PATH
libdir=$(pkg-config --variable=libdir ombu)
for pair in ombu:hello_ombu.c tessel:hello_tessel.c cellcore:hello_cellcore.c; do
  pc=${pair%%:*}
  prog=${pair#*:}
  # shellcheck disable=SC2046
  cc -std=c99 -Wall -Wextra -Werror $extra -o "$tmp/$pc" "$src/$prog" \
     $(pkg-config --cflags --libs "$pc") -Wl,-rpath,"$libdir" || fail "$pc: does not build"
  "$tmp/$pc" "$prefix" || fail "$pc: the program failed"
done

# A CMake user.
cmake -S "$src/cmake_user" -B "$tmp/cmake_user" -DCMAKE_PREFIX_PATH="$prefix" \
      -DCMAKE_C_FLAGS="$extra" >"$tmp/cmake_user.log" 2>&1 || { cat "$tmp/cmake_user.log"; fail "find_package(quillon)"; }
cmake --build "$tmp/cmake_user" >>"$tmp/cmake_user.log" 2>&1 || { cat "$tmp/cmake_user.log"; fail "CMake user build"; }
"$tmp/cmake_user/hello_cmake" || fail "CMake user program (cellcore)"
"$tmp/cmake_user/hello_cmake_tessel" || fail "CMake user program (tessel)"

# A broken install: one table module and one layout plug-in hidden. The
# libraries name what is missing and every folder tried; tesselconv makes it
# its own error (status 1, also with -c) instead of counting the characters
# as not representable.
mkdir "$tmp/hidden"
mv "$prefix/lib/tessel/libtessel_jajp.so" "$prefix/lib/quillon/liblayout_bidi.so" "$tmp/hidden/"
tried_tessel="$prefix/lib/tessel/, "
tried_plugin="$prefix/lib/quillon/, "
for opts in "" "-c"; do
  status=0
  # shellcheck disable=SC2086
  printf '\306\374\313\334\270\354' | "$prefix/bin/tesselconv" $opts -f EUC-JP -t UTF-8 \
    >"$tmp/out" 2>"$tmp/err" || status=$?
  [ "$status" = 1 ] || { cat "$tmp/err"; fail "missing table module ($opts): status $status, want 1"; }
  [ ! -s "$tmp/out" ] || fail "missing table module ($opts): wrote $(od -c "$tmp/out")"
  want="tesselconv: cannot convert from EUC-JP to UTF-8: the table module tessel_jajp could not be loaded (tried $tried_tessel"
  grep -qF "$want" "$tmp/err" || { cat "$tmp/err"; fail "missing table module ($opts): no error of tesselconv's own"; }
  [ "$(grep -c "Could not load the table module tessel_jajp (tried $tried_tessel" "$tmp/err")" = 1 ] ||
    { cat "$tmp/err"; fail "missing table module ($opts): the library did not say so once"; }
  ! grep -q "not representable" "$tmp/err" || { cat "$tmp/err"; fail "missing table module ($opts): blamed on UTF-8"; }
  # With -o the file that was there is kept: the output would lack text.
  printf 'old text\n' >"$tmp/kept"
  status=0
  # shellcheck disable=SC2086
  printf 'a\306\374b' | "$prefix/bin/tesselconv" $opts -f EUC-JP -t UTF-8 -o "$tmp/kept" \
    2>"$tmp/err" || status=$?
  [ "$status" = 1 ] && [ "$(cat "$tmp/kept")" = "old text" ] ||
    { cat "$tmp/err"; fail "missing table module ($opts): -o did not keep the old file (status $status)"; }
  [ "$(ls -A "$tmp" | grep -c kept)" = 1 ] || fail "missing table module ($opts): -o left a temporary file: $(ls -A "$tmp")"
done
echo "installed tesselconv without tessel_jajp: $(grep '^tesselconv:' "$tmp/err")"
status=0
"$tmp/cellcore" "$prefix" 2>"$tmp/err" || status=$?
[ "$status" = 1 ] || { cat "$tmp/err"; fail "missing layout plug-in: status $status, want 1"; }
grep -qF "BiDi: Could not load." "$tmp/err" || { cat "$tmp/err"; fail "missing layout plug-in: no message"; }
[ "$(grep -c "The plug-in layout_bidi could not be loaded (tried $tried_plugin" "$tmp/err")" = 1 ] ||
  { cat "$tmp/err"; fail "missing layout plug-in: not named once with the folders tried"; }
echo "installed libcellcore without layout_bidi: $(grep 'layout_bidi' "$tmp/err")"
mv "$tmp/hidden/libtessel_jajp.so" "$prefix/lib/tessel/"
mv "$tmp/hidden/liblayout_bidi.so" "$prefix/lib/quillon/"

echo "install into a staged prefix: all programs ran"
