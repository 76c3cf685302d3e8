// Stand-in for tessel_8bits in the loader tests: only the TIS-620 and
// ISO 8859-1 pairs, by their algorithmic rules.
#include <tessel/ef_char.h>

#include "test_chars.h"

extern "C" {
// Codes are the 7-bit form of the set. 0x20 needs its own case because it maps to U+00A0, outside
// the run that starts at 0x21 + 0xDE0 = U+0E01 and ends at 0x7F + 0xDE0 = U+0E5F. Any other code
// returns 0 and leaves dst untouched.
EF_EXPORT int ef_map_tis620_2533_to_ucs4(ef_char *dst, uint16_t code) {
  if (code == 0x20) return tessel_test::set_char(dst, 0xA0, 4, ISO10646_UCS4);
  if (code >= 0x21 && code <= 0x7F)
    return tessel_test::set_char(dst, code + 0xDE0u, 4, ISO10646_UCS4);
  return 0;
}
EF_EXPORT int ef_map_ucs4_to_tis620_2533(ef_char *dst, uint32_t ucs4) {
  if (ucs4 == 0xA0) return tessel_test::set_char(dst, 0x20, 1, TIS620_2533);
  if (ucs4 >= 0xE01 && ucs4 <= 0xE5F)
    return tessel_test::set_char(dst, ucs4 - 0xDE0, 1, TIS620_2533);
  return 0;
}
// Works on the right half with the high bit stripped, so 0x69 gives 0x69 + 0x80 = U+00E9; codes
// outside 0x20..0x7F have no mapping.
EF_EXPORT int ef_map_iso8859_1_r_to_ucs4(ef_char *dst, uint16_t code) {
  if (code < 0x20 || code > 0x7F) return 0;
  return tessel_test::set_char(dst, code + 0x80u, 4, ISO10646_UCS4);
}
EF_EXPORT int ef_map_ucs4_to_iso8859_1_r(ef_char *dst, uint32_t ucs4) {
  if (ucs4 < 0xA0 || ucs4 > 0xFF) return 0;
  return tessel_test::set_char(dst, ucs4 - 0x80, 1, ISO8859_1_R);
}
}
