// tessel_8bits: the ISO 8859 right halves and TIS-620 (96-sets, 7-bit codes
// 0x20..0x7F), TCVN 5712 VN1, VISCII, KOI8-R/U/T, Georgian-PS, Windows code
// pages 1250 to 1258 and ISCII.
#include <initializer_list>

#include "cp125x_tables.h"
#include "georgian_ps_tables.h"
#include "iscii_table.h"
#include "iso8859_tables.h"
#include "koi8_tables.h"
#include "viet_tables.h"

using namespace tessel::tables;

namespace {

// A 96-set code is 0x20..0x7F; every code a rule does not name is the
// Latin-1 character code + 0x80.
constexpr bool is_96(uint16_t code) { return code >= 0x20 && code <= 0x7F; }

// From-direction fallback of the algorithmic 96-sets: U+00A0..U+00FF.
int latin1_rule(ef_char* dst, uint32_t ucs4, int cs) {
  if (ucs4 < 0xA0 || ucs4 > 0xFF) return 0;
  return set_code1(dst, ucs4 - 0x80, cs);
}

struct pair {
  uint8_t code;
  uint16_t ucs4;
};

// ISO 8859 parts held as tables: direct array over 0x20..0x7F and a row
// table of the 8-bit bytes.
template <size_t N>
int iso_table_to(ef_char* dst, uint16_t code, const uint16_t (&to)[N]) {
  if (!is_96(code)) return 0;
  return set_ucs4(dst, direct_lookup(to, 0x20, code));
}

// The 96-set code of a byte the row table gave, 0 (none) failing.
int iso_table_code(ef_char* dst, uint32_t byte, int cs) {
  return byte ? set_code1(dst, byte - 0x80, cs) : 0;
}

// 8-bit sets: the ASCII rule, then the direct array.
template <size_t N>
int byte_to(ef_char* dst, uint16_t code, const uint16_t (&to)[N], uint32_t first, uint16_t same_lo,
            uint16_t same_hi) {
  if (code >= same_lo && code <= same_hi) return set_ucs4_value(dst, code);
  return set_ucs4(dst, direct_lookup(to, first, code));
}

// The byte a row table gave, 0 (none) failing.
int byte_code(ef_char* dst, uint32_t byte, int cs) { return byte ? set_code1(dst, byte, cs) : 0; }

int tcvn1_to(ef_char* dst, uint16_t code) {
  return byte_to(dst, code, viet::tcvn5712_1_to, viet::tcvn5712_1_to_first, 0x20, 0x7F);
}

// Byte of VN1 for ucs4, 0 if none.
uint32_t tcvn1_byte(uint32_t ucs4) {
  uint32_t byte = row_lookup(viet::tcvn5712_1_from, ucs4);
  if (!byte && ucs4 >= 0x20 && ucs4 <= 0x7F) byte = ucs4;
  return byte;
}

// ISCII columns in table order and the charset each block maps to.
enum iscii_column {
  BENGALI,
  GUJARATI,
  DEVANAGARI,
  KANNADA,
  MALAYALAM,
  ORIYA,
  GURMUKHI,
  TAMIL,
  TELUGU
};

int iscii_to(ef_char* dst, uint16_t code, iscii_column col) {
  if (code <= 0x9F) return set_ucs4_value(dst, code);
  if (code < 0xA1 || code > 0xFA) return 0;
  return set_ucs4(dst, iscii::iscii_table[code - 0xA1][col]);
}

}  // namespace

// ISO 8859-1: the whole right half.
TESSEL_TABLE_EXPORT int ef_map_iso8859_1_r_to_ucs4(ef_char* dst, uint16_t code) {
  return is_96(code) ? set_ucs4(dst, code + 0x80u) : 0;
}
TESSEL_TABLE_EXPORT int ef_map_ucs4_to_iso8859_1_r(ef_char* dst, uint32_t ucs4) {
  return latin1_rule(dst, ucs4, ISO8859_1_R);
}

