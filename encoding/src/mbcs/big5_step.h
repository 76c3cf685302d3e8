// Big5 and Big5-HKSCS decoding: one character at a position.
#ifndef TESSEL_BIG5_STEP_H
#define TESSEL_BIG5_STEP_H

#include "core/decode_step.h"

namespace tessel {

// The Hong Kong areas of Big5-HKSCS (read as HKSCS, the rest as Big5).
TESSEL_STEP_INLINE bool is_hkscs_area(unsigned code) {
  return (code >= 0x8140 && code <= 0xA0FE) || (code >= 0xC6A1 && code <= 0xC8FE) ||
         (code >= 0xF9D6 && code <= 0xFEFE);
}

inline constexpr byte_set big5_trails([](unsigned t) {
  return (t >= 0x40 && t <= 0x7E) || (t >= 0xA1 && t <= 0xFE);
});

template <bool Hkscs, typename C>
TESSEL_STEP_INLINE int big5_step(const unsigned char *s, uint32_t rem, C *c) {
  unsigned b = s[0];
  if (b < 0x80) {
    set_step_char(c, US_ASCII, 1, b);
    return 1;
  }
  if (b == 0x80 || b == 0xFF) return step_malformed;
  if (rem < 2) return step_short;
  unsigned t = s[1];
  if (!big5_trails[t]) return step_malformed;
  unsigned code = (b << 8) | t;
  if (Hkscs && is_hkscs_area(code)) {
    set_step_char(c, HKSCS, 2, code);
  } else {
    set_step_char(c, BIG5, 2, code);
  }
  return 2;
}

}  // namespace tessel

#endif
