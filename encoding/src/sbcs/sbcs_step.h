// The 8-bit code pages and ISCII decoding: every byte is one character,
// ASCII below 0x80 and the set's own above.
#ifndef TESSEL_SBCS_STEP_H
#define TESSEL_SBCS_STEP_H

#include "core/decode_step.h"

namespace tessel {

// VISCII puts six Vietnamese capitals on control positions.
TESSEL_STEP_INLINE bool is_viscii_low(unsigned b) {
  return b == 0x02 || b == 0x05 || b == 0x06 || b == 0x14 || b == 0x19 || b == 0x1E;
}

TESSEL_STEP_INLINE bool is_thai_mark(unsigned b) {
  return b == 0xD1 || (b >= 0xD4 && b <= 0xDA) || (b >= 0xE7 && b <= 0xEE);
}

// The byte at s of a text in set cs.
TESSEL_STEP_INLINE int sbcs_step(const unsigned char *s, int cs, step_char *c) {
  unsigned b = s[0];
  if (b >= 0x80) {
    set_step_char(c, cs, 1, b, cs == CP874 && is_thai_mark(b) ? EF_PROP_COMBINING : 0);
  } else {
    set_step_char(c, cs == VISCII && is_viscii_low(b) ? VISCII : US_ASCII, 1, b);
  }
  return 1;
}

}  // namespace tessel

#endif
