// GBK and GB 18030-2000 decoding: one character at a position.
#ifndef TESSEL_GBK_STEP_H
#define TESSEL_GBK_STEP_H

#include "core/decode_step.h"
#include "mbcs/gb18030_twobyte.h"

namespace tessel {

// Trail bytes of GBK: 0x40..0x7E and 0x80..0xFE (not DEL nor a control).
inline constexpr byte_set gbk_trails([](unsigned t) {
  return t >= 0x40 && t != 0x7F && t != 0xFF;
});

TESSEL_STEP_INLINE bool gb_digit(unsigned b) { return b >= 0x30 && b <= 0x39; }

// The code point of a two-byte code GB 18030 adds to GBK, or 0.
// lead 0x81..0xFE, trail 0x40..0xFF.
TESSEL_STEP_INLINE uint32_t gb18030_twobyte_addition(unsigned lead, unsigned trail) {
  return gb18030_twobyte_rows[gb18030_twobyte_row_of_lead[lead - 0x81]][trail - 0x40];
}

// The code point of the four-byte code at s (lead, digit, 0x81..0xFE,
// digit), or 0 when it lies in no range (no range starts below U+0080).
// In gb18030.cc, out of line and cold, and taking nothing by address, so
// that the GBK codes around it keep their registers in the bulk loops.
__attribute__((cold, noinline)) uint32_t gb18030_four_byte(const unsigned char *s);

// 0x80 is a single byte, read as US_ASCII.
template <typename C>
TESSEL_STEP_INLINE int gbk_step(const unsigned char *s, uint32_t rem, C *c) {
  return lead_trail_step<gbk_trails, GBK>(s, rem, c);
}

// GB 18030: GBK, but a lead 0xFF is malformed, a digit after a lead
// begins a four-byte code (lead, digit, 0x81..0xFE, digit) of its ranges,
// and the two-byte codes it adds are read as UCS-4 (whose property is left
// to step_next_char).
template <typename C>
TESSEL_STEP_INLINE int gb18030_step(const unsigned char *s, uint32_t rem, C *c) {
  unsigned b = s[0];
  if (b == 0xFF) return step_malformed;
  if (b > 0x80 && rem >= 2 && __builtin_expect(gb_digit(s[1]), 0)) {
    if (rem < 3) return step_short;
    if (s[2] < 0x81 || s[2] > 0xFE) return step_malformed;
    if (rem < 4) return step_short;
    if (!gb_digit(s[3])) return step_malformed;
    uint32_t u = gb18030_four_byte(s);
    if (!u) return step_malformed;
    set_step_char(c, ISO10646_UCS4, 4, u);
    return 4;
  }
  int n = gbk_step(s, rem, c);
  if (n == 2) {
    if (uint32_t u = gb18030_twobyte_addition(b, s[1]); __builtin_expect(u != 0, 0))
      set_step_char(c, ISO10646_UCS4, 4, u);
  }
  return n;
}

}  // namespace tessel

#endif
