// Mapping helpers the codecs share inside libtessel (not exported): the
// preference lists, the byte relabellings and the ISO 2022 remapping.
#ifndef TESSEL_UCS4_MAP_INTERNAL_H
#define TESSEL_UCS4_MAP_INTERNAL_H

#include <stdint.h>

#include <tessel/ef_char.h>
#include <tessel/ef_ucs4_map.h>

namespace tessel {

enum class pref_list {
  japanese,             // JIS X 0201 Roman, Kana, JIS X 0208, 0212, 0213-1, 0213-2
  korean,               // Johab (syllables), KS C 5601, UHC
  simplified_chinese,   // GB 2312, GBK
  traditional_chinese,  // Big5, CNS 11643 planes 1..3
  hong_kong,            // HKSCS, Big5
  russian,              // KOI8-R, ISO 8859-5
  tajik,                // KOI8-T, ISO 8859-5
  ukrainian,            // KOI8-U, ISO 8859-5
  vietnamese,           // TCVN 5712:1993, VISCII
  // The Japanese list cut to what an encoding can write: JIS X 0201 Roman,
  // Kana, JIS X 0208 and 0212 for the JIS X 0208 encodings; JIS X 0201
  // Roman, Kana, JIS X 0208 (written as plane 1) and JIS X 0213 planes 1
  // and 2 for the JIS X 0213 ones.
  japanese_jisx0208,
  japanese_jisx0213
};

// Tries the list's from-UCS-4 functions in order; 1 on the first success.
int map_ucs4_to_list(ef_char *dst, uint32_t ucs4, pref_list list);

// Byte relabellings: size 2, the source's property kept; 0 when the bytes
// are outside the target's area.
int map_gbk_to_gb2312_80(ef_char *dst, const ef_char *src);     // both bytes 0xA1..0xFE
int map_gb2312_80_to_gbk(ef_char *dst, const ef_char *src);     // bit 7 set
int map_ksc5601_1987_to_uhc(ef_char *dst, const ef_char *src);  // bit 7 set
int map_jisx0208_1983_to_jisx0213_2000_1(ef_char *dst, const ef_char *src);
int map_jisx0213_2000_1_to_jisx0208_1983(ef_char *dst, const ef_char *src);

// A Hangul compatibility letter (U+3131..U+3163) as its Johab combination
// code with fill parts; 0 for other code points.
int map_ucs4_to_johab_letter(ef_char *dst, uint32_t ucs4);

// tessel_kokr's UHC to Johab correspondence.
int map_uhc_to_johab(ef_char *dst, const ef_char *src);

// ISO 2022 remapping in place of a character whose set is not an ISO 2022
// set: UCS-4 to the first ISO 2022 set holding it, VISCII to TCVN 5712,
// KOI8 to ISO 8859-5, GBK to GB 2312, Johab and UHC to KS C 5601, HKSCS
// relabelled Big5, Big5 to CNS 11643 plane 1 or 2. Any other set, or a
// failed mapping, leaves the character unchanged (HKSCS stays relabelled).
// Returns 1 when the character was changed into an ISO 2022 set.
int map_to_iso2022(ef_char *ch);

}  // namespace tessel

#endif
