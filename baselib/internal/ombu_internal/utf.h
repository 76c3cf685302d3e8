// The one home of the UTF steps, for libtessel and for the programs around
// the libraries (tests, benchmarks, demos): UTF-8 decoding and encoding of
// one character, the lengths, runs of ASCII bytes, UTF-16 surrogates and
// the test for a Unicode scalar value. Header-only; link the CMake
// interface target `ombu_internal`. Everything inlines, since the
// converters' per-character loops are built from these.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#define OMBU_UTF_INLINE inline __attribute__((always_inline))

namespace ombu {

// ---- Unicode scalar values ----

OMBU_UTF_INLINE bool is_surrogate(uint32_t code) { return (code & 0xFFFFF800u) == 0xD800u; }

// U+0000..U+10FFFF without the surrogates.
OMBU_UTF_INLINE bool is_scalar_value(uint32_t code) {
  return code <= 0x10FFFF && !is_surrogate(code);
}

// ---- UTF-8 ----

// Bytes of the sequence a lead byte starts: 1 below 0x80, 2 up to 0xDF, 3 up
// to 0xEF, 4 above (a continuation byte counts as a two-byte lead; decode
// rejects it).
OMBU_UTF_INLINE size_t utf8_length(unsigned char lead) {
  return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// utf8_step's result when the lead announces more bytes than there are.
constexpr int utf_short = -1;

// The result for a lead that announces more bytes than the n there are:
// utf_short while every byte after it is a continuation byte (more input
// may complete it), 0 when one is not (nothing can: the lead alone is
// malformed, and the byte after it is read on its own, so that a line's end
// after a cut character at the end of the input is kept).
OMBU_UTF_INLINE int utf8_cut(const unsigned char *s, size_t n) {
  for (size_t i = 1; i < n; i++)
    if ((s[i] & 0xC0) != 0x80) return 0;
  return utf_short;
}

// Reads the sequence at s, of which n (at least 1) bytes are there: its
// length with *code set; 0 when it is malformed at its first byte (a
// continuation byte or 0xF8..0xFF as lead, a byte after the lead that is
// no continuation byte, an overlong form, a surrogate, a value above
// U+10FFFF); utf_short when the lead (0xC0..0xF7) announces more bytes
// than n and those there are continuation bytes (utf8_cut).
OMBU_UTF_INLINE int utf8_step(const unsigned char *s, size_t n, uint32_t *code) {
  unsigned b0 = s[0];
  if (b0 < 0x80) {
    *code = b0;
    return 1;
  }
  // One branch per length, each written out, with the malformed and short
  // cases marked unlikely: the per-character loops of the converters are
  // built from this, and the marks keep the well-formed path of each length
  // straight (no taken branch inside it).
  if ((b0 & 0xE0) == 0xC0) {
    if (__builtin_expect(n < 2, 0)) return utf8_cut(s, n);
    if (__builtin_expect((s[1] & 0xC0) != 0x80, 0)) return 0;
    uint32_t c = ((b0 & 0x1F) << 6) | (s[1] & 0x3F);
    if (__builtin_expect(c < 0x80, 0)) return 0;  // overlong
    *code = c;
    return 2;
  }
  if ((b0 & 0xF0) == 0xE0) {
    if (__builtin_expect(n < 3, 0)) return utf8_cut(s, n);
    if (__builtin_expect((s[1] & 0xC0) != 0x80 || (s[2] & 0xC0) != 0x80, 0)) return 0;
    uint32_t c = ((b0 & 0x0F) << 12) | ((s[1] & 0x3F) << 6) | (s[2] & 0x3F);
    if (__builtin_expect(c < 0x800 || is_surrogate(c), 0)) return 0;
    *code = c;
    return 3;
  }
  if ((b0 & 0xF8) == 0xF0) {
    if (__builtin_expect(n < 4, 0)) return utf8_cut(s, n);
    if (__builtin_expect((s[1] & 0xC0) != 0x80 || (s[2] & 0xC0) != 0x80 || (s[3] & 0xC0) != 0x80,
                         0))
      return 0;
    uint32_t c = ((b0 & 0x07) << 18) | ((s[1] & 0x3F) << 12) | ((s[2] & 0x3F) << 6) | (s[3] & 0x3F);
    if (__builtin_expect(c < 0x10000 || c > 0x10FFFF, 0)) return 0;
    *code = c;
    return 4;
  }
  return 0;  // a continuation byte or 0xF8..0xFF
}

// Decodes the sequence at s, of which n bytes are there, into *code and
// returns its length; 0 when no well-formed sequence of a Unicode scalar
// value starts there (as utf8_step, and too few bytes).
OMBU_UTF_INLINE size_t utf8_decode(const unsigned char *s, size_t n, uint32_t *code) {
  if (n == 0) return 0;
  int r = utf8_step(s, n, code);
  return r > 0 ? static_cast<size_t>(r) : 0;
}

// Bytes utf8_encode writes for code (at most 0x7FFFFFFF): up to 0x1FFFFF
// the four forms, above them the old five- and six-byte forms.
OMBU_UTF_INLINE unsigned utf8_encoded_length(uint32_t code) {
  if (code < 0x80) return 1;
  if (code < 0x800) return 2;
  if (code < 0x10000) return 3;
  if (code < 0x200000) return 4;
  if (code < 0x4000000) return 5;
  return 6;
}

// Writes code as UTF-8 into out when its utf8_encoded_length bytes fit in
// room; returns the length, or 0 (nothing written) when they do not or the
// code is above 0x7FFFFFFF.
OMBU_UTF_INLINE size_t utf8_put(uint32_t code, unsigned char *out, size_t room) {
  if (code < 0x80) {
    if (room < 1) return 0;
    out[0] = static_cast<unsigned char>(code);
    return 1;
  }
  if (code < 0x800) {
    if (room < 2) return 0;
    out[0] = static_cast<unsigned char>(0xC0 | (code >> 6));
    out[1] = static_cast<unsigned char>(0x80 | (code & 0x3F));
    return 2;
  }
  if (code < 0x10000) {
    if (room < 3) return 0;
    out[0] = static_cast<unsigned char>(0xE0 | (code >> 12));
    out[1] = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | (code & 0x3F));
    return 3;
  }
  if (code < 0x200000) {
    if (room < 4) return 0;
    out[0] = static_cast<unsigned char>(0xF0 | (code >> 18));
    out[1] = static_cast<unsigned char>(0x80 | ((code >> 12) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
    out[3] = static_cast<unsigned char>(0x80 | (code & 0x3F));
    return 4;
  }
  unsigned n = utf8_encoded_length(code);
  if (room < n || code > 0x7FFFFFFF) return 0;
  static constexpr unsigned char lead[7] = {0, 0, 0, 0, 0, 0xF8, 0xFC};
  for (unsigned i = n - 1; i > 0; i--) {
    out[i] = static_cast<unsigned char>(0x80 | (code & 0x3F));
    code >>= 6;
  }
  out[0] = static_cast<unsigned char>(lead[n] | code);
  return n;
}

// Writes code (at most 0x7FFFFFFF) as UTF-8 into out, which has room for
// utf8_encoded_length(code) bytes (4 up to 0x1FFFFF, so U+10FFFF); returns
// the length.
OMBU_UTF_INLINE size_t utf8_encode(uint32_t code, unsigned char *out) {
  return utf8_put(code, out, 6);
}

// Appends code as UTF-8 to a string or byte vector.
template <typename Bytes>
inline void utf8_append(Bytes &to, uint32_t code) {
  unsigned char buf[6];
  size_t n = utf8_encode(code, buf);
  for (size_t i = 0; i < n; i++) to.push_back(static_cast<typename Bytes::value_type>(buf[i]));
}

// ---- ASCII runs ----

// The number of bytes below 0x80 at the start of s[0..n), eight at a time.
OMBU_UTF_INLINE size_t ascii_prefix(const unsigned char *s, size_t n) {
  size_t i = 0;
  while (i + 8 <= n) {
    uint64_t w;
    memcpy(&w, s + i, 8);
    if (w & 0x8080808080808080ull) break;
    i += 8;
  }
  while (i < n && s[i] < 0x80) i++;
  return i;
}

// The number of leading printable ASCII bytes (0x20..0x7E) among the eight
// of w (loaded from memory, so the first byte is the lowest on a
// little-endian machine; elsewhere 0). The borrows and carries of the
// byte-wise arithmetic only run upwards from a byte that is itself
// flagged, so the lowest flag is exact.
OMBU_UTF_INLINE unsigned printable_prefix8(uint64_t w) {
  constexpr uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
  uint64_t below = (w - ones * 0x20) & ~w;
  uint64_t above = (w + ones * (0x7F - 0x7E)) | w;
  uint64_t flags = (below | above) & highs;
  if (flags == 0) return 8;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  return static_cast<unsigned>(__builtin_ctzll(flags)) / 8;
#else
  return 0;
#endif
}

// ---- UTF-16 ----

OMBU_UTF_INLINE unsigned read16(const unsigned char *s, bool big_endian) {
  return big_endian ? (unsigned(s[0]) << 8) | s[1] : (unsigned(s[1]) << 8) | s[0];
}

OMBU_UTF_INLINE bool utf16_high(unsigned unit) { return unit - 0xD800u < 0x400u; }
OMBU_UTF_INLINE bool utf16_low(unsigned unit) { return unit - 0xDC00u < 0x400u; }

// The code point of a surrogate pair.
OMBU_UTF_INLINE uint32_t utf16_pair(unsigned high, unsigned low) {
  return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

// The surrogates of code (0x10000..0x10FFFF).
OMBU_UTF_INLINE unsigned utf16_high_of(uint32_t code) { return 0xD800 + ((code - 0x10000) >> 10); }
OMBU_UTF_INLINE unsigned utf16_low_of(uint32_t code) { return 0xDC00 + (code & 0x3FF); }

// Reads one character of UTF-16 at s, of which n bytes are there: its
// length in bytes (2 or 4) with *code set; 0 for a lone surrogate (a low
// one, or a high one followed by no low one); utf_short when fewer than
// 2 bytes are there, or a high surrogate has fewer than 2 after it. A
// byte-order mark is a character like any other here.
OMBU_UTF_INLINE int utf16_step(const unsigned char *s, size_t n, bool big_endian, uint32_t *code) {
  if (n < 2) return utf_short;
  unsigned u = read16(s, big_endian);
  if (!is_surrogate(u)) {
    *code = u;
    return 2;
  }
  if (!utf16_high(u)) return 0;
  if (n < 4) return utf_short;
  unsigned low = read16(s + 2, big_endian);
  if (!utf16_low(low)) return 0;
  *code = utf16_pair(u, low);
  return 4;
}

// ---- UTF-32 ----

OMBU_UTF_INLINE uint32_t read32(const unsigned char *s, bool big_endian) {
  return big_endian
             ? (uint32_t(s[0]) << 24) | (uint32_t(s[1]) << 16) | (uint32_t(s[2]) << 8) | s[3]
             : (uint32_t(s[3]) << 24) | (uint32_t(s[2]) << 16) | (uint32_t(s[1]) << 8) | s[0];
}

}  // namespace ombu
