// EUC-TW parser: CNS 11643 plane 1 in GR; SS2, a plane byte 0xA2..0xA7 and
// two GR bytes for planes 2 to 7.
#include <tessel/ef_euctw_parser.h>

#include "iso2022/iso2022_parser_internal.h"
#include "iso2022/iso2022_plain_step.h"

namespace {

// The engine delivers an SS2 character as the transient three-byte set;
// its plane byte selects the CNS 11643 plane of the two code bytes (0xA1,
// plane 1, is the four-byte form of what GR carries). A plane this
// encoding has no set for drops the whole sequence, SS2 included.
int euctw_next_char(ef_parser *parser, ef_char *ch) {
  for (;;) {
    if (!tessel::iso2022_parser_next_char(parser, ch)) return 0;
    if (ch->cs != CNS11643_1992_EUCTW_G2) return 1;
    int cs = tessel::euctw_plane_cs(ch->ch[0] | 0x80);
    if (cs != CS_UNKNOWN) {
      ch->cs = static_cast<int16_t>(cs);
      ch->ch[0] = ch->ch[1];
      ch->ch[1] = ch->ch[2];
      ch->ch[2] = 0;
      ch->size = 2;
      ch->property = 0;
      return 1;
    }
    // The mark is on the SS2, the last control function read.
    tessel::report_skip(parser, parser->cur - (parser->mark_remaining - parser->remaining),
                        parser->mark_remaining - parser->remaining);
  }
}

}  // namespace

EF_EXPORT ef_parser *ef_euctw_parser_new(void) {
  return tessel::iso2022_parser_new_as<
      tessel::iso2022_initial{US_ASCII, CNS11643_1992_1, CNS11643_1992_EUCTW_G2, CS_UNKNOWN, 0, 1},
      euctw_next_char, tessel::parser_kind::euctw>();
}
