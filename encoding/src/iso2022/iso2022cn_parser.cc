// ISO-2022-CN parser: ASCII in G0; the stream designates GB 2312 or CNS
// 11643 planes to G1 and G2.
#include <tessel/ef_iso2022cn_parser.h>

#include "iso2022/iso2022_parser_internal.h"

EF_EXPORT ef_parser *ef_iso2022cn_parser_new(void) {
  return tessel::iso2022_parser_new_as<tessel::iso2022_initial{US_ASCII, CS_UNKNOWN, CS_UNKNOWN,
                                                               CS_UNKNOWN, 0, -1}>();
}
