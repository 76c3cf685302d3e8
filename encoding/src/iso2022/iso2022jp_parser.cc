// ISO-2022-JP parsers. All start with ASCII in G0 invoked into GL; the
// 8-bit form also has JIS X 0201 kana in GR, the 7-bit form in G1 for SO.
#include <tessel/ef_iso2022jp_parser.h>

#include "iso2022/iso2022_parser_internal.h"

using tessel::iso2022_initial;

EF_EXPORT ef_parser *ef_iso2022jp_8_parser_new(void) {
  return tessel::iso2022_parser_new_as<iso2022_initial{US_ASCII, JISX0201_KATA, CS_UNKNOWN,
                                                       CS_UNKNOWN, 0, 1}>();
}

EF_EXPORT ef_parser *ef_iso2022jp_7_parser_new(void) {
  return tessel::iso2022_parser_new_as<iso2022_initial{US_ASCII, JISX0201_KATA, CS_UNKNOWN,
                                                       CS_UNKNOWN, 0, -1}>();
}

EF_EXPORT ef_parser *ef_iso2022jp2_parser_new(void) {
  return tessel::iso2022_parser_new_as<iso2022_initial{US_ASCII, CS_UNKNOWN, CS_UNKNOWN, CS_UNKNOWN,
                                                       0, -1}>();
}

EF_EXPORT ef_parser *ef_iso2022jp3_parser_new(void) {
  return tessel::iso2022_parser_new_as<iso2022_initial{US_ASCII, CS_UNKNOWN, CS_UNKNOWN, CS_UNKNOWN,
                                                       0, -1}>();
}
