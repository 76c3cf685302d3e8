#!/bin/sh
# Keys typed through the ime-kbd input method, as a terminal host passes them.
set -e
if ! command -v kbd_typing >/dev/null 2>&1; then
  echo "kbd_typing was not built (it comes with ime/kbd); skipped"
  exit 0
fi
echo "Each line loads ime-kbd with a layout, turns it on (the status window"
echo "shows the layout's name) and types the keys of a US keyboard; the plug-in"
echo "commits the text in the terminal encoding (UTF-8 here). Keys with Control"
echo "held go to the terminal unchanged."
echo
kbd_typing