#define ISO_TABLE(n)                                                                            \
  TESSEL_TABLE_EXPORT int ef_map_iso8859_##n##_r_to_ucs4(ef_char* dst, uint16_t code) {         \
    return iso_table_to(dst, code, iso8859::iso8859_##n##_to);                                  \
  }                                                                                             \
  TESSEL_TABLE_EXPORT int ef_map_ucs4_to_iso8859_##n##_r(ef_char* dst, uint32_t ucs4) {         \
    return iso_table_code(dst, row_lookup(iso8859::iso8859_##n##_from, ucs4), ISO8859_##n##_R); \
  }
ISO_TABLE(2)
ISO_TABLE(3)
ISO_TABLE(4)
ISO_TABLE(10)
ISO_TABLE(13)
ISO_TABLE(14)
ISO_TABLE(16)
#undef ISO_TABLE

// ISO 8859-5..-9, -15 and TIS-620, position for position: each 96-set
// code 0x20..0x7F holds the code point its standard assigns to byte code +
// 0x80, or 0 where the standard assigns nothing. The from-direction is the
// inverse, so a character a part does not hold is never written.
namespace {

struct right_half {
  uint16_t u[96];
};

constexpr right_half latin1_with(std::initializer_list<pair> changes) {
  right_half h{};
  for (unsigned i = 0; i < 96; i++) h.u[i] = static_cast<uint16_t>(0xA0 + i);
  for (const pair& e : changes) h.u[e.code - 0x20] = e.ucs4;
  return h;
}

// Cyrillic U+0400 + (code - 0x20), with no-break space, soft hyphen, the
// numero sign and the section sign.
constexpr right_half iso8859_5_half() {
  right_half h{};
  for (unsigned c = 0x20; c <= 0x7F; c++) h.u[c - 0x20] = static_cast<uint16_t>(0x400 + (c - 0x20));
  h.u[0x00] = 0xA0;
  h.u[0x0D] = 0xAD;
  h.u[0x50] = 0x2116;
  h.u[0x5D] = 0xA7;
  return h;
}

constexpr right_half iso8859_6_half() {
  right_half h{};
  h.u[0x00] = 0xA0;
  h.u[0x04] = 0xA4;
  h.u[0x0C] = 0x60C;
  h.u[0x0D] = 0xAD;
  h.u[0x1B] = 0x61B;
  h.u[0x1F] = 0x61F;
  for (unsigned c = 0x41; c <= 0x5A; c++) h.u[c - 0x20] = static_cast<uint16_t>(0x621 + (c - 0x41));
  for (unsigned c = 0x60; c <= 0x72; c++) h.u[c - 0x20] = static_cast<uint16_t>(0x640 + (c - 0x60));
  return h;
}

// The 2003 edition: the 1987 one with the euro sign (A4), the drachma sign
// (A5) and the ypogegrammeni (AA) added.
constexpr right_half iso8859_7_half() {
  right_half h{};
  constexpr pair named[] = {
      {0x20, 0xA0}, {0x21, 0x2018}, {0x22, 0x2019}, {0x23, 0xA3}, {0x24, 0x20AC}, {0x25, 0x20AF},
      {0x26, 0xA6}, {0x27, 0xA7},   {0x28, 0xA8},   {0x29, 0xA9}, {0x2A, 0x37A},  {0x2B, 0xAB},
      {0x2C, 0xAC}, {0x2D, 0xAD},   {0x2F, 0x2015}, {0x30, 0xB0}, {0x31, 0xB1},   {0x32, 0xB2},
      {0x33, 0xB3}, {0x37, 0xB7},   {0x3B, 0xBB},   {0x3D, 0xBD}};
  for (const pair& e : named) h.u[e.code - 0x20] = e.ucs4;
  for (unsigned c = 0x34; c <= 0x7E; c++) {
    bool greek = (c >= 0x34 && c <= 0x36) || (c >= 0x38 && c <= 0x3A) || c == 0x3C ||
                 (c >= 0x3E && c != 0x52);
    if (greek) h.u[c - 0x20] = static_cast<uint16_t>(0x350 + c);
  }
  return h;
}

constexpr right_half iso8859_8_half() {
  right_half h{};
  h.u[0x00] = 0xA0;
  for (unsigned c = 0x22; c <= 0x3E; c++) h.u[c - 0x20] = static_cast<uint16_t>(0x80 + c);
  h.u[0x0A] = 0xD7;
  h.u[0x1A] = 0xF7;
  h.u[0x3F] = 0x2017;
  for (unsigned c = 0x60; c <= 0x7A; c++) h.u[c - 0x20] = static_cast<uint16_t>(0x5D0 + (c - 0x60));
  h.u[0x5D] = 0x200E;
  h.u[0x5E] = 0x200F;
  return h;
}

// TIS-620 with the no-break space of ISO 8859-11 at 0xA0; 0xDB..0xDE and
// 0xFC..0xFF are empty.
constexpr right_half tis620_half() {
  right_half h{};
  h.u[0x00] = 0xA0;
  for (unsigned c = 0x21; c <= 0x5A; c++) h.u[c - 0x20] = static_cast<uint16_t>(0xE01 + (c - 0x21));
  for (unsigned c = 0x5F; c <= 0x7B; c++) h.u[c - 0x20] = static_cast<uint16_t>(0xE3F + (c - 0x5F));
  return h;
}

constexpr right_half iso8859_5 = iso8859_5_half();
constexpr right_half iso8859_6 = iso8859_6_half();
constexpr right_half iso8859_7 = iso8859_7_half();
constexpr right_half iso8859_8 = iso8859_8_half();
constexpr right_half iso8859_9 = latin1_with({{0x50, 0x011E},
                                              {0x5D, 0x0130},
                                              {0x5E, 0x015E},
                                              {0x70, 0x011F},
                                              {0x7D, 0x0131},
                                              {0x7E, 0x015F}});
constexpr right_half iso8859_15 = latin1_with({{0x24, 0x20AC},
                                               {0x26, 0x0160},
                                               {0x28, 0x0161},
                                               {0x34, 0x017D},
                                               {0x38, 0x017E},
                                               {0x3C, 0x0152},
                                               {0x3D, 0x0153},
                                               {0x3E, 0x0178}});
constexpr right_half tis620 = tis620_half();

int half_to(ef_char* dst, uint16_t code, const right_half& h) {
  return is_96(code) ? set_ucs4(dst, h.u[code - 0x20]) : 0;
}

int half_from(ef_char* dst, uint32_t ucs4, const right_half& h, int cs) {
  if (ucs4 == 0 || ucs4 > 0xFFFF) return 0;
  for (unsigned i = 0; i < 96; i++) {
    if (h.u[i] == ucs4) return set_code1(dst, 0x20 + i, cs);
  }
  return 0;
}

}  // namespace

#define ISO_HALF(name, half, cs)                                                 \
  TESSEL_TABLE_EXPORT int ef_map_##name##_to_ucs4(ef_char* dst, uint16_t code) { \
    return half_to(dst, code, half);                                             \
  }                                                                              \
  TESSEL_TABLE_EXPORT int ef_map_ucs4_to_##name(ef_char* dst, uint32_t ucs4) {   \
    return half_from(dst, ucs4, half, cs);                                       \
  }
