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
# each picture is the file followed by a call at a pixel multiplier. Each
# file's first comment gives the flag's natural size ("4x4 natural size"),
# so the multiplier that makes every flag 240 pixels square is 240 / 4. The
# pennant of interco.regis is drawn at the origin at scale 1, so it gets a
# position and a multiplier in front. The palette file only loads the colour
# map and leaves ReGIS; a row of swatches in its 16 entries, sent after
# entering ReGIS again, shows the map.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
sheet=""
for f in "$src"/data/regis/regis_*.regis; do
  name=$(basename "$f" .regis)
  case "$name" in
    regis_interco_interco) { printf 'P[100,40]W(M12)\n'; cat "$f"; } > "$tmp/$name.regis" ;;
    regis_interco_*)
      letter=$(grep -o '@:[A-Z]' "$f" | head -n 1 | cut -c3)
      size=$(head -n 1 "$f" | grep -o '[0-9][0-9]*x[0-9]' | head -n 1 | cut -dx -f1)
      { cat "$f"; printf '\nP[280,120]W(M%d)@%s\n' $((240 / ${size:-4})) "$letter"; } \
        > "$tmp/$name.regis" ;;
    regis_resetpalette)
      { cat "$f"; printf '\n\033P1pP[40,200]\n'
        i=0
        while [ $i -lt 16 ]; do
          printf 'W(I%d)F(V[+40,+0][+0,+80][-40,+0][+0,-80])P[+45,+0]\n' $i
          i=$((i + 1))
        done; } > "$tmp/$name.regis" ;;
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
