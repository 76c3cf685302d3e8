// EUC-TW converter: CNS 11643 plane 1 in GR, planes 2 to 7 as SS2, a plane
// byte and two GR bytes.
#include <tessel/ef_euctw_conv.h>

#include "bulk/utf_to_legacy.h"
#include "iso2022/iso2022_conv_internal.h"

namespace tessel {
namespace {

template <typename Next>
size_t euctw_convert_with(ef_conv *conv, unsigned char *dst, size_t dst_size, ef_parser *parser,
                          Next next) {
  out_buffer out{dst, dst_size};
  ef_char ch;
  while (next(parser, &ch)) {
    ascii_from_ucs4(&ch);
    c1_from_ucs4(&ch);
    single_shifts_as_ucs4(&ch);
    if (ch.cs == ISO10646_UCS4) {
      // The traditional list (Big5, CNS planes 1 to 7) followed by the
      // remapping of Big5 to plane 1 or 2 amounts to: plane 1, plane 2,
      // then Big5 (which stays unwritable) or planes 3 to 7. Big5 gives back
      // the code point it was given, so the result is the same, with fewer
      // lookups.
      uint32_t code = ucs4_of(ch);
      ef_char mapped;
      if (ef_map_ucs4_to_cs(&mapped, code, CNS11643_1992_1) ||
          ef_map_ucs4_to_cs(&mapped, code, CNS11643_1992_2) ||
          ef_map_ucs4_to_cs(&mapped, code, BIG5) ||
          ef_map_ucs4_to_cs(&mapped, code, CNS11643_1992_3) ||
          ef_map_ucs4_to_cs(&mapped, code, CNS11643_1992_4) ||
          ef_map_ucs4_to_cs(&mapped, code, CNS11643_1992_5) ||
          ef_map_ucs4_to_cs(&mapped, code, CNS11643_1992_6) ||
          ef_map_ucs4_to_cs(&mapped, code, CNS11643_1992_7)) {
        ch = mapped;
      }
    }
    remap_to_iso2022(&ch);
    if (ch.cs == US_ASCII) {
      if (!out.fits(1)) return stop(out, parser);
      out.put(ch.ch[0]);
    } else if (ch.cs == CNS11643_1992_1) {
      if (!out.fits(2)) return stop(out, parser);
      out.put_gr(ch, 2);
    } else if (ch.cs >= CNS11643_1992_2 && ch.cs <= CNS11643_1992_7) {
      if (!out.fits(4)) return stop(out, parser);
      out.put(0x8E);
      out.put(static_cast<unsigned char>(0xA1 + (ch.cs - CNS11643_1992_1)));
      out.put_gr(ch, 2);
    } else if (!pass_illegal(conv, out, ch, parser)) {
      return out.filled;
    }
  }
  return out.filled;
}

size_t euctw_convert(ef_conv *conv, unsigned char *dst, size_t dst_size, ef_parser *parser) {
  return with_reader(
      parser, [&](auto next) { return euctw_convert_with(conv, dst, dst_size, parser, next); });
}

}  // namespace
}  // namespace tessel

EF_EXPORT ef_conv *ef_euctw_conv_new(void) {
  return tessel::iso2022_conv_new_as<
      tessel::iso2022_conv_initial{US_ASCII, CNS11643_1992_EUCTW_G2, CS_UNKNOWN, CS_UNKNOWN, 0, 1},
      tessel::encode_fused<tessel::euctw_convert, ef_euctw_conv_new, tessel::same_state_iso2022>>();
}
