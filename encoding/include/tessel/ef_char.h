/* The decoded character record, the charset identifiers, the per-character
 * property flags and the byte/integer helpers every codec uses. */
#ifndef TESSEL_EF_CHAR_H
#define TESSEL_EF_CHAR_H

#include <stddef.h>
#include <stdint.h>

#include <tessel/ef_def.h>

EF_BEGIN_DECLS

/* Charset identifiers. ISO 2022 graphic sets are numbered from their final
 * byte F: 94-sets F - 0x30, 96-sets F + 0x10, 94^n-sets F + 0x40; a set
 * announced as revised (ESC & @) adds 0x100. Classification uses the low
 * byte only. The values are stored in terminal cells and must not change. */
typedef enum ef_charset {
  CS_UNKNOWN = -1,

  DEC_SPECIAL = 0x00,
  US_ASCII = 0x12,
  JISX0201_KATA = 0x19,
  JISX0201_ROMAN = 0x1A,

  ISO8859_1_R = 0x51,
  ISO8859_2_R = 0x52,
  ISO8859_3_R = 0x53,
  ISO8859_4_R = 0x54,
  ISO8859_7_R = 0x56,
  ISO8859_6_R = 0x57,
  ISO8859_8_R = 0x58,
  ISO8859_5_R = 0x5C,
  ISO8859_9_R = 0x5D,
  TIS620_2533 = 0x64,
  ISO8859_10_R = 0x66,
  ISO8859_13_R = 0x69,
  TCVN5712_3_1993 = 0x6A,
  ISO8859_14_R = 0x6F,
  ISO8859_15_R = 0x72,
  ISO8859_16_R = 0x76,

  JISC6226_1978 = 0x80,
  GB2312_80 = 0x81,
  JISX0208_1983 = 0x82,
  KSC5601_1987 = 0x83,
  JISX0212_1990 = 0x84,
  CNS11643_1992_1 = 0x87,
  CNS11643_1992_2 = 0x88,
  CNS11643_1992_3 = 0x89,
  CNS11643_1992_4 = 0x8A,
  CNS11643_1992_5 = 0x8B,
  CNS11643_1992_6 = 0x8C,
  CNS11643_1992_7 = 0x8D,
  JISX0213_2000_1 = 0x8F,
  JISX0213_2000_2 = 0x90,

  ISO10646_UCS2 = 0xB0,
  ISO10646_UCS4 = 0xB1,

  VISCII = 0xE0,
  TCVN5712_1_1993 = 0xE1,
  KOI8_R = 0xE2,
  KOI8_U = 0xE3,
  KOI8_T = 0xE4,
  GEORGIAN_PS = 0xE5,
  CP1250 = 0xE6,
  CP1251 = 0xE7,
  CP1252 = 0xE8,
  CP1253 = 0xE9,
  CP1254 = 0xEA,
  CP1255 = 0xEB,
  CP1256 = 0xEC,
  CP1257 = 0xED,
  CP1258 = 0xEE,
  CP874 = 0xEF,
  ISCII_ASSAMESE = 0xF0,
  ISCII_BENGALI = 0xF1,
  ISCII_GUJARATI = 0xF2,
  ISCII_HINDI = 0xF3,
  ISCII_KANNADA = 0xF4,
  ISCII_MALAYALAM = 0xF5,
  ISCII_ORIYA = 0xF6,
  ISCII_PUNJABI = 0xF7,
  ISCII_TAMIL = 0xF8,
  ISCII_TELUGU = 0xF9,

  JISX0208_NEC_EXT = 0x1E0,
  JISX0208_NECIBM_EXT = 0x1E1,
  SJIS_IBM_EXT = 0x1E3,
  UHC = 0x1E4,
  BIG5 = 0x1E5,
  CNS11643_1992_EUCTW_G2 = 0x1E6,
  GBK = 0x1E7,
  JOHAB = 0x1E8,
  HKSCS = 0x1E9
} ef_charset;

/* Identifiers computed from an ISO 2022 final byte (0x30..0x7E). */
#define EF_CS94SB_ID(f) ((ef_charset)((f)-0x30))
#define EF_CS96SB_ID(f) ((ef_charset)((f) + 0x10))
#define EF_CS94MB_ID(f) ((ef_charset)((f) + 0x40))
#define EF_CS_REVISE(cs) ((ef_charset)((cs) + 0x100))

/* Classification by the low byte of the identifier. */
#define EF_CS_IS_94SB(cs) (((cs)&0xFF) <= 0x4E)
#define EF_CS_IS_96SB(cs) (((cs)&0xFF) >= 0x50 && ((cs)&0xFF) <= 0x7F)
#define EF_CS_IS_94MB(cs) (((cs)&0xFF) >= 0x80 && ((cs)&0xFF) <= 0x9F)
#define EF_CS_IS_ISO2022(cs) (((cs)&0xFF) <= 0x9F && ((cs)&0xFF) != 0x4F)
#define EF_CS_IS_ISCII(cs) ((cs) >= ISCII_ASSAMESE && (cs) <= ISCII_TELUGU)

/* Property flags of a character. */
enum { EF_PROP_COMBINING = 0x01, EF_PROP_FULL_WIDTH = 0x02, EF_PROP_AMBIGUOUS_WIDTH = 0x04 };

/* One decoded character: code bytes most significant first (only the first
 * `size` are significant), property flags and charset identifier. */
typedef struct ef_char {
  unsigned char ch[4];
  unsigned char size;
  unsigned char property;
  int16_t cs;
} ef_char;

#ifdef __cplusplus
static_assert(sizeof(ef_char) == 8, "ef_char is 8 bytes");
static_assert(offsetof(ef_char, size) == 4, "ef_char layout");
static_assert(offsetof(ef_char, property) == 5, "ef_char layout");
static_assert(offsetof(ef_char, cs) == 6, "ef_char layout");
#endif

/* Bytes per character of a charset as the ISO 2022 family sees it:
 * 1 or 2 by class for ISO 2022 sets, the fixed size of the few
 * non-ISO-2022 sets a byte stream may switch to, else 0. */
static inline unsigned int ef_charset_char_len(int cs) {
  int low = cs & 0xFF;
  if (cs == CS_UNKNOWN) return 0;
  if (low <= 0x4E || (low >= 0x50 && low <= 0x7F)) return 1;
  if (low >= 0x80 && low <= 0x9F) return 2;
  switch (cs) {
    case ISO10646_UCS2:
    case BIG5:
    case GBK:
      return 2;
    case ISO10646_UCS4:
      return 4;
    case CNS11643_1992_EUCTW_G2:
      return 3;
    case VISCII:
    case KOI8_R:
    case KOI8_U:
      return 1;
    default:
      break;
  }
  if (cs >= ISCII_ASSAMESE && cs <= ISCII_TELUGU) return 1;
  return 0;
}

/* Property flags (EF_PROP_*) of a UCS-4 code point, 0 when it has none. */
EF_EXPORT uint8_t ef_get_ucs_property(uint32_t code);

/* Writes `value` most significant byte first as 1, 2 or 4 bytes (the low
 * bits); returns `bytes`, or null without writing for any other len. */
EF_EXPORT unsigned char *ef_int_to_bytes(unsigned char *bytes, size_t len, uint32_t value);

/* Reads 1, 2 or 4 bytes most significant first; 0 for any other len. */
EF_EXPORT uint32_t ef_bytes_to_int(const unsigned char *bytes, size_t len);

EF_END_DECLS

#endif
