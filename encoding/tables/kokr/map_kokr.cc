// tessel_kokr: UHC (code page 949) and the correspondence of the KS C 5601
// Hangul syllables between Johab and UHC.
#include "uhc_tables.h"

using namespace tessel::tables;

TESSEL_TABLE_ROW_MAPS(uhc, uhc, uhc_to, uhc_from, UHC)

namespace {

// Relabels src as the code a code-to-code row table gave for it, keeping
// its property.
int relabel(ef_char* dst, const ef_char* src, uint32_t code, int cs) {
  unsigned char property = src->property;
  if (!set_code2(dst, code, cs)) return 0;
  dst->property = property;
  return 1;
}

}  // namespace

TESSEL_TABLE_EXPORT int ef_map_johab_to_uhc(ef_char* dst, const ef_char* src) {
  return relabel(dst, src, row_lookup(uhc::johab_to_uhc, ef_bytes_to_int(src->ch, src->size)), UHC);
}

TESSEL_TABLE_EXPORT int ef_map_uhc_to_johab(ef_char* dst, const ef_char* src) {
  return relabel(dst, src, row_lookup(uhc::uhc_to_johab, ef_bytes_to_int(src->ch, src->size)),
                 JOHAB);
}
