#!/bin/sh
# Wnn Japanese input: sessions typed into the ime-wnn plug-in against a
# private jserver on loopback, committed to an EUC-JP and a UTF-8 terminal.
set -e
if ! command -v wnn_session >/dev/null 2>&1; then
  echo "wnn_session was not built (it comes with ime/wnn and the tests); skipped"
  exit 0
fi
if [ ! -x /usr/sbin/jserver ]; then
  echo "/usr/sbin/jserver is missing (package freewnn-jserver); skipped"
  exit 0
fi
# The server gets a directory of its own with the packaged dictionaries.
T="$DEMO_OUT/wnn-server"
rm -rf "$T"
mkdir -p "$T/dic"
ln -s /usr/share/wnn/ja_JP/dic/pubdic "$T/dic/pubdic"
ln -s /usr/share/wnn/ja_JP/dic/gerodic "$T/dic/gerodic"
sed "s|^jserver_dir.*|jserver_dir $T/dic|" /usr/share/wnn/ja_JP/jserverrc > "$T/jserverrc"
# A free TCP port 22273 + N.
n=$(python3 -c '
import socket
for n in range(200, 3000, 7):
    s = socket.socket()
    try:
        s.bind(("0.0.0.0", 22273 + n)); print(n); break
    except OSError:
        pass
    finally:
        s.close()')
/usr/sbin/jserver -D -s "$T/jserver.log" -f "$T/jserverrc" -N "$n" >/dev/null 2>&1 &
pid=$!
trap 'kill -9 $pid 2>/dev/null' EXIT
# A signal (a reader that went away, Control+C) ends the script through
# its EXIT trap, so the server does not outlive it.
trap 'exit 1' HUP INT TERM PIPE
python3 -c '
import socket, sys, time
for _ in range(500):
    try:
        socket.create_connection(("127.0.0.1", int(sys.argv[1]))).close(); break
    except OSError:
        time.sleep(0.01)' $((22273 + n))
export JSERVER="127.0.0.1:$n"
export WNNENVRC4=/usr/share/wnn/ja_JP/wnnenvrc
echo "jserver on $JSERVER (server number $n: TCP port $((22273 + n)); directory $T). Keys in the test host's notation:"
echo "romaji, <SPC> converts and cycles, <LEFT>/<RIGHT> move between clauses, <RET> commits."
echo
echo "EUC-JP terminal:"
wnn_session EUC-JP "kanji" "kanji<SPC>" "kanji<SPC><SPC><SPC>" "kanji<SPC><RET>" \
  "watashinonamaehanakanodesu<SPC><RIGHT>" "watashinonamaehanakanodesu<SPC><RET>" 2>/dev/null
echo
echo "UTF-8 terminal:"
wnn_session UTF-8 "nihongo<SPC><RET>" "nihongowonyuuryokusuru<SPC><RET>" 2>/dev/null
