// ISO 8859, TIS-620 and TCVN 5712 parsers: ASCII in GL through G0 and the
// part's 96-set in GR through G1.
#include <tessel/ef_iso8859_parser.h>
#include <tessel/ef_tcvn5712_parser.h>
#include <tessel/ef_tis620_parser.h>

#include "iso2022_parser_internal.h"

namespace {

// Right is a template argument because the whole configuration is one: each set gets its own init
// function, which restores exactly this layout when the parser is reset. For example, with
// ISO8859_1_R in G1, byte 0xE9 is read through GR as code 0x69 of that set, while 0x41 goes
// through GL and is ASCII.
template <int32_t Right>
ef_parser *new_8859() {
  // The last two values invoke G0 into GL and G1 into GR, so high bytes need no escape or shift
  // first. The result is null when memory runs out.
  return tessel::iso2022_parser_new_as<
      tessel::iso2022_initial{US_ASCII, Right, CS_UNKNOWN, CS_UNKNOWN, 0, 1}>();
}

}  // namespace

EF_EXPORT ef_parser *ef_iso8859_1_parser_new(void) { return new_8859<ISO8859_1_R>(); }
EF_EXPORT ef_parser *ef_iso8859_2_parser_new(void) { return new_8859<ISO8859_2_R>(); }
EF_EXPORT ef_parser *ef_iso8859_3_parser_new(void) { return new_8859<ISO8859_3_R>(); }
EF_EXPORT ef_parser *ef_iso8859_4_parser_new(void) { return new_8859<ISO8859_4_R>(); }
EF_EXPORT ef_parser *ef_iso8859_5_parser_new(void) { return new_8859<ISO8859_5_R>(); }
EF_EXPORT ef_parser *ef_iso8859_6_parser_new(void) { return new_8859<ISO8859_6_R>(); }
EF_EXPORT ef_parser *ef_iso8859_7_parser_new(void) { return new_8859<ISO8859_7_R>(); }
EF_EXPORT ef_parser *ef_iso8859_8_parser_new(void) { return new_8859<ISO8859_8_R>(); }
EF_EXPORT ef_parser *ef_iso8859_9_parser_new(void) { return new_8859<ISO8859_9_R>(); }
EF_EXPORT ef_parser *ef_iso8859_10_parser_new(void) { return new_8859<ISO8859_10_R>(); }
EF_EXPORT ef_parser *ef_iso8859_13_parser_new(void) { return new_8859<ISO8859_13_R>(); }
EF_EXPORT ef_parser *ef_iso8859_14_parser_new(void) { return new_8859<ISO8859_14_R>(); }
EF_EXPORT ef_parser *ef_iso8859_15_parser_new(void) { return new_8859<ISO8859_15_R>(); }
EF_EXPORT ef_parser *ef_iso8859_16_parser_new(void) { return new_8859<ISO8859_16_R>(); }
// These two differ from the ISO 8859 parsers only in the set placed in G1.
EF_EXPORT ef_parser *ef_tis620_2533_parser_new(void) { return new_8859<TIS620_2533>(); }
EF_EXPORT ef_parser *ef_tcvn5712_3_1993_parser_new(void) { return new_8859<TCVN5712_3_1993>(); }
