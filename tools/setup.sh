#!/bin/sh
# Installs the Debian packages and locales the project needs. As root it
# installs what is missing; otherwise it prints the one command to run.
set -e
here=$(cd "$(dirname "$0")" && pwd)
pkgs=$(grep -v '^#' "$here/packages.txt" | tr '\n' ' ')
missing=""
for p in $pkgs; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  if [ "$(id -u)" = 0 ]; then
    echo "setup: installing$missing"
    export DEBIAN_FRONTEND=noninteractive
    apt-get -o DPkg::Lock::Timeout=600 update -qq
    apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends $missing >/dev/null
  else
    echo "setup: missing Debian packages. Run as root:"
    echo "  apt-get install -y --no-install-recommends$missing"
    exit 1
  fi
fi
# Locales: generated when root; tests fall back to the environment otherwise.
have=$(locale -a 2>/dev/null | tr 'A-Z' 'a-z' | tr -d '-')
grep -v '^#' "$here/locales.txt" | while read -r name src charmap; do
  [ -n "$name" ] || continue
  norm=$(echo "$name" | tr 'A-Z' 'a-z' | tr -d '-')
  if ! echo "$have" | grep -qx "$norm"; then
    if [ "$(id -u)" = 0 ]; then
      localedef -i "$src" -f "$charmap" "$name" 2>/dev/null || echo "setup: could not generate locale $name"
    else
      echo "setup: locale $name is not available (tests use the environment fallback)"
    fi
  fi
done
exit 0
