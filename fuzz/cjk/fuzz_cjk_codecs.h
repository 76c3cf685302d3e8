// The parsers and converters the CJK and single-byte fuzz targets choose
// from by an input byte.
#ifndef FUZZ_CJK_CODECS_H
#define FUZZ_CJK_CODECS_H

#include <tessel/ef_8bit_conv.h>
#include <tessel/ef_8bit_parser.h>
#include <tessel/ef_big5_conv.h>
#include <tessel/ef_big5_parser.h>
#include <tessel/ef_gb18030_2000_conv.h>
#include <tessel/ef_gb18030_2000_parser.h>
#include <tessel/ef_gbk_conv.h>
#include <tessel/ef_gbk_parser.h>
#include <tessel/ef_hz_conv.h>
#include <tessel/ef_hz_parser.h>
#include <tessel/ef_iscii_conv.h>
#include <tessel/ef_iscii_parser.h>
#include <tessel/ef_iso2022_conv.h>
#include <tessel/ef_iso8859_conv.h>
#include <tessel/ef_johab_conv.h>
#include <tessel/ef_johab_parser.h>
#include <tessel/ef_sjis_conv.h>
#include <tessel/ef_sjis_parser.h>
#include <tessel/ef_tcvn5712_conv.h>
#include <tessel/ef_tis620_conv.h>
#include <tessel/ef_uhc_conv.h>
#include <tessel/ef_uhc_parser.h>

namespace fuzz_cjk {

inline ef_parser *(*const parsers[])(void) = {
    ef_sjis_parser_new,          ef_sjisx0213_parser_new,   ef_big5_parser_new,   ef_big5hkscs_parser_new,
    ef_gbk_parser_new,           ef_gb18030_2000_parser_new, ef_uhc_parser_new,   ef_johab_parser_new,
    ef_hz_parser_new,            ef_koi8_r_parser_new,      ef_koi8_u_parser_new, ef_koi8_t_parser_new,
    ef_georgian_ps_parser_new,   ef_cp1250_parser_new,      ef_cp1251_parser_new, ef_cp1252_parser_new,
    ef_cp1253_parser_new,        ef_cp1254_parser_new,      ef_cp1255_parser_new, ef_cp1256_parser_new,
    ef_cp1257_parser_new,        ef_cp1258_parser_new,      ef_cp874_parser_new,  ef_viscii_parser_new,
    ef_iscii_assamese_parser_new, ef_iscii_bengali_parser_new, ef_iscii_gujarati_parser_new,
    ef_iscii_hindi_parser_new,   ef_iscii_kannada_parser_new, ef_iscii_malayalam_parser_new,
    ef_iscii_oriya_parser_new,   ef_iscii_punjabi_parser_new, ef_iscii_tamil_parser_new,
    ef_iscii_telugu_parser_new,
};

inline ef_conv *(*const convs[])(void) = {
    ef_sjis_conv_new,         ef_sjisx0213_conv_new,     ef_big5_conv_new,         ef_big5hkscs_conv_new,
    ef_gbk_conv_new,          ef_gb18030_2000_conv_new,  ef_uhc_conv_new,          ef_johab_conv_new,
    ef_hz_conv_new,           ef_koi8_r_conv_new,        ef_koi8_u_conv_new,       ef_koi8_t_conv_new,
    ef_georgian_ps_conv_new,  ef_cp1250_conv_new,        ef_cp1251_conv_new,       ef_cp1252_conv_new,
    ef_cp1253_conv_new,       ef_cp1254_conv_new,        ef_cp1255_conv_new,       ef_cp1256_conv_new,
    ef_cp1257_conv_new,       ef_cp1258_conv_new,        ef_cp874_conv_new,        ef_viscii_conv_new,
    ef_iscii_assamese_conv_new, ef_iscii_bengali_conv_new, ef_iscii_gujarati_conv_new, ef_iscii_hindi_conv_new,
    ef_iscii_kannada_conv_new, ef_iscii_malayalam_conv_new, ef_iscii_oriya_conv_new, ef_iscii_punjabi_conv_new,
    ef_iscii_tamil_conv_new,  ef_iscii_telugu_conv_new,  ef_iso8859_1_conv_new,    ef_iso8859_2_conv_new,
    ef_iso8859_3_conv_new,    ef_iso8859_4_conv_new,     ef_iso8859_5_conv_new,    ef_iso8859_6_conv_new,
    ef_iso8859_7_conv_new,    ef_iso8859_8_conv_new,     ef_iso8859_9_conv_new,    ef_iso8859_10_conv_new,
    ef_iso8859_13_conv_new,   ef_iso8859_14_conv_new,    ef_iso8859_15_conv_new,   ef_iso8859_16_conv_new,
    ef_tis620_2533_conv_new,  ef_tcvn5712_3_1993_conv_new,
};

constexpr size_t parser_count = sizeof(parsers) / sizeof(parsers[0]);
constexpr size_t conv_count = sizeof(convs) / sizeof(convs[0]);

}  // namespace fuzz_cjk

#endif
