#!/bin/sh
# The sample scrollbar view, loaded by name and drawn into a BMP file.
set -e
if ! command -v sbview_render >/dev/null 2>&1; then
  echo "sbview_render was not built (it comes with the sample view's tests); skipped"
  exit 0
fi
out="$DEMO_OUT/sbview-sample.bmp"
sbview_render -s 8 -p down "$out" 120 20 40
echo "Open $out: a 13-pixel-wide scrollbar shown eight times larger, light gray,"
echo "with a gray slider on rows 20 to 59 (white top and left edge, black right"
echo "and bottom edge) and at the bottom an up button with a black arrow above"
echo "a pressed down button with a white arrow."
