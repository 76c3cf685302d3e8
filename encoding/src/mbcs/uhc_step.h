// UHC (code page 949) decoding: one character at a position.
#ifndef TESSEL_UHC_STEP_H
#define TESSEL_UHC_STEP_H

#include "core/decode_step.h"

namespace tessel {

// Trail bytes of code page 949: A..Z, a..z, 0x81..0xFE. Any other byte
// after a lead (a line feed, a digit) is no part of it: the lead alone is
// malformed and the byte is read anew.
inline constexpr byte_set uhc_trails([](unsigned t) {
  return (t >= 0x41 && t <= 0x5A) || (t >= 0x61 && t <= 0x7A) || (t >= 0x81 && t <= 0xFE);
});

TESSEL_STEP_INLINE bool uhc_trail(unsigned t) { return uhc_trails[t]; }

// 0x80 is a single byte, read as US_ASCII.
template <typename C>
TESSEL_STEP_INLINE int uhc_step(const unsigned char *s, uint32_t rem, C *c) {
  unsigned b = s[0];
  if (b <= 0x80) {
    set_step_char(c, US_ASCII, 1, b);
    return 1;
  }
  if (rem < 2) return step_short;
  if (!uhc_trail(s[1])) return step_malformed;
  set_step_char(c, UHC, 2, (b << 8) | s[1]);
  return 2;
}

}  // namespace tessel

#endif
