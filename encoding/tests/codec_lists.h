// libtessel's codecs by family, for the tests and fuzz targets that go
// through every codec of a family. The fuzz targets pick by an input byte,
// so the order of a list is part of what a stored input means: add at the
// end.
#ifndef TESSEL_TESTS_CODEC_LISTS_H
#define TESSEL_TESTS_CODEC_LISTS_H

#include <tessel/ef_8bit_conv.h>
#include <tessel/ef_8bit_parser.h>
#include <tessel/ef_big5_conv.h>
#include <tessel/ef_big5_parser.h>
#include <tessel/ef_euccn_conv.h>
#include <tessel/ef_euccn_parser.h>
#include <tessel/ef_eucjp_conv.h>
#include <tessel/ef_eucjp_parser.h>
#include <tessel/ef_euckr_conv.h>
#include <tessel/ef_euckr_parser.h>
#include <tessel/ef_euctw_conv.h>
#include <tessel/ef_euctw_parser.h>
#include <tessel/ef_gb18030_2000_conv.h>
#include <tessel/ef_gb18030_2000_parser.h>
#include <tessel/ef_gbk_conv.h>
#include <tessel/ef_gbk_parser.h>
#include <tessel/ef_hz_conv.h>
#include <tessel/ef_hz_parser.h>
#include <tessel/ef_iscii_conv.h>
#include <tessel/ef_iscii_parser.h>
#include <tessel/ef_iso2022cn_conv.h>
#include <tessel/ef_iso2022cn_parser.h>
#include <tessel/ef_iso2022jp_conv.h>
#include <tessel/ef_iso2022jp_parser.h>
#include <tessel/ef_iso2022kr_conv.h>
#include <tessel/ef_iso2022kr_parser.h>
#include <tessel/ef_iso8859_conv.h>
#include <tessel/ef_iso8859_parser.h>
#include <tessel/ef_johab_conv.h>
#include <tessel/ef_johab_parser.h>
#include <tessel/ef_sjis_conv.h>
#include <tessel/ef_sjis_parser.h>
#include <tessel/ef_tcvn5712_conv.h>
#include <tessel/ef_tcvn5712_parser.h>
#include <tessel/ef_tis620_conv.h>
#include <tessel/ef_tis620_parser.h>
#include <tessel/ef_uhc_conv.h>
#include <tessel/ef_uhc_parser.h>
#include <tessel/ef_xct_conv.h>
#include <tessel/ef_xct_parser.h>