ISO_HALF(iso8859_5_r, iso8859_5, ISO8859_5_R)
ISO_HALF(iso8859_6_r, iso8859_6, ISO8859_6_R)
ISO_HALF(iso8859_7_r, iso8859_7, ISO8859_7_R)
ISO_HALF(iso8859_8_r, iso8859_8, ISO8859_8_R)
ISO_HALF(iso8859_9_r, iso8859_9, ISO8859_9_R)
ISO_HALF(iso8859_15_r, iso8859_15, ISO8859_15_R)
ISO_HALF(tis620_2533, tis620, TIS620_2533)
#undef ISO_HALF

// TCVN 5712:1993 VN1 and its right half as a 96-set.
TESSEL_TABLE_EXPORT int ef_map_tcvn5712_1_1993_to_ucs4(ef_char* dst, uint16_t code) {
  return tcvn1_to(dst, code);
}
TESSEL_TABLE_EXPORT int ef_map_ucs4_to_tcvn5712_1_1993(ef_char* dst, uint32_t ucs4) {
  uint32_t byte = tcvn1_byte(ucs4);
  return byte ? set_code1(dst, byte, TCVN5712_1_1993) : 0;
}
TESSEL_TABLE_EXPORT int ef_map_tcvn5712_3_1993_to_ucs4(ef_char* dst, uint16_t code) {
  return is_96(code) ? tcvn1_to(dst, code + 0x80) : 0;
}
TESSEL_TABLE_EXPORT int ef_map_ucs4_to_tcvn5712_3_1993(ef_char* dst, uint32_t ucs4) {
  uint32_t byte = tcvn1_byte(ucs4);
  return byte >= 0xA0 ? set_code1(dst, byte - 0x80, TCVN5712_3_1993) : 0;
}

