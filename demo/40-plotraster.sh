#!/bin/sh
# plotraster: renders the ReGIS examples, one plot written by plotutils'
# ReGIS driver and the 34 real pictures of data/regis/ into 800 x 480 BMP
# files, then lays every picture out on one contact sheet.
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

# The signal flags only define a macrograph named after the flag's initial:
# each picture is the file followed by a call at a pixel multiplier. The
# pennant of interco.regis is drawn at the origin at scale 1, so it gets a
# position and a multiplier in front.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
sheet=""
for f in "$src"/data/regis/regis_*.regis; do
  name=$(basename "$f" .regis)
  case "$name" in
    regis_interco_interco) { printf 'P[100,40]W(M12)\n'; cat "$f"; } > "$tmp/$name.regis" ;;
    regis_interco_*)
      letter=$(grep -o '@:[A-Z]' "$f" | head -n 1 | cut -c3)
      { cat "$f"; printf '\nP[100,60]W(M60)@%s\n' "$letter"; } > "$tmp/$name.regis" ;;
    *) cp "$f" "$tmp/$name.regis" ;;
  esac
  plotraster "$tmp/$name.regis" "$out/plotraster-$name.bmp"
  sheet="$sheet $out/plotraster-$name.bmp"
done
# shellcheck disable=SC2086
plotraster_contact_sheet "$out/plotraster-contact-sheet.bmp" 6 3 $sheet
echo "plotraster: 34 real pictures -> $out/plotraster-regis_*.bmp"
echo "plotraster: contact sheet of all of them (alphabetical, 6 a row) -> $out/plotraster-contact-sheet.bmp"
echo "Open the BMP files above: lines, circles, fills, text in colours, a filled shape with a caption, a plot, and the real pictures."
