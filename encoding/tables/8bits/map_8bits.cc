// tessel_8bits: the ISO 8859 right halves and TIS-620 (96-sets, 7-bit codes
// 0x20..0x7F), TCVN 5712 VN1, VISCII, KOI8-R/U/T, Georgian-PS, Windows code
// pages 1250 to 1258 and ISCII.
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

template <size_t N>
int pairs_to_ucs4(ef_char* dst, uint16_t code, const pair (&p)[N]) {
  if (!is_96(code)) return 0;
  for (const pair& e : p) {
    if (e.code == code) return set_ucs4(dst, e.ucs4);
  }
  return set_ucs4(dst, code + 0x80u);
}

template <size_t N>
int pairs_from_ucs4(ef_char* dst, uint32_t ucs4, const pair (&p)[N], int cs) {
  for (const pair& e : p) {
    if (e.ucs4 == ucs4) return set_code1(dst, e.code, cs);
  }
  return latin1_rule(dst, ucs4, cs);
}

constexpr pair iso8859_9_pairs[] = {{0x50, 0x011E}, {0x5D, 0x0130}, {0x5E, 0x015E},
                                    {0x70, 0x011F}, {0x7D, 0x0131}, {0x7E, 0x015F}};
constexpr pair iso8859_15_pairs[] = {{0x24, 0x20AC}, {0x26, 0x0160}, {0x28, 0x0161},
                                     {0x34, 0x017D}, {0x38, 0x017E}, {0x3C, 0x0152},
                                     {0x3D, 0x0153}, {0x3E, 0x0178}};

// ISO 8859 parts held as tables: direct array over 0x21..0x7F and a row
// table of the 8-bit bytes.
template <size_t N>
int iso_table_to(ef_char* dst, uint16_t code, const uint16_t (&to)[N]) {
  if (!is_96(code)) return 0;
  return set_ucs4(dst, direct_lookup(to, 0x21, code));
}

int iso_table_from(ef_char* dst, uint32_t ucs4, const row_table<row_u8>& from, int cs) {
  uint32_t byte = row_lookup(from, ucs4);
  return byte ? set_code1(dst, byte - 0x80, cs) : 0;
}

// 8-bit sets: the ASCII rule, then the direct array.
template <size_t N>
int byte_to(ef_char* dst, uint16_t code, const uint16_t (&to)[N], uint32_t first,
            uint16_t same_lo, uint16_t same_hi) {
  if (code >= same_lo && code <= same_hi) return set_ucs4_value(dst, code);
  return set_ucs4(dst, direct_lookup(to, first, code));
}

int byte_from(ef_char* dst, uint32_t ucs4, const row_table<row_u8>& from, int cs) {
  uint32_t byte = row_lookup(from, ucs4);
  return byte ? set_code1(dst, byte, cs) : 0;
}

int koi8_r_search(uint32_t ucs4) {
  long pos = reverse_search(koi8::koi8_r_to, ucs4);
  return pos < 0 ? 0 : static_cast<int>(0x80 + pos);
}

constexpr pair koi8_u_pairs[] = {{0xA4, 0x0454}, {0xA6, 0x0456}, {0xA7, 0x0457},
                                 {0xAD, 0x0491}, {0xB4, 0x0404}, {0xB6, 0x0406},
                                 {0xB7, 0x0407}, {0xBD, 0x0490}};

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
enum iscii_column { BENGALI, GUJARATI, DEVANAGARI, KANNADA, MALAYALAM, ORIYA, GURMUKHI, TAMIL, TELUGU };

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

#define ISO_TABLE(n)                                                                    \
  TESSEL_TABLE_EXPORT int ef_map_iso8859_##n##_r_to_ucs4(ef_char* dst, uint16_t code) { \
    return iso_table_to(dst, code, iso8859::iso8859_##n##_to);                          \
  }                                                                                     \
  TESSEL_TABLE_EXPORT int ef_map_ucs4_to_iso8859_##n##_r(ef_char* dst, uint32_t ucs4) { \
    return iso_table_from(dst, ucs4, iso8859::iso8859_##n##_from, ISO8859_##n##_R);     \
  }