// 8-bit sets held as a direct array (ns::table_to, from ns::table_to_first)
// and a row table (ns::table_from); the bytes lo..hi are their code points.
#define BYTE_TABLE(name, ns, table, lo, hi, cs)                                  \
  TESSEL_TABLE_EXPORT int ef_map_##name##_to_ucs4(ef_char* dst, uint16_t code) { \
    return byte_to(dst, code, ns::table##_to, ns::table##_to_first, lo, hi);     \
  }                                                                              \
  TESSEL_TABLE_EXPORT int ef_map_ucs4_to_##name(ef_char* dst, uint32_t ucs4) {   \
    return byte_code(dst, row_lookup(ns::table##_from, ucs4), cs);               \
  }
BYTE_TABLE(viscii, viet, viscii, 0x20, 0x7E, VISCII)
// KOI8: the ASCII half is the byte itself.
BYTE_TABLE(koi8_r, koi8, koi8_r, 0x00, 0x7F, KOI8_R)
BYTE_TABLE(koi8_u, koi8, koi8_u, 0x00, 0x7F, KOI8_U)
BYTE_TABLE(koi8_t, koi8, koi8_t, 0x00, 0x7F, KOI8_T)
BYTE_TABLE(georgian_ps, georgian_ps, georgian_ps, 0x20, 0x7E, GEORGIAN_PS)
BYTE_TABLE(cp1250, cp125x, cp1250, 0x20, 0x7E, CP1250)
BYTE_TABLE(cp1251, cp125x, cp1251, 0x20, 0x7E, CP1251)
BYTE_TABLE(cp1252, cp125x, cp1252, 0x20, 0x7E, CP1252)
BYTE_TABLE(cp1253, cp125x, cp1253, 0x20, 0x7E, CP1253)
BYTE_TABLE(cp1254, cp125x, cp1254, 0x20, 0x7E, CP1254)
BYTE_TABLE(cp1255, cp125x, cp1255, 0x20, 0x7E, CP1255)
BYTE_TABLE(cp1256, cp125x, cp1256, 0x20, 0x7E, CP1256)
BYTE_TABLE(cp1257, cp125x, cp1257, 0x20, 0x7E, CP1257)
BYTE_TABLE(cp1258, cp125x, cp1258, 0x20, 0x7E, CP1258)
#undef BYTE_TABLE

// ISCII: Assamese shares the Bengali column, Punjabi uses Gurmukhi and Hindi
// Devanagari.
#define ISCII(name, col)                                                               \
  TESSEL_TABLE_EXPORT int ef_map_iscii_##name##_to_ucs4(ef_char* dst, uint16_t code) { \
    return iscii_to(dst, code, col);                                                   \
  }
ISCII(assamese, BENGALI)
ISCII(bengali, BENGALI)
ISCII(gujarati, GUJARATI)
ISCII(hindi, DEVANAGARI)
ISCII(kannada, KANNADA)
ISCII(malayalam, MALAYALAM)
ISCII(oriya, ORIYA)
ISCII(punjabi, GURMUKHI)
ISCII(tamil, TAMIL)
ISCII(telugu, TELUGU)
#undef ISCII

TESSEL_TABLE_EXPORT int ef_map_ucs4_to_iscii(ef_char* dst, uint32_t ucs4) {
  struct block {
    uint32_t first;
    iscii_column col;
    int cs;
  };
  static constexpr block blocks[] = {
      {0x900, DEVANAGARI, ISCII_HINDI},   {0x980, BENGALI, ISCII_BENGALI},
      {0xA00, GURMUKHI, ISCII_PUNJABI},   {0xA80, GUJARATI, ISCII_GUJARATI},
      {0xB00, ORIYA, ISCII_ORIYA},        {0xB80, TAMIL, ISCII_TAMIL},
      {0xC00, TELUGU, ISCII_TELUGU},      {0xC80, KANNADA, ISCII_KANNADA},
      {0xD00, MALAYALAM, ISCII_MALAYALAM}};
  if (ucs4 < 0x900 || ucs4 > 0xD7F) return 0;
  const block& b = blocks[(ucs4 - 0x900) >> 7];
  for (int row = 0; row < 90; row++) {
    if (iscii::iscii_table[row][b.col] == ucs4) return set_code1(dst, 0xA1 + row, b.cs);
  }
  return 0;
}
