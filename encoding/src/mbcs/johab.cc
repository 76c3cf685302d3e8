// Johab: Hangul in the Johab combination code, symbols and hanja in the
// KS C 5601-1992 annex 3 symbol area.
#include <ombu/bl_debug.h>
#include <tessel/ef_johab_conv.h>
#include <tessel/ef_johab_parser.h>

#include "bulk/utf_to_legacy.h"
#include "bulk/recognised_parsers.h"
#include "mbcs/johab_step.h"
#include "mbcs/mbcs_internal.h"

namespace tessel {
namespace {

int johab_next_char(ef_parser *p, ef_char *ch) {
  return step_next_char(p, ch, johab_step<step_char>);
}

// The symbol-area rule backwards; false for rows outside the area.
bool ksc5601_to_johab_bytes(unsigned row, unsigned cell, unsigned char *out) {
  unsigned lead;
  if (row >= 0x21 && row <= 0x2C) {
    lead = (row & 1) ? (row + 0x191) / 2 : (row + 0x190) / 2;
  } else if (row >= 0x4A && row <= 0x7D) {
    lead = (row & 1) ? (row + 0x175) / 2 : (row + 0x176) / 2;
  } else if (row == 0x49 || row == 0x7E) {
    lead = 0xD8;
  } else {
    return false;
  }
  unsigned trail;
  if ((!(row & 1) && row >= 0x22 && row <= 0x2C) || ((row & 1) && row >= 0x4B && row <= 0x7D) ||
      row == 0x7E) {
    trail = cell + 0x80;
  } else {
    trail = cell <= 0x6E ? cell + 0x10 : cell + 0x22;
  }
  out[0] = static_cast<unsigned char>(lead);
  out[1] = static_cast<unsigned char>(trail);
  return true;
}

// One character of Johab.
TESSEL_INLINE encoded johab_encode_one(ef_char &ch, out_buffer &out) {
  if (ch.size == 0) return encoded::done;
  ascii_from_ucs4(&ch);
  c1_as_ucs4(&ch);
  // Hangul letters have combination codes of their own (KS C 5601 row 4,
  // where the list finds them, is no Johab code).
  ef_char letter, u;
  if (ch.cs == ISO10646_UCS4 && map_ucs4_to_johab_letter(&letter, ucs4_of(ch))) ch = letter;
  map_ucs4_by_list(&ch, pref_list::korean);
  if (ch.cs == KSC5601_1987) {
    ef_char wide;
    if (map_ksc5601_1987_to_uhc(&wide, &ch)) ch = wide;
  }
  if (ch.cs == UHC) {
    ef_char mapped;
    // Syllables outside KS C 5601 are not in the UHC/Johab table; they
    // are reached through UCS-4.
    if (map_uhc_to_johab(&mapped, &ch) ||
        (ef_map_to_ucs4(&u, &ch) && u.cs == ISO10646_UCS4 &&
         map_ucs4_to_johab_letter(&mapped, ucs4_of(u))) ||
        ef_map_uhc_to_ksc5601_1987(&mapped, &ch) || ef_map_via_ucs(&mapped, &ch, JOHAB))
      ch = mapped;
  }
  if (ch.cs == JOHAB) return put_bytes(out, ch.ch, 2);
  if (ch.cs == US_ASCII) return put_byte(out, ch.ch[0]);
  if (ch.cs == KSC5601_1987) {
    unsigned char bytes[2];
    if (!ksc5601_to_johab_bytes(ch.ch[0], ch.ch[1], bytes)) {
      bl_msg_printf("convertion failed.\n");
      return encoded::done;
    }
    return put_bytes(out, bytes, 2);
  }
  return encoded::not_held;
}

}  // namespace

}  // namespace tessel

using namespace tessel;

EF_EXPORT ef_parser *ef_johab_parser_new(void) {
  return mbcs_parser_new<ef_parser, parser_kind::johab, johab_next_char>();
}
EF_EXPORT ef_conv *ef_johab_conv_new(void) {
  return conv_new<ef_conv,
                  encode_fused<convert_by<johab_encode_one>, ef_johab_conv_new, same_state_none>>();
}