ISO_TABLE(2)
ISO_TABLE(3)
ISO_TABLE(4)
ISO_TABLE(10)
ISO_TABLE(13)
ISO_TABLE(14)
ISO_TABLE(16)
#undef ISO_TABLE

// ISO 8859-5: Cyrillic U+0400 + (code - 0x20), No. sign at 0x70.
TESSEL_TABLE_EXPORT int ef_map_iso8859_5_r_to_ucs4(ef_char* dst, uint16_t code) {
  if (!is_96(code)) return 0;
  if (code == 0x70) return set_ucs4(dst, 0x2116);
  if (code == 0x20 || code == 0x2D || code == 0x7D) return set_ucs4(dst, code + 0x80u);
  return set_ucs4(dst, 0x400u + (code - 0x20));
}
TESSEL_TABLE_EXPORT int ef_map_ucs4_to_iso8859_5_r(ef_char* dst, uint32_t ucs4) {
  if (ucs4 == 0x2116) return set_code1(dst, 0x70, ISO8859_5_R);
  if (ucs4 >= 0x401 && ucs4 <= 0x45F && ucs4 != 0x40D && ucs4 != 0x450 && ucs4 != 0x45D) {
    return set_code1(dst, ucs4 - 0x400 + 0x20, ISO8859_5_R);
  }
  return latin1_rule(dst, ucs4, ISO8859_5_R);
}

// ISO 8859-6: Arabic comma and U+0600 + (code - 0x20) over 0x3B..0x72.
TESSEL_TABLE_EXPORT int ef_map_iso8859_6_r_to_ucs4(ef_char* dst, uint16_t code) {
  if (!is_96(code)) return 0;
  if (code == 0x2C) return set_ucs4(dst, 0x60C);
  if (code >= 0x3B && code <= 0x72) return set_ucs4(dst, 0x600u + (code - 0x20));
  return set_ucs4(dst, code + 0x80u);
}
TESSEL_TABLE_EXPORT int ef_map_ucs4_to_iso8859_6_r(ef_char* dst, uint32_t ucs4) {
  if (ucs4 == 0x60C) return set_code1(dst, 0x2C, ISO8859_6_R);
  if (ucs4 >= 0x61B && ucs4 <= 0x652) return set_code1(dst, ucs4 - 0x600 + 0x20, ISO8859_6_R);
  return latin1_rule(dst, ucs4, ISO8859_6_R);
}

// ISO 8859-7: quotation marks, horizontal bar and Greek at U+0350 + code.
namespace {
constexpr bool iso8859_7_greek(uint32_t code) {
  return (code >= 0x34 && code <= 0x36) || (code >= 0x38 && code <= 0x3A) || code == 0x3C ||
         (code >= 0x3E && code <= 0x7E);
}
}  // namespace
TESSEL_TABLE_EXPORT int ef_map_iso8859_7_r_to_ucs4(ef_char* dst, uint16_t code) {
  if (!is_96(code)) return 0;
  if (code == 0x21) return set_ucs4(dst, 0x2018);
  if (code == 0x22) return set_ucs4(dst, 0x2019);
  if (code == 0x2F) return set_ucs4(dst, 0x2015);
  if (iso8859_7_greek(code)) return set_ucs4(dst, 0x350u + code);
  return set_ucs4(dst, code + 0x80u);
}
TESSEL_TABLE_EXPORT int ef_map_ucs4_to_iso8859_7_r(ef_char* dst, uint32_t ucs4) {
  if (ucs4 == 0x2018) return set_code1(dst, 0x21, ISO8859_7_R);
  if (ucs4 == 0x2019) return set_code1(dst, 0x22, ISO8859_7_R);
  if (ucs4 == 0x2015) return set_code1(dst, 0x2F, ISO8859_7_R);
  if (ucs4 >= 0x384 && ucs4 <= 0x3CE && iso8859_7_greek(ucs4 - 0x350)) {
    return set_code1(dst, ucs4 - 0x350, ISO8859_7_R);
  }
  return latin1_rule(dst, ucs4, ISO8859_7_R);
}

