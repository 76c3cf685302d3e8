#!/bin/sh
# SKK Japanese input: sessions typed into the ime-skk plug-in, with Debian's
# SKK-JISYO.L and then through yaskkserv on loopback.
set -e
if ! command -v skk_session >/dev/null 2>&1; then
  echo "skk_session was not built (it comes with ime/skk and the tests); skipped"
  exit 0
fi
dict=/usr/share/skk/SKK-JISYO.L
if [ ! -r "$dict" ]; then
  echo "$dict is missing (package skkdic); skipped"
  exit 0
fi
# Words learned here go to a user dictionary of the demo's own.
HOME="$DEMO_OUT/skk-home"
export HOME
rm -rf "$HOME"
mkdir -p "$HOME"
echo "Keys in the test host's notation: an uppercase letter opens a reading,"
echo "Space converts and pages, <RET> commits and learns, <TAB> completes."
echo
echo "With $dict:"
skk_session "$dict" "kanji" "Kanji " "Kanji      " "Kanji  <RET>" "OkuRu" "Nihongo <RET>"
echo
echo "Learned (in $HOME/.quillon/skk-jisyo):"
cat "$HOME/.quillon/skk-jisyo"
if [ -x /usr/sbin/yaskkserv_hairy ] && [ -r /usr/share/yaskkserv/SKK-JISYO.L.yaskkserv ]; then
  port=$(python3 -c 'import socket;s=socket.socket();s.bind(("127.0.0.1",0));print(s.getsockname()[1])')
  /usr/sbin/yaskkserv_hairy --no-daemonize --port="$port" \
    /usr/share/yaskkserv/SKK-JISYO.L.yaskkserv >/dev/null 2>&1 &
  pid=$!
  trap 'kill $pid 2>/dev/null' EXIT
  # A signal (a reader that went away, Control+C) ends the script through
  # its EXIT trap, so the server does not outlive it.
  trap 'exit 1' HUP INT TERM PIPE
  python3 -c '
import socket, sys, time
for _ in range(500):
    try:
        socket.create_connection(("127.0.0.1", int(sys.argv[1]))).close(); break
    except OSError:
        time.sleep(0.01)' "$port"
  echo
  echo "Through yaskkserv on 127.0.0.1:$port (the learned 幹事 comes first):"
  skk_session "127.0.0.1:$port" "Kanji " "Kanji<TAB><TAB>" "Kanjo<TAB><TAB> "
fi
