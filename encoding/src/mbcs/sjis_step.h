// Shift_JIS (JIS X 0208 with the NEC and IBM extension rows) and
// Shift_JISX0213 decoding: one character at a position.
#ifndef TESSEL_SJIS_STEP_H
#define TESSEL_SJIS_STEP_H

#include "core/decode_step.h"

namespace tessel {

// JIS X 0208 annex 1: a lead/trail pair to row and cell; false when the
// pair lies outside the arithmetic.
TESSEL_STEP_INLINE bool sjis_to_jis(unsigned b, unsigned t, unsigned *row, unsigned *cell) {
  unsigned r;
  if (b >= 0x81 && b <= 0x9F) {
    r = (b - 0x70) * 2;
  } else if (b >= 0xE0 && b <= 0xFC) {
    r = (b - 0xB0) * 2;
  } else {
    return false;
  }
  // 0x7F is no trail byte: the lead alone is malformed and the DEL read
  // anew (the arithmetic below would give it the cell of 0x80).
  if (t == 0x7F) return false;
  if (t >= 0x80) t--;
  if (t >= 0x40 && t <= 0x9D) {
    *row = r - 1;
    *cell = t - 0x1F;
  } else if (t >= 0x9E && t <= 0xFB) {
    *row = r;
    *cell = t - 0x7D;
  } else {
    return false;
  }
  return true;
}

TESSEL_STEP_INLINE unsigned char jisx0213_1_property(unsigned row, unsigned cell) {
  if (row != 0x2B) return 0;
  unsigned c = cell;
  if (c == 0x52 || c == 0x57 || (c >= 0x59 && c <= 0x5F) || (c >= 0x67 && c <= 0x70) ||
      (c >= 0x72 && c <= 0x7E))
    return EF_PROP_COMBINING;
  return 0;
}

// JIS X 0213 annex 1, plane 2: the row (0x21..0x7E) of a lead 0xF0..0xFC
// in its lower (odd rows) or upper (even rows) half of trail bytes.
TESSEL_STEP_INLINE unsigned plane2_row(unsigned b, bool lower) {
  static constexpr unsigned char first[5][2] = {{1, 8}, {3, 4}, {5, 12}, {13, 14}, {15, 78}};
  unsigned n = b <= 0xF4 ? first[b - 0xF0][lower ? 0 : 1] : 2 * (b - 0xF5) + 79 + (lower ? 0 : 1);
  return 0x20 + n;
}

// X0213 false: Shift_JIS; true: Shift_JISX0213 (its pair codes are read
// as plane-1 codes here; the parser splits them).
template <bool X0213, typename C>
TESSEL_STEP_INLINE int sjis_step(const unsigned char *s, uint32_t rem, C *c) {
  unsigned b = s[0];
  if (b <= 0x7F) {  // DEL included
    set_step_char(c, US_ASCII, 1, b);
    return 1;
  }
  if (b >= 0xA1 && b <= 0xDF) {
    set_step_char(c, JISX0201_KATA, 1, b & 0x7F);
    return 1;
  }
  if (rem < 2) return step_short;
  unsigned t = s[1];
  unsigned code = (b << 8) | t;
  if (X0213) {
    if (b >= 0xFD) return step_drop2;  // outside the encoding: both bytes are dropped
  } else if (code >= 0xFA40 && code <= 0xFC4B) {
    set_step_char(c, SJIS_IBM_EXT, 2, code);
    return 2;
  }
  unsigned row, cell;
  if (!sjis_to_jis(b, t, &row, &cell)) return step_malformed;
  // Each set named where it is known, so that a caller mapping codes
  // (bulk/legacy_to_utf.h) picks the table there.
  if (X0213) {
    if (b >= 0xF0) {
      set_step_char(c, JISX0213_2000_2, 2, (plane2_row(b, row & 1) << 8) | cell);
    } else {
      set_step_char(c, JISX0213_2000_1, 2, (row << 8) | cell, jisx0213_1_property(row, cell));
    }
  } else if (code >= 0x8740 && code <= 0x879C) {
    set_step_char(c, JISX0208_NEC_EXT, 2, (row << 8) | cell);
  } else if (code >= 0xED40 && code <= 0xEEFC) {
    set_step_char(c, JISX0208_NECIBM_EXT, 2, (row << 8) | cell);
  } else {
    set_step_char(c, JISX0208_1983, 2, (row << 8) | cell);
  }
  return 2;
}

}  // namespace tessel

#endif
