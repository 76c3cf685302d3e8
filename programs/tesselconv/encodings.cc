// The encoding-name table of tesselconv. To add an encoding, include its
// constructors' header and add one line to the table below.
#include "encodings.h"

#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include <tessel/ef_utf16_conv.h>
#include <tessel/ef_utf16_parser.h>
#include <tessel/ef_utf32_conv.h>
#include <tessel/ef_utf32_parser.h>
#include <tessel/ef_utf8_conv.h>
#include <tessel/ef_utf8_parser.h>
#include <tessel/ef_euccn_conv.h>
#include <tessel/ef_euccn_parser.h>
#include <tessel/ef_eucjp_conv.h>
#include <tessel/ef_eucjp_parser.h>
#include <tessel/ef_euckr_conv.h>
#include <tessel/ef_euckr_parser.h>
#include <tessel/ef_euctw_conv.h>
#include <tessel/ef_euctw_parser.h>
#include <tessel/ef_iso2022_parser.h>
#include <tessel/ef_iso2022cn_conv.h>
#include <tessel/ef_iso2022cn_parser.h>
#include <tessel/ef_iso2022jp_conv.h>
#include <tessel/ef_iso2022jp_parser.h>
#include <tessel/ef_iso2022kr_conv.h>
#include <tessel/ef_iso2022kr_parser.h>
#include <tessel/ef_xct_conv.h>
#include <tessel/ef_xct_parser.h>
#include <tessel/ef_sjis_conv.h>
#include <tessel/ef_sjis_parser.h>
#include <tessel/ef_big5_conv.h>
#include <tessel/ef_big5_parser.h>
#include <tessel/ef_gbk_conv.h>
#include <tessel/ef_gbk_parser.h>
#include <tessel/ef_gb18030_2000_conv.h>
#include <tessel/ef_gb18030_2000_parser.h>
#include <tessel/ef_uhc_conv.h>
#include <tessel/ef_uhc_parser.h>
#include <tessel/ef_johab_conv.h>
#include <tessel/ef_johab_parser.h>
#include <tessel/ef_hz_conv.h>
#include <tessel/ef_hz_parser.h>
#include <tessel/ef_8bit_conv.h>
#include <tessel/ef_8bit_parser.h>
#include <tessel/ef_iscii_conv.h>
#include <tessel/ef_iscii_parser.h>
#include <tessel/ef_iso8859_conv.h>
#include <tessel/ef_iso8859_parser.h>
#include <tessel/ef_tis620_conv.h>
#include <tessel/ef_tis620_parser.h>
#include <tessel/ef_tcvn5712_conv.h>
#include <tessel/ef_tcvn5712_parser.h>

