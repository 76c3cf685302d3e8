// UTF-8 for the programs around the libraries (tests, benchmarks, demos):
// the length a lead byte announces, decoding one sequence and encoding one
// code point. Header-only; link the CMake interface target `ombu_internal`.
#pragma once
#include <stddef.h>
#include <stdint.h>

namespace ombu {

// Bytes of the sequence a lead byte starts: 1 below 0x80, 2 up to 0xDF, 3 up
// to 0xEF, 4 above (a continuation byte counts as a two-byte lead; decode
// rejects it).
inline size_t utf8_length(unsigned char lead) {
  return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// Decodes the sequence at s, of which n bytes are there, into *code and
// returns its length; 0 when no well-formed sequence of a Unicode scalar
// value starts there (a continuation byte, a byte above 0xF4, an overlong
// form, a surrogate, a value above U+10FFFF, or too few bytes).
inline size_t utf8_decode(const unsigned char *s, size_t n, uint32_t *code) {
  if (n == 0) return 0;
  unsigned char b0 = s[0];
  if (b0 < 0x80) {
    *code = b0;
    return 1;
  }
  size_t len;
  uint32_t c;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2, c = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, c = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, c = b0 & 0x07;
  } else {
    return 0;
  }
  if (n < len) return 0;
  for (size_t i = 1; i < len; i++) {
    if ((s[i] & 0xC0) != 0x80) return 0;
    c = (c << 6) | (s[i] & 0x3F);
  }
  static constexpr uint32_t min_of[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < min_of[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  *code = c;
  return len;
}

// Writes code (at most 0x1FFFFF) as UTF-8 into out, which has room for 4
// bytes; returns the length.
inline size_t utf8_encode(uint32_t code, unsigned char *out) {
  if (code < 0x80) {
    out[0] = static_cast<unsigned char>(code);
    return 1;
  }
  if (code < 0x800) {
    out[0] = static_cast<unsigned char>(0xC0 | (code >> 6));
    out[1] = static_cast<unsigned char>(0x80 | (code & 0x3F));
    return 2;
  }
  if (code < 0x10000) {
    out[0] = static_cast<unsigned char>(0xE0 | (code >> 12));
    out[1] = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | (code & 0x3F));
    return 3;
  }
  out[0] = static_cast<unsigned char>(0xF0 | (code >> 18));
  out[1] = static_cast<unsigned char>(0x80 | ((code >> 12) & 0x3F));
  out[2] = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
  out[3] = static_cast<unsigned char>(0x80 | (code & 0x3F));
  return 4;
}

// Appends code as UTF-8 to a string or byte vector.
template <typename Bytes>
inline void utf8_append(Bytes &to, uint32_t code) {
  unsigned char buf[4];
  size_t n = utf8_encode(code, buf);
  for (size_t i = 0; i < n; i++) to.push_back(static_cast<typename Bytes::value_type>(buf[i]));
}

}  // namespace ombu