namespace tessel_test {

// Ties a codec's name to the factories of its two halves, so that a test can loop over a family,
// or pick one entry by index, and build a fresh parser and converter for it. The caller destroys
// what the factories return. The tables fill the fields by position, so a new field belongs at the
// end, where entries that don't name it get zero. cs is a real charset in the single-byte and ISO
// 8859 tables and CS_UNKNOWN in the CJK and ISO 2022 tables, whose codecs have no single
// upper-half set to check against.
struct codec {
  const char *name;
  ef_parser *(*parser)(void);
  ef_conv *(*conv)(void);
  int cs;  // the charset of the upper half (single-byte families), else CS_UNKNOWN
};

// The multi-byte codecs outside ISO 2022.
inline constexpr codec cjk_codecs[] = {
    {"SHIFT_JIS", ef_sjis_parser_new, ef_sjis_conv_new, CS_UNKNOWN},
    {"SHIFT_JISX0213", ef_sjisx0213_parser_new, ef_sjisx0213_conv_new, CS_UNKNOWN},
    {"BIG5", ef_big5_parser_new, ef_big5_conv_new, CS_UNKNOWN},
    {"BIG5-HKSCS", ef_big5hkscs_parser_new, ef_big5hkscs_conv_new, CS_UNKNOWN},
    {"GBK", ef_gbk_parser_new, ef_gbk_conv_new, CS_UNKNOWN},
    {"GB18030", ef_gb18030_2000_parser_new, ef_gb18030_2000_conv_new, CS_UNKNOWN},
    {"UHC", ef_uhc_parser_new, ef_uhc_conv_new, CS_UNKNOWN},
    {"JOHAB", ef_johab_parser_new, ef_johab_conv_new, CS_UNKNOWN},
    {"HZ", ef_hz_parser_new, ef_hz_conv_new, CS_UNKNOWN},
};

// The 8-bit code pages and ISCII, read byte for byte.
inline constexpr codec single_byte_codecs[] = {
    {"KOI8-R", ef_koi8_r_parser_new, ef_koi8_r_conv_new, KOI8_R},
    {"KOI8-U", ef_koi8_u_parser_new, ef_koi8_u_conv_new, KOI8_U},
    {"KOI8-T", ef_koi8_t_parser_new, ef_koi8_t_conv_new, KOI8_T},
    {"GEORGIAN-PS", ef_georgian_ps_parser_new, ef_georgian_ps_conv_new, GEORGIAN_PS},
    {"CP1250", ef_cp1250_parser_new, ef_cp1250_conv_new, CP1250},
    {"CP1251", ef_cp1251_parser_new, ef_cp1251_conv_new, CP1251},
    {"CP1252", ef_cp1252_parser_new, ef_cp1252_conv_new, CP1252},
    {"CP1253", ef_cp1253_parser_new, ef_cp1253_conv_new, CP1253},
    {"CP1254", ef_cp1254_parser_new, ef_cp1254_conv_new, CP1254},
    {"CP1255", ef_cp1255_parser_new, ef_cp1255_conv_new, CP1255},
    {"CP1256", ef_cp1256_parser_new, ef_cp1256_conv_new, CP1256},
    {"CP1257", ef_cp1257_parser_new, ef_cp1257_conv_new, CP1257},
    {"CP1258", ef_cp1258_parser_new, ef_cp1258_conv_new, CP1258},
    {"CP874", ef_cp874_parser_new, ef_cp874_conv_new, CP874},
    {"VISCII", ef_viscii_parser_new, ef_viscii_conv_new, VISCII},
    {"ISCII-ASSAMESE", ef_iscii_assamese_parser_new, ef_iscii_assamese_conv_new, ISCII_ASSAMESE},
    {"ISCII-BENGALI", ef_iscii_bengali_parser_new, ef_iscii_bengali_conv_new, ISCII_BENGALI},
    {"ISCII-GUJARATI", ef_iscii_gujarati_parser_new, ef_iscii_gujarati_conv_new, ISCII_GUJARATI},
    {"ISCII-HINDI", ef_iscii_hindi_parser_new, ef_iscii_hindi_conv_new, ISCII_HINDI},
    {"ISCII-KANNADA", ef_iscii_kannada_parser_new, ef_iscii_kannada_conv_new, ISCII_KANNADA},
    {"ISCII-MALAYALAM", ef_iscii_malayalam_parser_new, ef_iscii_malayalam_conv_new,
     ISCII_MALAYALAM},
    {"ISCII-ORIYA", ef_iscii_oriya_parser_new, ef_iscii_oriya_conv_new, ISCII_ORIYA},
    {"ISCII-PUNJABI", ef_iscii_punjabi_parser_new, ef_iscii_punjabi_conv_new, ISCII_PUNJABI},
    {"ISCII-TAMIL", ef_iscii_tamil_parser_new, ef_iscii_tamil_conv_new, ISCII_TAMIL},
    {"ISCII-TELUGU", ef_iscii_telugu_parser_new, ef_iscii_telugu_conv_new, ISCII_TELUGU},
};

// ISO 8859, TIS-620 and TCVN 5712: ASCII and a 96-set, through ISO 2022.
inline constexpr codec iso8859_like_codecs[] = {
    {"ISO-8859-1", ef_iso8859_1_parser_new, ef_iso8859_1_conv_new, ISO8859_1_R},
    {"ISO-8859-2", ef_iso8859_2_parser_new, ef_iso8859_2_conv_new, ISO8859_2_R},
    {"ISO-8859-3", ef_iso8859_3_parser_new, ef_iso8859_3_conv_new, ISO8859_3_R},
    {"ISO-8859-4", ef_iso8859_4_parser_new, ef_iso8859_4_conv_new, ISO8859_4_R},
    {"ISO-8859-5", ef_iso8859_5_parser_new, ef_iso8859_5_conv_new, ISO8859_5_R},
    {"ISO-8859-6", ef_iso8859_6_parser_new, ef_iso8859_6_conv_new, ISO8859_6_R},
    {"ISO-8859-7", ef_iso8859_7_parser_new, ef_iso8859_7_conv_new, ISO8859_7_R},
    {"ISO-8859-8", ef_iso8859_8_parser_new, ef_iso8859_8_conv_new, ISO8859_8_R},
    {"ISO-8859-9", ef_iso8859_9_parser_new, ef_iso8859_9_conv_new, ISO8859_9_R},
    {"ISO-8859-10", ef_iso8859_10_parser_new, ef_iso8859_10_conv_new, ISO8859_10_R},
    {"ISO-8859-13", ef_iso8859_13_parser_new, ef_iso8859_13_conv_new, ISO8859_13_R},
    {"ISO-8859-14", ef_iso8859_14_parser_new, ef_iso8859_14_conv_new, ISO8859_14_R},
    {"ISO-8859-15", ef_iso8859_15_parser_new, ef_iso8859_15_conv_new, ISO8859_15_R},
    {"ISO-8859-16", ef_iso8859_16_parser_new, ef_iso8859_16_conv_new, ISO8859_16_R},
    {"TIS-620", ef_tis620_2533_parser_new, ef_tis620_2533_conv_new, TIS620_2533},
    {"TCVN5712", ef_tcvn5712_3_1993_parser_new, ef_tcvn5712_3_1993_conv_new, TCVN5712_3_1993},
};

// The EUC and ISO-2022-* codecs and compound text.
inline constexpr codec iso2022_codecs[] = {
    {"EUC-JP", ef_eucjp_parser_new, ef_eucjp_conv_new, CS_UNKNOWN},
    {"EUC-JISX0213", ef_eucjisx0213_parser_new, ef_eucjisx0213_conv_new, CS_UNKNOWN},
    {"EUC-KR", ef_euckr_parser_new, ef_euckr_conv_new, CS_UNKNOWN},
    {"EUC-CN", ef_euccn_parser_new, ef_euccn_conv_new, CS_UNKNOWN},
    {"EUC-TW", ef_euctw_parser_new, ef_euctw_conv_new, CS_UNKNOWN},
    {"ISO-2022-JP-8", ef_iso2022jp_8_parser_new, ef_iso2022jp_8_conv_new, CS_UNKNOWN},
    {"ISO-2022-JP", ef_iso2022jp_7_parser_new, ef_iso2022jp_7_conv_new, CS_UNKNOWN},
    {"ISO-2022-JP-2", ef_iso2022jp2_parser_new, ef_iso2022jp2_conv_new, CS_UNKNOWN},
    {"ISO-2022-JP-3", ef_iso2022jp3_parser_new, ef_iso2022jp3_conv_new, CS_UNKNOWN},
    {"ISO-2022-KR", ef_iso2022kr_parser_new, ef_iso2022kr_conv_new, CS_UNKNOWN},
    {"ISO-2022-CN", ef_iso2022cn_parser_new, ef_iso2022cn_conv_new, CS_UNKNOWN},
    {"COMPOUND_TEXT", ef_xct_parser_new, ef_xct_conv_new, CS_UNKNOWN},
};

}  // namespace tessel_test

#endif
