// Stand-in for tessel_kokr in the loader tests: two Hangul syllables and
// one symbol of UHC, and their Johab correspondence.
#include <tessel/ef_char.h>

#include "test_chars.h"

namespace {
const struct {
  uint16_t uhc;
  uint16_t ucs;
  uint16_t johab;
} rows[] = {
    {0xB0A1, 0xAC00, 0x8861}, {0xB0A2, 0xAC01, 0x8862}, {0xA1A1, 0x3000, 0}, {0x8141, 0xAC02, 0}};

}  // namespace

extern "C" {
EF_EXPORT int ef_map_uhc_to_ucs4(ef_char *dst, uint16_t code) {
  for (auto &r : rows) {
    if (r.uhc == code) return tessel_test::set_char(dst, r.ucs, 4, ISO10646_UCS4);
  }
  return 0;
}
EF_EXPORT int ef_map_ucs4_to_uhc(ef_char *dst, uint32_t ucs4) {
  for (auto &r : rows) {
    if (r.ucs == ucs4) return tessel_test::set_char(dst, r.uhc, 2, UHC);
  }
  return 0;
}
EF_EXPORT int ef_map_johab_to_uhc(ef_char *dst, const ef_char *src) {
  for (auto &r : rows) {
    if (r.johab && src->size == 2 && r.johab == tessel_test::char_value(*src))
      return tessel_test::set_char(dst, r.uhc, 2, UHC);
  }
  return 0;
}
}
