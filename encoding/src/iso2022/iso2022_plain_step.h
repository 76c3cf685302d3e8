// The ISO 2022 engine's plain state: no escape sequence or shift pending,
// the sets designated and invoked as they stand, and one character read
// at a position. The engine's next_char (iso2022_parser.cc) and the bulk
// loop of the UTF converters (bulk/legacy_to_utf.h) both read through this
// step; each tells it, through a reader, what its halves hold and takes
// the character in its own form.
#ifndef TESSEL_ISO2022_PLAIN_STEP_H
#define TESSEL_ISO2022_PLAIN_STEP_H

#include <stdint.h>

#include <tessel/ef_char.h>

#include "core/decode_step.h"

namespace tessel {

// The control functions of the engine (ESC, the locking shifts SO and SI,
// the single shifts SS2 and SS3).
constexpr unsigned char kIsoESC = 0x1B;
constexpr unsigned char kIsoSO = 0x0E;
constexpr unsigned char kIsoSI = 0x0F;
constexpr unsigned char kIsoSS2 = 0x8E;
constexpr unsigned char kIsoSS3 = 0x8F;

TESSEL_STEP_INLINE bool is_iso2022_control_function(unsigned b) {
  return b == kIsoESC || b == kIsoSO || b == kIsoSI || b == kIsoSS2 || b == kIsoSS3;
}

// Where a character of the plain step comes from.
enum class plain_half : unsigned char {
  ascii,  // a C0 or C1 control, or SP or DEL under a 94-type set in GL: US_ASCII
  gl,
  gr,
  ss2,  // the set in G2, called by SS2
  ss3,
};

// Bytes per character of a set invoked into GL or GR, by the class of its
// identifier: 1 for a 94- or 96-set, 2 for a 94^n-set, 0 for what the
// plain step leaves to the engine's general path (no set, a 96^n-set).
TESSEL_STEP_INLINE unsigned plain_width(int32_t slot) {
  int low = slot & 0xFF;
  if (low <= 0x4E || (low >= 0x50 && low <= 0x7F)) return 1;
  if (low >= 0x80 && low <= 0x9F) return 2;
  return 0;
}

// Under a 94-type set in GL, SP and DEL are ASCII.
TESSEL_STEP_INLINE bool plain_sp_ascii(int32_t gl_slot) {
  int low = gl_slot & 0xFF;
  return gl_slot != CS_UNKNOWN && (low <= 0x4E || (low >= 0x80 && low <= 0x9F));
}

// EUC-TW: the set of the plane byte after SS2 (0xA1..0xA7, CNS 11643 plane
// 1..7), or CS_UNKNOWN for a plane the encoding has no set for.
TESSEL_STEP_INLINE int euctw_plane_cs(unsigned plane_byte) {
  if (plane_byte < 0xA1 || plane_byte > 0xA7) return CS_UNKNOWN;
  return CNS11643_1992_1 + static_cast<int>(plane_byte - 0xA1);
}

// A single shift at s and N GR bytes of the set it calls.
template <unsigned N, typename R>
TESSEL_STEP_INLINE unsigned iso2022_shifted_char(const unsigned char *s, uint32_t rem, plain_half h,
                                                 R &r) {
  if (rem < N + 1 || s[1] - 0xA1u >= 0x5Eu) return 0;
  uint32_t code = s[1] & 0x7F;
  if constexpr (N >= 2) {
    if (s[2] - 0xA1u >= 0x5Eu) return 0;
    code = (code << 8) | (s[2] & 0x7F);
  }
  if constexpr (N >= 3) {
    if (s[3] - 0xA1u >= 0x5Eu) return 0;
    code = (code << 8) | (s[3] & 0x7F);
  }
  return r.put(h, N, code) ? N + 1 : 0;
}

// Reads one character at s (rem > 0 bytes) in the plain state and returns
// its bytes, or 0 for anything else (a control function, a byte of a half
// with nothing the step reads, 0xA0 or 0xFF, a malformed or cut character,
// or a character the reader declines): the engine's general path reads
// those. The reader R gives:
//   unsigned gl_width(), gr_width()  plain_width of the set in GL, GR (0: none)
//   bool gl_ascii()     GL holds US_ASCII (then every byte below 0x80 but
//                       ESC, SO and SI is itself)
//   bool sp_ascii()     plain_sp_ascii of GL
//   unsigned shifted_width(plain_half)  bytes after SS2, SS3 (0: none)
//   bool put(plain_half, size, code)  takes the character: code holds its
//                       `size` bytes, most significant first, without the
//                       high bit of GR bytes; false declines it.
template <typename R>
TESSEL_STEP_INLINE unsigned iso2022_plain_step(const unsigned char *s, uint32_t rem, R &r) {
  unsigned b = s[0];
  if (b >= 0x80) {
    if (b - 0xA1u < 0x5Eu) {
      unsigned w = r.gr_width();
      if (w == 1) return r.put(plain_half::gr, 1, b & 0x7F) ? 1 : 0;
      if (w != 2 || rem < 2 || s[1] - 0xA1u >= 0x5Eu) return 0;
      return r.put(plain_half::gr, 2, ((b & 0x7F) << 8) | (s[1] & 0x7F)) ? 2 : 0;
    }
    if (b >= 0xA0) return 0;  // under a 96-set a character, else dropped: the general path's
    if (b == kIsoSS2 || b == kIsoSS3) {
      // A single shift and a whole character of GR bytes.
      plain_half h = b == kIsoSS2 ? plain_half::ss2 : plain_half::ss3;
      switch (r.shifted_width(h)) {
        case 1:
          return iso2022_shifted_char<1>(s, rem, h, r);
        case 2:
          return iso2022_shifted_char<2>(s, rem, h, r);
        case 3:
          return iso2022_shifted_char<3>(s, rem, h, r);
        default:
          return 0;
      }
    }
    return r.put(plain_half::ascii, 1, b) ? 1 : 0;  // a C1 control
  }
  if (r.gl_ascii()) {
    if (b == kIsoESC || b == kIsoSO || b == kIsoSI) return 0;
    return r.put(plain_half::ascii, 1, b) ? 1 : 0;
  }
  if (b - 0x21u < 0x5Eu) {
    unsigned w = r.gl_width();
    if (w == 1) return r.put(plain_half::gl, 1, b) ? 1 : 0;
    if (w != 2 || rem < 2 || s[1] - 0x21u >= 0x5Eu) return 0;
    return r.put(plain_half::gl, 2, (b << 8) | s[1]) ? 2 : 0;
  }
  if (b == 0x20 || b == 0x7F) return r.sp_ascii() && r.put(plain_half::ascii, 1, b) ? 1 : 0;
  if (b == kIsoESC || b == kIsoSO || b == kIsoSI) return 0;
  return r.put(plain_half::ascii, 1, b) ? 1 : 0;  // a C0 control
}

// What the plain step makes of byte b on its own with ASCII in GL and a
// one-byte set in GR (the byte tables of the bulk loops): 0 nothing
// (a control function, 0xA0, 0xFF), 1 ASCII (b itself), 2 a byte of the
// set in GR (its code b & 0x7F).
inline int iso2022_ascii_gr_byte(unsigned b) {
  struct reader {
    int half = 0;
    unsigned gl_width() const { return 1; }
    unsigned gr_width() const { return 1; }
    bool gl_ascii() const { return true; }
    bool sp_ascii() const { return true; }
    unsigned shifted_width(plain_half) const { return 0; }
    bool put(plain_half h, unsigned, uint32_t) {
      half = h == plain_half::gr ? 2 : 1;
      return true;
    }
  } r;
  const unsigned char byte = static_cast<unsigned char>(b);
  return iso2022_plain_step(&byte, 1, r) ? r.half : 0;
}

}  // namespace tessel

#endif
