#!/bin/sh
# ISCII rows laid out by the core with the layout_iscii plug-in and its
# table modules, and words typed on the two ISCII keyboards.
set -e
if ! command -v indic_rows >/dev/null 2>&1; then
  echo "indic_rows was not built (it comes with layout/iscii); skipped"
  exit 0
fi
echo "Each row of ISCII Devanagari is shown as text, as its ISCII bytes, with the"
echo "glyph position each cell maps to and the glyph codes of the legacy font"
echo "layout the plug-in draws with (docs/iscii.md describes the codes)."
echo
indic_rows
