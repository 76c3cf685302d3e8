// EUC-KR parser: KS C 5601 in GR.
#include <tessel/ef_euckr_parser.h>

#include "iso2022/iso2022_parser_internal.h"

// Starts the shared ISO 2022 engine with KSC5601_1987 as G1 in GR, G2 and G3 unset.
EF_EXPORT ef_parser *ef_euckr_parser_new(void) {
  return tessel::iso2022_parser_new_as<tessel::iso2022_initial{US_ASCII, KSC5601_1987, CS_UNKNOWN,
                                                               CS_UNKNOWN, 0, 1}>();
}
