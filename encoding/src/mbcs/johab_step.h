// Johab decoding: one character at a position. Hangul in the combination
// code; symbols and hanja in the KS C 5601-1992 annex 3 symbol area, read
// as KS C 5601 rows and cells.
#ifndef TESSEL_JOHAB_STEP_H
#define TESSEL_JOHAB_STEP_H

#include "core/decode_step.h"

namespace tessel {

// Hangul trails are 0x41..0x7E and 0x81..0xFE.
inline constexpr byte_set johab_hangul_trails([](unsigned t) {
  return (t >= 0x41 && t <= 0x7E) || (t >= 0x81 && t <= 0xFE);
});

template <typename C>
TESSEL_STEP_INLINE int johab_step(const unsigned char *s, uint32_t rem, C *c) {
  unsigned b = s[0];
  if (b < 0x80) {
    set_step_char(c, US_ASCII, 1, b);
    return 1;
  }
  if (rem < 2) return step_short;
  unsigned t = s[1];
  if (__builtin_expect(b - 0xD8u <= 0xF9u - 0xD8u && b != 0xDF, 0)) {  // 0xD8..0xDE, 0xE0..0xF9
    unsigned row;
    if (b == 0xD8) {
      row = t > 0xA0 ? 0x7E : 0x49;
    } else {
      row = ((b <= 0xDE ? 2 * b + 0x6F : 2 * b - 0x76) & 0xFF) + (t > 0xA0 ? 1 : 0);
    }
    unsigned cell = t > 0xA0 ? t - 0x80 : t >= 0x7F ? t - 0x22 : t - 0x10;
    // Trails outside the area would give bytes outside the 94 x 94 set.
    if (t < 0x31 || cell < 0x21 || cell > 0x7E) return step_malformed;
    set_step_char(c, KSC5601_1987, 2, ((row & 0xFF) << 8) | cell);
    return 2;
  }
  // After a byte that is no Hangul trail the lead alone is malformed and
  // the byte is read anew.
  if (!johab_hangul_trails[t]) return step_malformed;
  set_step_char(c, JOHAB, 2, (b << 8) | t);
  return 2;
}

}  // namespace tessel

#endif
