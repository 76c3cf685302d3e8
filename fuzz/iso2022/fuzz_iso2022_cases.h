// The parsers and converters the ISO 2022 fuzz targets pick from.
#ifndef FUZZ_ISO2022_CASES_H
#define FUZZ_ISO2022_CASES_H

#include <tessel/ef_euccn_conv.h>
#include <tessel/ef_euccn_parser.h>
#include <tessel/ef_eucjp_conv.h>
#include <tessel/ef_eucjp_parser.h>
#include <tessel/ef_euckr_conv.h>
#include <tessel/ef_euckr_parser.h>
#include <tessel/ef_euctw_conv.h>
#include <tessel/ef_euctw_parser.h>
#include <tessel/ef_iso2022_conv.h>
#include <tessel/ef_iso2022_parser.h>
#include <tessel/ef_iso2022cn_conv.h>
#include <tessel/ef_iso2022cn_parser.h>
#include <tessel/ef_iso2022jp_conv.h>
#include <tessel/ef_iso2022jp_parser.h>
#include <tessel/ef_iso2022kr_conv.h>
#include <tessel/ef_iso2022kr_parser.h>
#include <tessel/ef_iso8859_parser.h>
#include <tessel/ef_tcvn5712_parser.h>
#include <tessel/ef_tis620_parser.h>
#include <tessel/ef_xct_conv.h>
#include <tessel/ef_xct_parser.h>

namespace fuzz_iso2022 {

using parser_new_fn = ef_parser *(*)(void);
using conv_new_fn = ef_conv *(*)(void);

// Every initial configuration of the engine.
inline constexpr parser_new_fn kParsers[] = {
    ef_iso2022_parser_new,     ef_iso8859_1_parser_new,   ef_iso8859_2_parser_new,
    ef_iso8859_3_parser_new,   ef_iso8859_4_parser_new,   ef_iso8859_5_parser_new,
    ef_iso8859_6_parser_new,   ef_iso8859_7_parser_new,   ef_iso8859_8_parser_new,
    ef_iso8859_9_parser_new,   ef_iso8859_10_parser_new,  ef_iso8859_13_parser_new,
    ef_iso8859_14_parser_new,  ef_iso8859_15_parser_new,  ef_iso8859_16_parser_new,
    ef_tis620_2533_parser_new, ef_tcvn5712_3_1993_parser_new, ef_eucjp_parser_new,
    ef_eucjisx0213_parser_new, ef_euckr_parser_new,       ef_euccn_parser_new,
    ef_euctw_parser_new,       ef_iso2022jp_8_parser_new, ef_iso2022jp_7_parser_new,
    ef_iso2022jp2_parser_new,  ef_iso2022jp3_parser_new,  ef_iso2022kr_parser_new,
    ef_iso2022cn_parser_new,   ef_xct_parser_new,
};

inline constexpr conv_new_fn kConvs[] = {
    ef_eucjp_conv_new,       ef_eucjisx0213_conv_new, ef_euckr_conv_new,      ef_euccn_conv_new,
    ef_euctw_conv_new,       ef_iso2022jp_8_conv_new, ef_iso2022jp_7_conv_new, ef_iso2022jp2_conv_new,
    ef_iso2022jp3_conv_new,  ef_iso2022kr_conv_new,   ef_iso2022cn_conv_new,  ef_xct_conv_new,
    ef_xct_big5_buggy_conv_new,
};

}  // namespace fuzz_iso2022

#endif
