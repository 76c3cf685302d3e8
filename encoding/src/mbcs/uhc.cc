// UHC (code page 949): a parser on the ISO 2022 parser object (G0 ASCII,
// G1 UHC) with a next_char of its own, and the converter as the UHC mode
// of the EUC-KR conversion on its converter object.
#include <tessel/ef_uhc_conv.h>
#include <tessel/ef_uhc_parser.h>

#include "bulk/utf_to_legacy.h"
#include "bulk/recognised_parsers.h"
#include "iso2022/iso2022_parser_internal.h"
#include "iso2022/iso2022_conv_internal.h"
#include "mbcs/mbcs_internal.h"
#include "mbcs/uhc_step.h"

namespace tessel {
namespace {

int uhc_next_char(ef_parser *p, ef_char *ch) { return step_next_char(p, ch, uhc_step<step_char>); }

// One character of UHC.
TESSEL_INLINE encoded uhc_encode_one(ef_char &ch, out_buffer &out) {
  if (ch.size == 0) return encoded::done;
  ascii_from_ucs4(&ch);
  c1_as_ucs4(&ch, 0x81);  // 0x80 is a single byte in UHC
  if (ch.cs == ISO10646_UCS4) {
    // Every set of the Korean list ends up in UHC, whose table holds them
    // all: one lookup gives what the list and the relabelling would.
    ef_char mapped;
    if (ef_map_ucs4_to_cs(&mapped, ucs4_of(ch), UHC)) ch = mapped;
  }
  map_ucs4_by_list(&ch, pref_list::korean);
  if (ch.cs == JOHAB) {
    ef_char mapped;
    // The table pairs only the KS C 5601 syllables; the other Hangul
    // syllables of UHC are reached through UCS-4.
    if (ef_map_johab_to_uhc(&mapped, &ch)) {
      ch = mapped;
    } else {
      map_via(&ch, UHC);
    }
  } else if (ch.cs == KSC5601_1987) {
    ef_char wide;
    if (map_ksc5601_1987_to_uhc(&wide, &ch)) ch = wide;
  }
  if (ch.cs == US_ASCII) return put_byte(out, ch.ch[0]);
  if (ch.cs == UHC) return put_bytes(out, ch.ch, 2);
  return encoded::not_held;
}

}  // namespace

}  // namespace tessel

using namespace tessel;

EF_EXPORT ef_parser *ef_uhc_parser_new(void) {
  return iso2022_parser_new_as<iso2022_initial{US_ASCII, UHC, CS_UNKNOWN, CS_UNKNOWN, 0, 1},
                               uhc_next_char, parser_kind::uhc>();
}
EF_EXPORT ef_conv *ef_uhc_conv_new(void) {
  return iso2022_conv_new_as<
      iso2022_conv_initial{US_ASCII, UHC, CS_UNKNOWN, CS_UNKNOWN, 0, 1},
      encode_fused<convert_by<uhc_encode_one>, ef_uhc_conv_new, same_state_iso2022>>();
}
