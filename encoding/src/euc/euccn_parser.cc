// EUC-CN parser: GB 2312 in GR.
#include <tessel/ef_euccn_parser.h>

#include "iso2022/iso2022_parser_internal.h"

// Starts the shared ISO 2022 engine with GB2312_80 as G1 in GR, G2 and G3 unset.
EF_EXPORT ef_parser *ef_euccn_parser_new(void) {
  return tessel::iso2022_parser_new_as<tessel::iso2022_initial{US_ASCII, GB2312_80, CS_UNKNOWN,
                                                               CS_UNKNOWN, 0, 1}>();
}
