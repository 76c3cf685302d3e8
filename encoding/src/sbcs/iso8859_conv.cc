// ISO 8859, TIS-620 and TCVN 5712 converters on the ISO 2022 converter
// object: ASCII in G0 invoked into GL, the 96-set in G1 invoked into GR.
// The slots never change; g1 names the set written with bit 7 set.
#include <tessel/ef_iso8859_conv.h>
#include <tessel/ef_tcvn5712_conv.h>
#include <tessel/ef_tis620_conv.h>

#include "bulk/utf_to_legacy.h"
#include "iso2022/iso2022_conv_internal.h"
#include "mbcs/mbcs_internal.h"

namespace tessel {
namespace {

// One character of the 96-set g1 in GR beside ASCII; a character is only
// looked at with a byte of room.
TESSEL_INLINE encoded iso8859_encode_one(int32_t g1, ef_char &ch, out_buffer &out) {
  if (!out.fits(1)) return encoded::no_room;
  if (ch.size == 0) return encoded::done;
  // UCS-4 below U+0080 is ASCII: the ISO 2022 remapping would otherwise
  // take letters to JIS X 0201 and leave control characters unmapped;
  // the C1 controls are their bytes.
  ascii_from_ucs4<c1_bytes::all>(&ch);
  // TIS-620 and TCVN 5712 are read with the ISO 2022 engine: there SS2
  // and SS3 would shift the next character away.
  if (g1 == TIS620_2533 || g1 == TCVN5712_3_1993) single_shifts_as_ucs4(&ch);
  if (ch.cs != US_ASCII && ch.cs != g1) {
    ef_char mapped;
    if (ch.cs == ISO10646_UCS4 &&
        ef_map_ucs4_to_cs(&mapped, ucs4_of(ch), static_cast<ef_charset>(g1))) {
      ch = mapped;
    } else if (!is_iso2022_cs(ch.cs) && ch.cs != ISO10646_UCS4 &&
               ef_map_via_ucs(&mapped, &ch, static_cast<ef_charset>(g1))) {
      // A code-page character the part holds (CP1251 no-break space to
      // ISO 8859-5): the ISO 2022 remapping would pick the first set
      // holding it, often another part, and lose it.
      ch = mapped;
    } else {
      map_to_iso2022(&ch);
    }
  }
  if (ch.cs == US_ASCII) {
    out.put(ch.ch[0]);
  } else if (ch.cs == g1) {
    out.put(ch.ch[0] | 0x80);
  } else {
    return encoded::not_held;
  }
  return encoded::done;
}

size_t iso8859_convert(ef_conv *conv, unsigned char *dst, size_t dst_size, ef_parser *parser) {
  const int32_t g1 = reinterpret_cast<ef_iso2022_conv *>(conv)->g1;
  return convert_chars(conv, dst, dst_size, parser, next_any{}, [g1](ef_char &ch, out_buffer &out) {
    return iso8859_encode_one(g1, ch, out);
  });
}

template <int G1, ef_conv *(*Ctor)(void)>
ef_conv *iso8859_conv_new(ombu::mem_site site = ombu::mem_site::here()) {
  return iso2022_conv_new_as<iso2022_conv_initial{US_ASCII, G1, CS_UNKNOWN, CS_UNKNOWN, 0, 1},
                             encode_fused<iso8859_convert, Ctor, same_state_iso2022>>(site);
}

}  // namespace
}  // namespace tessel

using namespace tessel;

#define ISO8859(n)                                                         \
  EF_EXPORT ef_conv *ef_iso8859_##n##_conv_new(void) {                     \
    return iso8859_conv_new<ISO8859_##n##_R, ef_iso8859_##n##_conv_new>(); \
  }
ISO8859(1)
ISO8859(2)
ISO8859(3)
ISO8859(4)
ISO8859(5)
ISO8859(6)
ISO8859(7)
ISO8859(8)
ISO8859(9)
ISO8859(10)
ISO8859(13)
ISO8859(14)
ISO8859(15)
ISO8859(16)

EF_EXPORT ef_conv *ef_tis620_2533_conv_new(void) {
  return iso8859_conv_new<TIS620_2533, ef_tis620_2533_conv_new>();
}
EF_EXPORT ef_conv *ef_tcvn5712_3_1993_conv_new(void) {
  return iso8859_conv_new<TCVN5712_3_1993, ef_tcvn5712_3_1993_conv_new>();
}
