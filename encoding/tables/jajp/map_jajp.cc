// tessel_jajp: JIS X 0208, JIS X 0212, JIS X 0213 planes 1 and 2 (codes are
// the JIS row and cell bytes 0x21..0x7E), the NEC row 13 and NEC-selected IBM
// extensions, and the IBM extensions in Shift_JIS form.
#include "cp932_ext_tables.h"
#include "jisx0208_tables.h"
#include "jisx0212_tables.h"
#include "jisx0213_tables.h"

using namespace tessel::tables;

namespace {

template <size_t N>
int search_from(ef_char* dst, uint32_t ucs4, const uint16_t (&a)[N], uint32_t first, int cs) {
  long pos = reverse_search(a, ucs4);
  return pos < 0 ? 0 : set_code2(dst, first + static_cast<uint32_t>(pos), cs);
}

}  // namespace

TESSEL_TABLE_ROW_MAPS(jisx0208_1983, jisx0208, jisx0208_to, jisx0208_from, JISX0208_1983)
TESSEL_TABLE_ROW_MAPS(jisx0212_1990, jisx0212, jisx0212_to, jisx0212_from, JISX0212_1990)

namespace {

// The code points of a JIS X 0213 plane above the BMP, by code.
template <size_t N>
uint32_t supp_of_code(const uint32_t (&pairs)[N][2], uint32_t code) {
  size_t lo = 0, hi = N;
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    if (pairs[mid][0] == code) return pairs[mid][1];
    if (pairs[mid][0] < code) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return 0;
}

template <size_t N>
uint32_t code_of_supp(const uint32_t (&pairs)[N][2], uint32_t ucs4) {
  for (const auto& p : pairs) {
    if (p[1] == ucs4) return p[0];
  }
  return 0;
}

}  // namespace

// JIS X 0213: row tables for the BMP, pair lists for the code points above it.
#define X0213(name, to, from, supp, cs)                                                        \
  TESSEL_TABLE_EXPORT int ef_map_##name##_to_ucs4(ef_char* dst, uint16_t code) {               \
    uint32_t u = row_lookup(jisx0213::to, code);                                               \
    return set_ucs4(dst, u ? u : supp_of_code(jisx0213::supp, code));                          \
  }                                                                                            \
  TESSEL_TABLE_EXPORT int ef_map_ucs4_to_##name(ef_char* dst, uint32_t ucs4) {                 \
    return set_code2(                                                                          \
        dst,                                                                                   \
        ucs4 > 0xFFFF ? code_of_supp(jisx0213::supp, ucs4) : row_lookup(jisx0213::from, ucs4), \
        cs);                                                                                   \
  }
X0213(jisx0213_2000_1, jisx0213_1_to, jisx0213_1_from, jisx0213_1_supp, JISX0213_2000_1)
X0213(jisx0213_2000_2, jisx0213_2_to, jisx0213_2_from, jisx0213_2_supp, JISX0213_2000_2)
#undef X0213

#define DIRECT(name, arr, cs)                                                          \
  TESSEL_TABLE_EXPORT int ef_map_##name##_to_ucs4(ef_char* dst, uint16_t code) {       \
    return set_ucs4(dst, direct_lookup(cp932_ext::arr, cp932_ext::arr##_first, code)); \
  }                                                                                    \
  TESSEL_TABLE_EXPORT int ef_map_ucs4_to_##name(ef_char* dst, uint32_t ucs4) {         \
    return search_from(dst, ucs4, cp932_ext::arr, cp932_ext::arr##_first, cs);         \
  }
DIRECT(jisx0208_nec_ext, nec_ext_to, JISX0208_NEC_EXT)
DIRECT(jisx0208_necibm_ext, necibm_ext_to, JISX0208_NECIBM_EXT)
DIRECT(sjis_ibm_ext, ibm_ext_to, SJIS_IBM_EXT)
#undef DIRECT
