// EUC-TW converter: CNS 11643 plane 1 in GR, planes 2 to 7 as SS2, a plane
// byte and two GR bytes.
#include <tessel/ef_euctw_conv.h>

#include "euc/euc_conv_internal.h"

namespace tessel {
namespace {

struct euctw : euc_defaults {
  static void map(const ef_iso2022_conv *, ef_char *ch) {
    if (ch->cs != ISO10646_UCS4) return;
    // The traditional list (Big5, CNS planes 1 to 7) followed by the
    // remapping of Big5 to plane 1 or 2 amounts to: plane 1, plane 2,
    // then Big5 (which stays unwritable) or planes 3 to 7. Big5 gives back
    // the code point it was given, so the result is the same, with fewer
    // lookups.
    uint32_t code = ucs4_of(*ch);
    ef_char mapped;
    if (ef_map_ucs4_to_cs(&mapped, code, CNS11643_1992_1) ||
        ef_map_ucs4_to_cs(&mapped, code, CNS11643_1992_2) ||
        ef_map_ucs4_to_cs(&mapped, code, BIG5) ||
        ef_map_ucs4_to_cs(&mapped, code, CNS11643_1992_3) ||
        ef_map_ucs4_to_cs(&mapped, code, CNS11643_1992_4) ||
        ef_map_ucs4_to_cs(&mapped, code, CNS11643_1992_5) ||
        ef_map_ucs4_to_cs(&mapped, code, CNS11643_1992_6) ||
        ef_map_ucs4_to_cs(&mapped, code, CNS11643_1992_7)) {
      *ch = mapped;
    }
  }
  static bool is_g1(const ef_iso2022_conv *, int cs) { return cs == CNS11643_1992_1; }
  static encoded put_more(const ef_iso2022_conv *, const ef_char &ch, out_buffer &out) {
    if (ch.cs < CNS11643_1992_2 || ch.cs > CNS11643_1992_7) return encoded::not_held;
    const unsigned char lead[2] = {0x8E,
                                   static_cast<unsigned char>(0xA1 + (ch.cs - CNS11643_1992_1))};
    return put_shifted(out, lead, 2, ch, 2);
  }
};

}  // namespace
}  // namespace tessel

EF_EXPORT ef_conv *ef_euctw_conv_new(void) {
  return tessel::euc_conv_new<tessel::euctw, ef_euctw_conv_new, CNS11643_1992_EUCTW_G2>();
}
