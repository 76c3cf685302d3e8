// Pieces the ISO 2022 family's converters share inside libtessel (on top of
// the converter base): the initial slot configuration, the converter
// record's constructor and the ISO 2022 character steps.
#ifndef TESSEL_ISO2022_CONV_INTERNAL_H
#define TESSEL_ISO2022_CONV_INTERNAL_H

#include <stdint.h>
#include <stdlib.h>

#include <tessel/ef_iso2022_conv.h>

#include "core/conv_base.h"

namespace tessel {

// Initial designations; gl/gr name a slot 0..3, or -1 for nothing invoked.
struct iso2022_conv_initial {
  int32_t g0, g1, g2, g3;
  int gl, gr;
};

void iso2022_conv_reset(ef_iso2022_conv *c, const iso2022_conv_initial &init);

inline int32_t *conv_slot(ef_iso2022_conv *c, int index) {
  switch (index) {
    case 0:
      return &c->g0;
    case 1:
      return &c->g1;
    case 2:
      return &c->g2;
    default:
      return &c->g3;
  }
}

template <iso2022_conv_initial Init>
void iso2022_conv_init_as(ef_conv *conv) {
  iso2022_conv_reset(reinterpret_cast<ef_iso2022_conv *>(conv), Init);
}

// A heap converter of type T (ef_iso2022_conv or a record starting with
// it) in the given configuration; null when memory runs out.
template <iso2022_conv_initial Init, convert_fn Convert, typename T = ef_iso2022_conv,
          void (*InitFn)(ef_conv *) = iso2022_conv_init_as<Init>>
ef_conv *iso2022_conv_new_as(ombu::mem_site site = ombu::mem_site::here()) {
  return conv_new<T, Convert, InitFn>(site);
}

// SS2 and SS3 as their code points (as c1_as_ucs4 does), in encodings
// read with the ISO 2022 engine, whose other C1 bytes are controls but whose 0x8E and 0x8F shift
// the next character into G2 or G3.
inline void single_shifts_as_ucs4(ef_char *ch) {
  if (ch->cs == US_ASCII && (ch->ch[0] == 0x8E || ch->ch[0] == 0x8F)) c1_as_ucs4(ch);
}

inline bool is_iso2022_cs(int cs) { return (cs & 0xFF) <= 0x9F; }

// The ISO 2022 remapping, skipped for characters already in an ISO 2022 set
// (which it leaves as they are).
TESSEL_INLINE void remap_to_iso2022(ef_char *ch) {
  if (!is_iso2022_cs(ch->cs)) map_to_iso2022(ch);
}

// Bytes of the escape sequence designating cs into G0 (94-type) or G1
// (96-set), or 0 when cs cannot be designated.
size_t designation_escape(int32_t cs, int slot, unsigned char *esc);

}  // namespace tessel

#endif
