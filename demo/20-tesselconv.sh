#!/bin/sh
# tesselconv: round trips of the bundled multilingual sample through the
# Unicode encodings, and what it reports for a deliberately broken input.
set -e
sample="$QUILLON_SOURCE_DIR/examples/text/multilingual.txt"
out="$DEMO_OUT/tesselconv"
mkdir -p "$out"

echo "-- encodings it knows:"
tesselconv -l

echo
echo "-- the sample, $(wc -c < "$sample") bytes of UTF-8:"
head -n 4 "$sample"
echo "   ..."

for enc in UTF-16LE UTF-16BE UTF-32 UTF-32LE; do
  tesselconv -f UTF-8 -t "$enc" -o "$out/sample.$enc" "$sample"
  tesselconv -f "$enc" -t utf8 "$out/sample.$enc" > "$out/back.$enc.txt"
  if cmp -s "$sample" "$out/back.$enc.txt"; then verdict="identical"; else verdict="DIFFERENT"; fi
  printf '   UTF-8 -> %-8s (%5d bytes) -> UTF-8: %s\n' "$enc" "$(wc -c < "$out/sample.$enc")" "$verdict"
done

echo
echo "-- each script's line through the legacy encodings that hold it:"
roundtrip() {  # LABEL LINE-PREFIX ENCODING...
  label=$1; prefix=$2; shift 2
  grep "^$prefix" "$sample" > "$out/line.txt"
  for enc in "$@"; do
    tesselconv -f UTF-8 -t "$enc" -o "$out/line.$enc" "$out/line.txt"
    tesselconv -f "$enc" -t UTF-8 "$out/line.$enc" > "$out/line.back"
    if cmp -s "$out/line.txt" "$out/line.back"; then verdict="identical"; else verdict="DIFFERENT"; fi
    printf '   %-8s UTF-8 -> %-13s (%3d bytes) -> UTF-8: %s\n' "$label" "$enc" "$(wc -c < "$out/line.$enc")" "$verdict"
  done
}
roundtrip German "Deutsch" ISO-8859-1 ISO-8859-15 CP1252
roundtrip Greek "Ελληνικά" ISO-8859-7 CP1253
roundtrip Russian "Русский" KOI8-R CP1251 ISO-8859-5
roundtrip Japanese "日本語" EUC-JP SHIFT_JIS ISO-2022-JP ISO-2022-JP-2
roundtrip Chinese "中文" EUC-CN GBK GB18030 HZ ISO-2022-CN
roundtrip Korean "한국어" EUC-KR UHC JOHAB ISO-2022-KR
roundtrip Hindi "हिन्दी" ISCII-DEV
echo "   ISO-2022-JP bytes of the Japanese line:"
grep "^日本語" "$sample" | tesselconv -f UTF-8 -t ISO-2022-JP | od -An -c | head -n 3

echo
echo "-- a pipe, read in chunks: first line as UTF-16LE bytes"
head -n 1 "$sample" | tesselconv -f utf-8 -t utf16le | od -An -tx1 | head -n 2

echo
echo "-- a broken input (a truncated character, an overlong form, a stray byte):"
printf 'caf\303\251 \343\201 ok \300\257 end \377\n' > "$out/broken.txt"
od -An -tx1 "$out/broken.txt"
set +e
tesselconv -f UTF-8 -t UTF-16LE -o "$out/broken.utf16" "$out/broken.txt" 2> "$out/err"
status=$?
sed 's/^/   /' "$out/err"
echo "   exit status $status; written: $(tesselconv -f UTF-16LE -t UTF-8 "$out/broken.utf16")"
tesselconv -c -f UTF-8 -t UTF-16LE -o "$out/broken.utf16" "$out/broken.txt" 2> "$out/err"
echo "   with -c: exit status $?, $(wc -c < "$out/err") bytes of messages"
echo
echo "-- an unknown encoding name:"
tesselconv -f UTF-8 -t EBCDIC-XYZ "$sample" 2> "$out/err"
status=$?
sed 's/^/   /' "$out/err"
echo "   exit status $status"
exit 0
