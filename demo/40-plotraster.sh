#!/bin/sh
# plotraster: renders the ReGIS examples (and one real plot written by
# plotutils' ReGIS driver) into 800 x 480 BMP files.
set -e
src="$QUILLON_SOURCE_DIR"
out="$DEMO_OUT"
for f in "$src"/examples/regis/*.regis "$src"/data/regis/graph_squares.regis; do
  name=$(basename "$f" .regis)
  bmp="$out/plotraster-$name.bmp"
  plotraster "$f" "$bmp"
  size=$(wc -c < "$bmp")
  echo "plotraster $(basename "$f") -> $bmp ($size bytes, 800 x 480)"
done
echo "Open the BMP files above: lines, circles, fills, text in colours, a filled shape with a caption, and a plot."