// ISO 8859-8: Hebrew letters, double low line and the direction marks.
TESSEL_TABLE_EXPORT int ef_map_iso8859_8_r_to_ucs4(ef_char* dst, uint16_t code) {
  if (!is_96(code)) return 0;
  if (code == 0x5F) return set_ucs4(dst, 0x2017);
  if (code >= 0x60 && code <= 0x7A) return set_ucs4(dst, 0x5D0u + (code - 0x60));
  if (code == 0x7D) return set_ucs4(dst, 0x200E);
  if (code == 0x7E) return set_ucs4(dst, 0x200F);
  return set_ucs4(dst, code + 0x80u);
}
TESSEL_TABLE_EXPORT int ef_map_ucs4_to_iso8859_8_r(ef_char* dst, uint32_t ucs4) {
  if (ucs4 == 0x2017) return set_code1(dst, 0x5F, ISO8859_8_R);
  if (ucs4 >= 0x5D0 && ucs4 <= 0x5EA) return set_code1(dst, ucs4 - 0x5D0 + 0x60, ISO8859_8_R);
  if (ucs4 == 0x200E) return set_code1(dst, 0x7D, ISO8859_8_R);
  if (ucs4 == 0x200F) return set_code1(dst, 0x7E, ISO8859_8_R);
  return latin1_rule(dst, ucs4, ISO8859_8_R);
}

TESSEL_TABLE_EXPORT int ef_map_iso8859_9_r_to_ucs4(ef_char* dst, uint16_t code) {
  return pairs_to_ucs4(dst, code, iso8859_9_pairs);
}
TESSEL_TABLE_EXPORT int ef_map_ucs4_to_iso8859_9_r(ef_char* dst, uint32_t ucs4) {
  return pairs_from_ucs4(dst, ucs4, iso8859_9_pairs, ISO8859_9_R);
}
TESSEL_TABLE_EXPORT int ef_map_iso8859_15_r_to_ucs4(ef_char* dst, uint16_t code) {
  return pairs_to_ucs4(dst, code, iso8859_15_pairs);
}
TESSEL_TABLE_EXPORT int ef_map_ucs4_to_iso8859_15_r(ef_char* dst, uint32_t ucs4) {
  return pairs_from_ucs4(dst, ucs4, iso8859_15_pairs, ISO8859_15_R);
}

// TIS-620: no-break space and Thai U+0E01..U+0E5F.
TESSEL_TABLE_EXPORT int ef_map_tis620_2533_to_ucs4(ef_char* dst, uint16_t code) {
  if (!is_96(code)) return 0;
  return set_ucs4(dst, code == 0x20 ? 0xA0u : 0xE01u + (code - 0x21));
}
TESSEL_TABLE_EXPORT int ef_map_ucs4_to_tis620_2533(ef_char* dst, uint32_t ucs4) {
  if (ucs4 == 0xA0) return set_code1(dst, 0x20, TIS620_2533);
  if (ucs4 >= 0xE01 && ucs4 <= 0xE5F) return set_code1(dst, ucs4 - 0xDE0, TIS620_2533);
  return 0;
}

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

TESSEL_TABLE_EXPORT int ef_map_viscii_to_ucs4(ef_char* dst, uint16_t code) {
  return byte_to(dst, code, viet::viscii_to, viet::viscii_to_first, 0x20, 0x7E);
}
TESSEL_TABLE_EXPORT int ef_map_ucs4_to_viscii(ef_char* dst, uint32_t ucs4) {
  return byte_from(dst, ucs4, viet::viscii_from, VISCII);
}

