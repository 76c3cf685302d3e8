// UHC (code page 949) decoding: one character at a position.
#ifndef TESSEL_UHC_STEP_H
#define TESSEL_UHC_STEP_H

#include "core/decode_step.h"

namespace tessel {

// Trail bytes of code page 949: A..Z, a..z, 0x81..0xFE (not a line feed
// nor a digit).
inline constexpr byte_set uhc_trails([](unsigned t) {
  return (t >= 0x41 && t <= 0x5A) || (t >= 0x61 && t <= 0x7A) || (t >= 0x81 && t <= 0xFE);
});

// 0x80 is a single byte, read as US_ASCII.
template <typename C>
TESSEL_STEP_INLINE int uhc_step(const unsigned char *s, uint32_t rem, C *c) {
  return lead_trail_step<uhc_trails, UHC>(s, rem, c);
}

}  // namespace tessel

#endif
