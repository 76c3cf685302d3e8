#!/bin/sh
# qrun inside a real terminal (tmux): an EUC-JP program shown in UTF-8, then
# Japanese typed with SKK and committed to the program in EUC-JP.
set -e
if ! command -v tmux >/dev/null 2>&1; then
  echo "tmux is not installed; skipped"
  exit 0
fi
tmp=$(mktemp -d)
sock="qrun-demo-$$"
trap 'tmux -L "$sock" kill-server 2>/dev/null; rm -rf "$tmp"' EXIT
# A signal (a reader that went away, Control+C) ends the script through
# its EXIT trap, so the server does not outlive it.
trap 'exit 1' HUP INT TERM PIPE
printf '日本語の文書です。\nПривет, κόσμε\n' > "$tmp/utf8.txt"
tesselconv -f UTF-8 -t EUC-JP -o "$tmp/doc.euc" "$tmp/utf8.txt"
cat > "$tmp/session.sh" <<SH
echo '\$ od -An -tx1 doc.euc | head -n 1'
od -An -tx1 $tmp/doc.euc | head -n 1
echo '\$ qrun -e EUC-JP -m skk:/usr/share/skk/SKK-JISYO.L -- sh -c "cat doc.euc; head -n 1 | od -An -tx1"'
HOME=$tmp qrun -e EUC-JP -m skk:/usr/share/skk/SKK-JISYO.L -- sh -c "cat $tmp/doc.euc; head -n 1 | od -An -tx1"
echo "(qrun exited with status \$?)"
sleep 30
SH
tmux -L "$sock" -f /dev/null new-session -d -s demo -x 100 -y 12 "env LANG=C.UTF-8 sh $tmp/session.sh"
sleep 0.8
# Control+Space turns SKK on; "Nihongo" opens a reading; Space converts;
# Enter commits it; the second Enter ends the line for the program.
tmux -L "$sock" send-keys -t demo C-Space
tmux -L "$sock" send-keys -t demo Nihongo
sleep 0.3
tmux -L "$sock" send-keys -t demo Space
sleep 0.5
echo "While converting (the last line belongs to the input method):"
tmux -L "$sock" capture-pane -p -t demo | sed -e 's/^/  | /'
tmux -L "$sock" send-keys -t demo Enter
sleep 0.2
tmux -L "$sock" send-keys -t demo Enter
sleep 0.8
echo "After Enter: the program received 日本語 as EUC-JP bytes (c6 fc cb dc b8 ec):"
tmux -L "$sock" capture-pane -p -t demo | sed -e 's/^/  | /'
