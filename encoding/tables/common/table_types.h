// Layouts and lookups shared by the charset table modules. Every table is
// constant data; a lookup never writes anything but the caller's ef_char.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <tessel/ef_char.h>

// The mapping functions a module exports; everything else stays hidden.
#define TESSEL_TABLE_EXPORT extern "C" __attribute__((visibility("default")))

namespace tessel::tables {

// One 256-value row of a row table: the elements for the low bytes
// lo..lo+count-1 of the row, at elements[offset..]; count 0 when no value of
// the row is mapped.
struct row_span {
  uint32_t offset;
  uint16_t count;
  uint8_t lo;
};

// Rows indexed by (value >> 8) - first_row, lo..hi the accepted range; the
// rows' elements one after another in one array. Offsets instead of
// pointers: a module's tables need no relocation when it is loaded, so they
// stay shared, read-only pages of the file.
template <class T, size_t Rows, size_t Size>
struct row_table {
  uint32_t first_row;
  uint32_t lo;
  uint32_t hi;
  row_span rows[Rows];
  T elements[Size];
};

// The element for v in rows[] / elements[] of a row table, 0 when v is
// outside the table or unmapped.
template <class T>
constexpr uint32_t row_element(const row_span* rows, const T* elements, uint32_t first_row,
                               uint32_t lo, uint32_t hi, uint32_t v) {
  if (v < lo || v > hi) return 0;
  const row_span& r = rows[(v >> 8) - first_row];
  uint32_t i = (v & 0xFF) - r.lo;  // wraps below lo
  if (i >= r.count) return 0;
  return elements[r.offset + i];
}

// The element for v, 0 when v is outside the table or unmapped. (One body
// per element type, not per table size.)
template <class T, size_t Rows, size_t Size>
constexpr uint32_t row_lookup(const row_table<T, Rows, Size>& t, uint32_t v) {
  return row_element(t.rows, t.elements, t.first_row, t.lo, t.hi, v);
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

// The two mapping functions of a two-byte set held in a pair of row tables
// (ns::to by code, ns::from by code point): ef_map_NAME_to_ucs4 and
// ef_map_ucs4_to_NAME.
#define TESSEL_TABLE_ROW_MAPS(name, ns, to, from, cs)                                          \
  TESSEL_TABLE_EXPORT int ef_map_##name##_to_ucs4(ef_char* dst, uint16_t code) {               \
    return ::tessel::tables::set_ucs4(dst, ::tessel::tables::row_lookup(ns::to, code));        \
  }                                                                                            \
  TESSEL_TABLE_EXPORT int ef_map_ucs4_to_##name(ef_char* dst, uint32_t ucs4) {                 \
    return ::tessel::tables::set_code2(dst, ::tessel::tables::row_lookup(ns::from, ucs4), cs); \
  }