// KOI8: the ASCII half is the byte itself.
TESSEL_TABLE_EXPORT int ef_map_koi8_r_to_ucs4(ef_char* dst, uint16_t code) {
  return byte_to(dst, code, koi8::koi8_r_to, koi8::koi8_r_to_first, 0x00, 0x7F);
}
TESSEL_TABLE_EXPORT int ef_map_ucs4_to_koi8_r(ef_char* dst, uint32_t ucs4) {
  int byte = koi8_r_search(ucs4);
  return byte ? set_code1(dst, byte, KOI8_R) : 0;
}
TESSEL_TABLE_EXPORT int ef_map_koi8_u_to_ucs4(ef_char* dst, uint16_t code) {
  for (const pair& e : koi8_u_pairs) {
    if (e.code == code) return set_ucs4(dst, e.ucs4);
  }
  return ef_map_koi8_r_to_ucs4(dst, code);
}
TESSEL_TABLE_EXPORT int ef_map_ucs4_to_koi8_u(ef_char* dst, uint32_t ucs4) {
  for (const pair& e : koi8_u_pairs) {
    if (e.ucs4 == ucs4) return set_code1(dst, e.code, KOI8_U);
  }
  int byte = koi8_r_search(ucs4);
  if (!byte) return 0;
  // The KOI8-R characters at the eight bytes KOI8-U redefines are not KOI8-U.
  for (const pair& e : koi8_u_pairs) {
    if (e.code == byte) return 0;
  }
  return set_code1(dst, byte, KOI8_U);
}
TESSEL_TABLE_EXPORT int ef_map_koi8_t_to_ucs4(ef_char* dst, uint16_t code) {
  return byte_to(dst, code, koi8::koi8_t_to, koi8::koi8_t_to_first, 0x00, 0x7F);
}
TESSEL_TABLE_EXPORT int ef_map_ucs4_to_koi8_t(ef_char* dst, uint32_t ucs4) {
  return byte_from(dst, ucs4, koi8::koi8_t_from, KOI8_T);
}

TESSEL_TABLE_EXPORT int ef_map_georgian_ps_to_ucs4(ef_char* dst, uint16_t code) {
  return byte_to(dst, code, georgian_ps::georgian_ps_to, georgian_ps::georgian_ps_to_first, 0x20,
                 0x7E);
}
TESSEL_TABLE_EXPORT int ef_map_ucs4_to_georgian_ps(ef_char* dst, uint32_t ucs4) {
  return byte_from(dst, ucs4, georgian_ps::georgian_ps_from, GEORGIAN_PS);
}

#define CP125X(n)                                                                         \
  TESSEL_TABLE_EXPORT int ef_map_cp125##n##_to_ucs4(ef_char* dst, uint16_t code) {        \
    return byte_to(dst, code, cp125x::cp125##n##_to, cp125x::cp125##n##_to_first, 0x20,   \
                   0x7E);                                                                 \
  }                                                                                       \
  TESSEL_TABLE_EXPORT int ef_map_ucs4_to_cp125##n(ef_char* dst, uint32_t ucs4) {          \
    return byte_from(dst, ucs4, cp125x::cp125##n##_from, CP125##n);                       \
  }
CP125X(0)
CP125X(1)
CP125X(2)
CP125X(3)
CP125X(4)
CP125X(5)
CP125X(6)
CP125X(7)
CP125X(8)
#undef CP125X

// ISCII: Assamese shares the Bengali column, Punjabi uses Gurmukhi and Hindi
// Devanagari.
#define ISCII(name, col)                                                                \
  TESSEL_TABLE_EXPORT int ef_map_iscii_##name##_to_ucs4(ef_char* dst, uint16_t code) { \
    return iscii_to(dst, code, col);                                                    \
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
      {0x900, DEVANAGARI, ISCII_HINDI}, {0x980, BENGALI, ISCII_BENGALI},
      {0xA00, GURMUKHI, ISCII_PUNJABI}, {0xA80, GUJARATI, ISCII_GUJARATI},
      {0xB00, ORIYA, ISCII_ORIYA},      {0xB80, TAMIL, ISCII_TAMIL},
      {0xC00, TELUGU, ISCII_TELUGU},    {0xC80, KANNADA, ISCII_KANNADA},
      {0xD00, MALAYALAM, ISCII_MALAYALAM}};
  if (ucs4 < 0x900 || ucs4 > 0xD7F) return 0;
  const block& b = blocks[(ucs4 - 0x900) >> 7];
  for (int row = 0; row < 90; row++) {
    if (iscii::iscii_table[row][b.col] == ucs4) return set_code1(dst, 0xA1 + row, b.cs);
  }
  return 0;
}
