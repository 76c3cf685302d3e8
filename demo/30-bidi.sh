#!/bin/sh
# Mixed-direction rows laid out by the core with the layout_bidi plug-in.
set -e
if ! command -v bidi_rows >/dev/null 2>&1; then
  echo "bidi_rows was not built (it comes with layout/bidi); skipped"
  exit 0
fi
echo "Each row is shown in logical order (as received) and in visual order"
echo "(as the cells lie on the screen, left to right). In the transliterated"
echo "lines Hebrew and Arabic letters are upper-case Latin letters: there the"
echo "right-to-left words read backwards in the visual line, numbers and Latin"
echo "words keep their order, and brackets inside right-to-left text are"
echo "mirrored. Every row is restored to logical order after drawing."
echo
bidi_rows
