// EUC-TW converter: CNS 11643 plane 1 in GR, planes 2 to 7 as SS2, a plane
// byte and two GR bytes.
#include <tessel/ef_euctw_conv.h>

#include "iso2022_conv_internal.h"

namespace tessel {
namespace {

// Reads characters until the parser gives no more, brings each into an ISO 2022 set and writes
// one, two or four bytes according to that set. Room for the whole character is checked before its
// first byte, so the output does not stop inside one. Other sets go to pass_illegal, and a false
// return from it ends the call.
size_t euctw_convert(ef_conv *conv, unsigned char *dst, size_t dst_size, ef_parser *parser) {
  out_buffer out{dst, dst_size};
  ef_char ch;
  while (ef_parser_next_char(parser, &ch)) {
    map_ucs4_by_list(&ch, pref_list::traditional_chinese);
    map_to_iso2022(&ch);
    if (ch.cs == US_ASCII) {
      if (!out.fits(1)) return stop(out, parser);
      out.put(ch.ch[0]);
    } else if (ch.cs == CNS11643_1992_1) {
      if (!out.fits(2)) return stop(out, parser);
      out.put_gr(ch, 2);
    } else if (ch.cs >= CNS11643_1992_2 && ch.cs <= CNS11643_1992_7) {
      if (!out.fits(4)) return stop(out, parser);
      out.put(0x8E);
      // Plane 2 gives 0xA1 + 1 = 0xA2, plane 7 gives 0xA7.
      out.put(static_cast<unsigned char>(0xA1 + (ch.cs - CNS11643_1992_1)));
      out.put_gr(ch, 2);
    } else if (!pass_illegal(conv, out, ch, parser)) {
      return out.filled;
    }
  }
  return out.filled;
}

}  // namespace
}  // namespace tessel

EF_EXPORT ef_conv *ef_euctw_conv_new(void) {
  return tessel::iso2022_conv_new_as<
      tessel::iso2022_conv_initial{US_ASCII, CNS11643_1992_EUCTW_G2, CS_UNKNOWN, CS_UNKNOWN, 0, 1},
      tessel::euctw_convert>();
}
