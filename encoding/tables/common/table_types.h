// Layouts and lookups shared by the charset table modules. Every table is
// constant data; a lookup never writes anything but the caller's ef_char.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <tessel/ef_char.h>

// The mapping functions a module exports; everything else stays hidden.
#define TESSEL_TABLE_EXPORT extern "C" __attribute__((visibility("default")))

namespace tessel::tables {

// One 256-value row: the elements for values range[0]..range[1], or a null
// elements pointer when no value of the row is mapped.
struct row_u32 {
  const uint32_t* elements;
  const uint32_t* range;
};
struct row_u16 {
  const uint16_t* elements;
  const uint32_t* range;
};
struct row_u8 {
  const uint8_t* elements;
  const uint32_t* range;
};

// Rows indexed by (value >> 8) - first_row; lo..hi is the accepted range.
template <class Row>
struct row_table {
  const Row* rows;
  uint32_t first_row;
  uint32_t lo;
  uint32_t hi;
};

// The element for v, 0 when v is outside the table or unmapped.
template <class Row>
constexpr uint32_t row_lookup(const row_table<Row>& t, uint32_t v) {
  if (v < t.lo || v > t.hi) return 0;
  const Row& r = t.rows[(v >> 8) - t.first_row];
  if (!r.elements || v < r.range[0] || v > r.range[1]) return 0;
  return r.elements[(v & 0xFF) - (r.range[0] & 0xFF)];
}

// The element of a direct array starting at code `first`, 0 outside it.
template <size_t N>
constexpr uint32_t direct_lookup(const uint16_t (&a)[N], uint32_t first, uint32_t code) {
  if (code < first || code - first >= N) return 0;
  return a[code - first];
}

// Position of the first element equal to ucs4 (zero never matches), or -1.
template <size_t N>
constexpr long reverse_search(const uint16_t (&a)[N], uint32_t ucs4) {
  if (ucs4 == 0 || ucs4 > 0xFFFF) return -1;
  for (size_t i = 0; i < N; i++) {
    if (a[i] == ucs4) return static_cast<long>(i);
  }
  return -1;
}

// Fills dst with a UCS-4 code point that a rule gives (U+0000 included).
inline int set_ucs4_value(ef_char* dst, uint32_t ucs4) {
  dst->ch[0] = static_cast<unsigned char>(ucs4 >> 24);
  dst->ch[1] = static_cast<unsigned char>(ucs4 >> 16);
  dst->ch[2] = static_cast<unsigned char>(ucs4 >> 8);
  dst->ch[3] = static_cast<unsigned char>(ucs4);
  dst->size = 4;
  dst->property = 0;
  dst->cs = ISO10646_UCS4;
  return 1;
}

// Fills dst with a table's UCS-4 result; 0 (no mapping) leaves dst alone
// and fails.
inline int set_ucs4(ef_char* dst, uint32_t ucs4) { return ucs4 ? set_ucs4_value(dst, ucs4) : 0; }

// Fills dst with a one-byte code of charset cs.
inline int set_code1(ef_char* dst, uint32_t code, int cs) {
  dst->ch[0] = static_cast<unsigned char>(code);
  dst->size = 1;
  dst->property = 0;
  dst->cs = static_cast<int16_t>(cs);
  return 1;
}

// Fills dst with a two-byte code of charset cs; 0 fails.
inline int set_code2(ef_char* dst, uint32_t code, int cs) {
  if (code == 0) return 0;
  dst->ch[0] = static_cast<unsigned char>(code >> 8);
  dst->ch[1] = static_cast<unsigned char>(code);
  dst->size = 2;
  dst->property = 0;
  dst->cs = static_cast<int16_t>(cs);
  return 1;
}

}  // namespace tessel::tables
