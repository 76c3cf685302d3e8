// ISO-2022-KR parser: ASCII in G0; the stream designates KS C 5601 to G1
// and shifts with SO and SI.
#include <tessel/ef_iso2022kr_parser.h>

#include "iso2022/iso2022_parser_internal.h"

EF_EXPORT ef_parser *ef_iso2022kr_parser_new(void) {
  return tessel::iso2022_parser_new_as<tessel::iso2022_initial{US_ASCII, CS_UNKNOWN, CS_UNKNOWN,
                                                               CS_UNKNOWN, 0, -1}>();
}