namespace tesselconv {
namespace {

// Little-endian UTF-32 output: libtessel's UTF-32 converter (big-endian,
// with a byte-order mark) with every 32-bit unit swapped.
struct swapped_conv {
  ef_conv base;
  ef_conv *inner;
};

void swapped_init(ef_conv *conv) {
  ef_conv *inner = reinterpret_cast<swapped_conv *>(conv)->inner;
  inner->init(inner);
}
void swapped_destroy(ef_conv *conv) {
  ef_conv *inner = reinterpret_cast<swapped_conv *>(conv)->inner;
  inner->destroy(inner);
  free(conv);
}
size_t swapped_convert(ef_conv *conv, unsigned char *dst, size_t size, ef_parser *parser) {
  ef_conv *inner = reinterpret_cast<swapped_conv *>(conv)->inner;
  inner->illegal_char = conv->illegal_char;
  size_t n = inner->convert(inner, dst, size, parser);
  for (size_t i = 0; i + 4 <= n; i += 4) {
    unsigned char a = dst[i], b = dst[i + 1];
    dst[i] = dst[i + 3], dst[i + 1] = dst[i + 2], dst[i + 2] = b, dst[i + 3] = a;
  }
  return n;
}
ef_conv *utf32le_conv_new(void) {
  swapped_conv *c = static_cast<swapped_conv *>(calloc(1, sizeof(swapped_conv)));
  if (!c) return nullptr;
  if (!(c->inner = ef_utf32_conv_new())) {
    free(c);
    return nullptr;
  }
  c->base.init = swapped_init;
  c->base.destroy = swapped_destroy;
  c->base.convert = swapped_convert;
  c->base.illegal_char = nullptr;
  return &c->base;
}

// name, aliases, parser, converter, note
const encoding table[] = {
    {"UTF-8", "UTF8", ef_utf8_parser_new, ef_utf8_conv_new, "Unicode, forms of up to six bytes"},
    {"UTF-16", "UTF16", ef_utf16_parser_new, ef_utf16_conv_new,
     "reads big-endian unless a byte-order mark says otherwise; writes big-endian, no mark"},
    {"UTF-16BE", "UTF16BE", ef_utf16_parser_new, ef_utf16_conv_new, "big-endian, no mark written"},
    {"UTF-16LE", "UTF16LE", ef_utf16le_parser_new, ef_utf16le_conv_new, "little-endian, no mark written"},
    {"UTF-32", "UTF32 UCS-4", ef_utf32_parser_new, ef_utf32_conv_new,
     "reads big-endian unless a byte-order mark says otherwise; writes big-endian after a mark"},
    {"UTF-32BE", "UTF32BE UCS-4BE", ef_utf32_parser_new, ef_utf32_conv_new, "big-endian, written after a mark"},
    {"UTF-32LE", "UTF32LE UCS-4LE", ef_utf32le_parser_new, utf32le_conv_new, "little-endian, written after a mark"},
    // The ISO 2022 family.
    {"EUC-JP", "EUCJP EUC_JP CSEUCPKDFMTJAPANESE UJIS", ef_eucjp_parser_new, ef_eucjp_conv_new,
     "JIS X 0208 in GR, kana by SS2, JIS X 0212 by SS3"},
    {"EUC-JISX0213", "EUCJISX0213", ef_eucjisx0213_parser_new, ef_eucjisx0213_conv_new,
     "JIS X 0213 plane 1 in GR, kana by SS2, plane 2 by SS3"},
    {"EUC-KR", "EUCKR CSEUCKR", ef_euckr_parser_new, ef_euckr_conv_new, "KS C 5601 in GR"},
    {"EUC-CN", "EUCCN GB2312 CSGB2312", ef_euccn_parser_new, ef_euccn_conv_new, "GB 2312 in GR"},
    {"EUC-TW", "EUCTW CSEUCTW", ef_euctw_parser_new, ef_euctw_conv_new,
     "CNS 11643 plane 1 in GR, planes 2 to 7 by SS2 and a plane byte"},
    {"ISO-2022-JP", "CSISO2022JP ISO2022JP JIS", ef_iso2022jp_7_parser_new, ef_iso2022jp_7_conv_new,
     "7-bit; ASCII, JIS X 0201, JIS C 6226, JIS X 0208, JIS X 0212"},
    {"ISO-2022-JP-8", "ISO2022JP8", ef_iso2022jp_8_parser_new, ef_iso2022jp_8_conv_new,
     "ISO-2022-JP with JIS X 0201 kana in GR"},
    {"ISO-2022-JP-2", "CSISO2022JP2 ISO2022JP2", ef_iso2022jp2_parser_new, ef_iso2022jp2_conv_new,
     "adds GB 2312, KS C 5601 and Latin-1/Greek by G2"},
    {"ISO-2022-JP-3", "ISO2022JP3", ef_iso2022jp3_parser_new, ef_iso2022jp3_conv_new,
     "JIS X 0213 planes 1 and 2"},
    {"ISO-2022-KR", "CSISO2022KR ISO2022KR", ef_iso2022kr_parser_new, ef_iso2022kr_conv_new,
     "KS C 5601 by SO, designated once at the start"},
    {"ISO-2022-CN", "CSISO2022CN ISO2022CN", ef_iso2022cn_parser_new, ef_iso2022cn_conv_new,
     "GB 2312 and CNS 11643 planes 1 and 2; designations repeated after each line"},
    {"COMPOUND_TEXT", "CTEXT X-COMPOUND-TEXT", ef_xct_parser_new, ef_xct_conv_new,
     "X compound text with extended segments; Chinese sets follow the locale"},
    {"COMPOUND_TEXT-BIG5", "CTEXT-BIG5", ef_xct_parser_new, ef_xct_big5_buggy_conv_new,
     "compound text writing Big5 segments with the duplicated header"},
    {"ISO-2022", "ISO2022", ef_iso2022_parser_new, nullptr, "any ISO 2022 stream, nothing designated at the start"},
    // CJK multi-byte encodings outside ISO 2022.
    {"SHIFT_JIS", "SJIS SHIFT-JIS MS_KANJI CSSHIFTJIS", ef_sjis_parser_new, ef_sjis_conv_new,
     "JIS X 0208 with the NEC row 13, the NEC-selected IBM rows and the IBM rows FA..FC (elsewhere SHIFT_JIS is often plain JIS X 0208)"},
    {"SHIFT_JISX0213", "SJISX0213 SHIFT_JIS-2004", ef_sjisx0213_parser_new, ef_sjisx0213_conv_new,
     "JIS X 0213 planes 1 and 2; leads FD..FF read as nothing"},
    {"BIG5", "BIG-5 BIG-FIVE CN-BIG5 CSBIG5", ef_big5_parser_new, ef_big5_conv_new,
     "reads Big5; writes with the Big5-HKSCS converter, so Hong Kong characters are written too (elsewhere BIG5 writes none)"},
    {"BIG5-HKSCS", "BIG5HKSCS", ef_big5hkscs_parser_new, ef_big5hkscs_conv_new,
     "Big5 with the HKSCS areas; Unicode prefers HKSCS in a zh_HK locale"},
    {"GBK", "CP936 WINDOWS-936", ef_gbk_parser_new, ef_gbk_conv_new,
     "GB 2312 extended; the byte 0x80 reads as itself"},
    {"GB18030", "GB18030-2000", ef_gb18030_2000_parser_new, ef_gb18030_2000_conv_new,
     "the 2000 edition: GBK plus four-byte forms for the rest of Unicode (A8 BC is U+E7C7, unlike the 2005 edition)"},
    {"UHC", "CP949 WINDOWS-949", ef_uhc_parser_new, ef_uhc_conv_new,
     "Unified Hangul Code: KS C 5601 plus every Hangul syllable"},
    {"JOHAB", "CP1361", ef_johab_parser_new, ef_johab_conv_new,
     "Hangul by combination, symbols and hanja by the KS C 5601-1992 annex 3 rule"},
    {"HZ", "HZ-GB-2312", ef_hz_parser_new, ef_hz_conv_new,
     "GB 2312 between ~{ and ~}, ~~ for a tilde"},
    // 8-bit code pages and ISCII.
    {"KOI8-R", "KOI8R CSKOI8R", ef_koi8_r_parser_new, ef_koi8_r_conv_new,
     "Russian"},
    {"KOI8-U", "KOI8U", ef_koi8_u_parser_new, ef_koi8_u_conv_new,
     "Ukrainian"},
    {"KOI8-T", "KOI8T", ef_koi8_t_parser_new, ef_koi8_t_conv_new,
     "Tajik"},
    {"GEORGIAN-PS", "GEORGIANPS", ef_georgian_ps_parser_new, ef_georgian_ps_conv_new,
     "Georgian"},
    {"CP1250", "WINDOWS-1250", ef_cp1250_parser_new, ef_cp1250_conv_new,
     "Windows code page, Central European"},
    {"CP1251", "WINDOWS-1251", ef_cp1251_parser_new, ef_cp1251_conv_new,
     "Windows code page, Cyrillic"},
    {"CP1252", "WINDOWS-1252", ef_cp1252_parser_new, ef_cp1252_conv_new,
     "Windows code page, Western European"},
    {"CP1253", "WINDOWS-1253", ef_cp1253_parser_new, ef_cp1253_conv_new,
     "Windows code page, Greek"},
    {"CP1254", "WINDOWS-1254", ef_cp1254_parser_new, ef_cp1254_conv_new,
     "Windows code page, Turkish"},
    {"CP1255", "WINDOWS-1255", ef_cp1255_parser_new, ef_cp1255_conv_new,
     "Windows code page, Hebrew"},
    {"CP1256", "WINDOWS-1256", ef_cp1256_parser_new, ef_cp1256_conv_new,
     "Windows code page, Arabic"},
    {"CP1257", "WINDOWS-1257", ef_cp1257_parser_new, ef_cp1257_conv_new,
     "Windows code page, Baltic"},
    {"CP1258", "WINDOWS-1258", ef_cp1258_parser_new, ef_cp1258_conv_new,
     "Windows code page, Vietnamese (combining accents as separate bytes)"},
    {"CP874", "WINDOWS-874", ef_cp874_parser_new, ef_cp874_conv_new,
     "Windows Thai; the Thai marks read as combining"},
    {"VISCII", "CSVISCII", ef_viscii_parser_new, ef_viscii_conv_new,
     "Vietnamese; six capitals on the bytes 02 05 06 14 19 1E"},
    {"ISCII-ASM", "ISCII-ASSAMESE", ef_iscii_assamese_parser_new, ef_iscii_assamese_conv_new,
     "ISCII for one script, one byte a character (no ATR or EXT switching)"},
    {"ISCII-BNG", "ISCII-BENGALI", ef_iscii_bengali_parser_new, ef_iscii_bengali_conv_new,
     "ISCII for one script, one byte a character (no ATR or EXT switching)"},
    {"ISCII-GJR", "ISCII-GUJARATI", ef_iscii_gujarati_parser_new, ef_iscii_gujarati_conv_new,
     "ISCII for one script, one byte a character (no ATR or EXT switching)"},
    {"ISCII-DEV", "ISCII-HINDI ISCII-DEVANAGARI ISCII", ef_iscii_hindi_parser_new, ef_iscii_hindi_conv_new,
     "ISCII for one script, one byte a character (no ATR or EXT switching)"},
    {"ISCII-KND", "ISCII-KANNADA", ef_iscii_kannada_parser_new, ef_iscii_kannada_conv_new,
     "ISCII for one script, one byte a character (no ATR or EXT switching)"},
    {"ISCII-MLM", "ISCII-MALAYALAM", ef_iscii_malayalam_parser_new, ef_iscii_malayalam_conv_new,
     "ISCII for one script, one byte a character (no ATR or EXT switching)"},
    {"ISCII-ORI", "ISCII-ORIYA", ef_iscii_oriya_parser_new, ef_iscii_oriya_conv_new,
     "ISCII for one script, one byte a character (no ATR or EXT switching)"},
    {"ISCII-PNJ", "ISCII-PUNJABI ISCII-GURMUKHI", ef_iscii_punjabi_parser_new, ef_iscii_punjabi_conv_new,
     "ISCII for one script, one byte a character (no ATR or EXT switching)"},
    {"ISCII-TML", "ISCII-TAMIL", ef_iscii_tamil_parser_new, ef_iscii_tamil_conv_new,
     "ISCII for one script, one byte a character (no ATR or EXT switching)"},
    {"ISCII-TLG", "ISCII-TELUGU", ef_iscii_telugu_parser_new, ef_iscii_telugu_conv_new,
     "ISCII for one script, one byte a character (no ATR or EXT switching)"},
    // Single-byte ISO 2022 structures: ASCII and a 96-set in GR.
    {"ISO-8859-1", "LATIN1 L1 ISO8859-1 ISO_8859-1", ef_iso8859_1_parser_new, ef_iso8859_1_conv_new,
     "read as ISO 2022: escape sequences switch sets; 80..9F are control characters"},
    {"ISO-8859-2", "LATIN2 L2 ISO8859-2", ef_iso8859_2_parser_new, ef_iso8859_2_conv_new,
     "read as ISO 2022: escape sequences switch sets; 80..9F are control characters"},
    {"ISO-8859-3", "LATIN3 L3 ISO8859-3", ef_iso8859_3_parser_new, ef_iso8859_3_conv_new,
     "read as ISO 2022: escape sequences switch sets; 80..9F are control characters"},
    {"ISO-8859-4", "LATIN4 L4 ISO8859-4", ef_iso8859_4_parser_new, ef_iso8859_4_conv_new,
     "read as ISO 2022: escape sequences switch sets; 80..9F are control characters"},
    {"ISO-8859-5", "CYRILLIC ISO8859-5", ef_iso8859_5_parser_new, ef_iso8859_5_conv_new,
     "read as ISO 2022: escape sequences switch sets; 80..9F are control characters"},
    {"ISO-8859-6", "ARABIC ISO8859-6", ef_iso8859_6_parser_new, ef_iso8859_6_conv_new,
     "read as ISO 2022: escape sequences switch sets; 80..9F are control characters"},
    {"ISO-8859-7", "GREEK ISO8859-7", ef_iso8859_7_parser_new, ef_iso8859_7_conv_new,
     "read as ISO 2022: escape sequences switch sets; 80..9F are control characters"},
    {"ISO-8859-8", "HEBREW ISO8859-8", ef_iso8859_8_parser_new, ef_iso8859_8_conv_new,
     "read as ISO 2022: escape sequences switch sets; 80..9F are control characters"},
    {"ISO-8859-9", "LATIN5 L5 ISO8859-9", ef_iso8859_9_parser_new, ef_iso8859_9_conv_new,
     "read as ISO 2022: escape sequences switch sets; 80..9F are control characters"},
    {"ISO-8859-10", "LATIN6 L6 ISO8859-10", ef_iso8859_10_parser_new, ef_iso8859_10_conv_new,
     "read as ISO 2022: escape sequences switch sets; 80..9F are control characters"},
    {"ISO-8859-13", "LATIN7 L7 ISO8859-13", ef_iso8859_13_parser_new, ef_iso8859_13_conv_new,
     "read as ISO 2022: escape sequences switch sets; 80..9F are control characters"},
    {"ISO-8859-14", "LATIN8 L8 ISO8859-14", ef_iso8859_14_parser_new, ef_iso8859_14_conv_new,
     "read as ISO 2022: escape sequences switch sets; 80..9F are control characters"},
    {"ISO-8859-15", "LATIN-9 LATIN9 ISO8859-15", ef_iso8859_15_parser_new, ef_iso8859_15_conv_new,
     "read as ISO 2022: escape sequences switch sets; 80..9F are control characters"},
    {"ISO-8859-16", "LATIN10 L10 ISO8859-16", ef_iso8859_16_parser_new, ef_iso8859_16_conv_new,
     "read as ISO 2022: escape sequences switch sets; 80..9F are control characters"},
    {"TIS-620", "TIS620 TIS620-0 TIS620.2533-1", ef_tis620_2533_parser_new, ef_tis620_2533_conv_new,
     "Thai as ISO 2022: escape sequences switch sets"},
    {"TCVN5712-1", "TCVN TCVN-5712 TCVN5712-1:1993", ef_tcvn5712_3_1993_parser_new, ef_tcvn5712_3_1993_conv_new,
     "ASCII and the TCVN 5712 96-set in GR as ISO 2022 (elsewhere TCVN5712-1 also puts capitals and accents on control bytes)"},
};

}  // namespace

const encoding *encodings(size_t *count) {
  *count = sizeof(table) / sizeof(table[0]);
  return table;
}

void normalize_name(const char *name, char *out, size_t out_size) {
  size_t n = 0;
  for (; *name && n + 1 < out_size; name++) {
    unsigned char c = static_cast<unsigned char>(*name);
    if (isalnum(c)) out[n++] = static_cast<char>(tolower(c));
  }
  out[n] = '\0';
}

const encoding *find_encoding(const char *name) {
  char want[64], have[64];
  if (strlen(name) >= sizeof(want)) return nullptr;
  normalize_name(name, want, sizeof(want));
  if (!want[0]) return nullptr;
  size_t count;
  const encoding *all = encodings(&count);
  for (size_t i = 0; i < count; i++) {
    normalize_name(all[i].name, have, sizeof(have));
    if (strcmp(want, have) == 0) return &all[i];
    const char *a = all[i].aliases;
    while (a && *a) {
      const char *end = strchr(a, ' ');
      size_t len = end ? static_cast<size_t>(end - a) : strlen(a);
      char alias[64];
      if (len < sizeof(alias)) {
        memcpy(alias, a, len);
        alias[len] = '\0';
        normalize_name(alias, have, sizeof(have));
        if (strcmp(want, have) == 0) return &all[i];
      }
      a = end ? end + 1 : nullptr;
    }
  }
  return nullptr;
}

}  // namespace tesselconv
