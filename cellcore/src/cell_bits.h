// The bit layout of a cell, shared by the core's sources.
#pragma once
#include <cellcore/vt_char.h>

namespace cellcore {

// First word.
constexpr uint32_t SINGLE = 1u << 0;
constexpr uint32_t NEXT = 1u << 1;
constexpr uint32_t COMB = 1u << 2;
constexpr uint32_t CROSSED_OUT = 1u << 3;
constexpr uint32_t REVERSED = 1u << 4;
constexpr unsigned CS_SHIFT = 5;
constexpr uint32_t CS_MASK = 0x1FFu << CS_SHIFT;
constexpr uint32_t CS_BIT8 = 1u << 13;  // charset 433 instead of 177 for an area character
constexpr uint32_t FULLWIDTH = 1u << 14;
constexpr uint32_t BOLD = 1u << 15;
constexpr uint32_t ITALIC = 1u << 16;
constexpr uint32_t AREA = 1u << 17;
constexpr uint32_t BLINKING = 1u << 18;
constexpr uint32_t VISIBLE = 1u << 19;
constexpr uint32_t ZERO_WIDTH = 1u << 20;
constexpr unsigned UL_SHIFT = 21;
constexpr uint32_t UL_MASK = 3u << UL_SHIFT;
constexpr unsigned FG_SHIFT = 23;
constexpr uint32_t FG_MASK = 0x1FFu << FG_SHIFT;
constexpr uint32_t ATTR_MASK = (1u << 23) - 1;
// Second word.
constexpr uint32_t BG_MASK = 0x1FF;
constexpr unsigned CODE_SHIFT = 9;

inline bool is_single(const vt_char* ch) { return ch->ch.attr & SINGLE; }
inline vt_char* base_of(vt_char* ch) { return is_single(ch) ? ch : ch->multi_ch; }
inline const vt_char* base_of(const vt_char* ch) { return is_single(ch) ? ch : ch->multi_ch; }

inline void set_multi(vt_char* ch, vt_char* arr) {
  ch->u64 = 0;
  ch->multi_ch = arr;
}

// Elements of a chain, counted by following bit 1 from element 0.
inline unsigned int num_of_elements(const vt_char* arr) {
  unsigned int n = 1;
  while ((arr[n - 1].ch.attr & NEXT) && n <= VT_MAX_COMB_SIZE) n++;
  return n;
}

// Whether double-width cells take two columns (vt_set_use_multi_col_char).
extern bool use_multi_col_char;

// Columns of a cell whose (base) first word is attr: 0, 1 or 2.
inline unsigned int cols_of_attr(uint32_t attr) {
  if (attr & ZERO_WIDTH) return 0;
  return (use_multi_col_char && (attr & FULLWIDTH)) ? 2 : 1;
}
inline unsigned int cols_of(const vt_char* ch) { return cols_of_attr(base_of(ch)->ch.attr); }

// Columns of a single-form cell without a branch: wide_bit is 1 when
// double-width cells take two columns, else 0.
inline unsigned int single_cols(uint32_t attr, uint32_t wide_bit) {
  uint32_t wide = (attr >> 14) & wide_bit;  // FULLWIDTH
  uint32_t zero = (attr >> 20) & 1;         // ZERO_WIDTH
  return (1 + wide) & (zero - 1);
}
static_assert(FULLWIDTH == 1u << 14 && ZERO_WIDTH == 1u << 20);

// Sum of the columns of len cells. Row layout and redraw tracking add up
// the widths of whole rows several times per drawn row, so the common case
// (single-form cells only) is summed without a branch per cell; a string
// holding a multi-form cell is summed again cell by cell.
inline unsigned int str_cols(const vt_char* str, unsigned int len) {
  const uint32_t wide_bit = use_multi_col_char ? 1 : 0;
  unsigned int cols = 0;
  uint32_t all_single = SINGLE;
  for (unsigned int i = 0; i < len; i++) {
    uint32_t attr = str[i].ch.attr;
    all_single &= attr;
    cols += single_cols(attr, wide_bit);
  }
  if (all_single) return cols;
  cols = 0;
  for (unsigned int i = 0; i < len; i++) cols += cols_of(&str[i]);
  return cols;
}

inline uint32_t cs_field(const vt_char* e) { return (e->ch.attr & CS_MASK) >> CS_SHIFT; }

inline ef_charset charset_of(const vt_char* e) {
  if (e->ch.attr & AREA) {
    return static_cast<ef_charset>((e->ch.attr & CS_BIT8) ? VT_CS_UCS4_POSITIONED : ISO10646_UCS4);
  }
  return static_cast<ef_charset>(cs_field(e));
}

inline bool is_positioned(const vt_char* e) {
  return is_single(e) && ((e->ch.attr & AREA) || cs_field(e) == VT_CS_UCS4_POSITIONED);
}

inline vt_color_t fg_of(const vt_char* e) {
  return static_cast<vt_color_t>(e->ch.attr >> FG_SHIFT);
}
inline vt_color_t bg_of(const vt_char* e) { return static_cast<vt_color_t>(e->ch.attr2 & BG_MASK); }

}  // namespace cellcore
