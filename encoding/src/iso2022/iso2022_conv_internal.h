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
  int32_t *const slots[] = {&c->g0, &c->g1, &c->g2, &c->g3};
  return slots[index < 3 ? index : 3];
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

// SO and SI of the encodings that invoke G1 into GL (ISO-2022-KR, -CN).
inline bool g1_invoked(const ef_iso2022_conv *c) { return c->gl == &c->g1; }

// SI, when G1 is invoked.
inline void shift_in(ef_iso2022_conv *c, out_buffer &out) {
  if (g1_invoked(c)) out.put(0x0F);
  c->gl = &c->g0;
}

// An ASCII character: SI first when G1 is invoked.
TESSEL_INLINE encoded put_shifted_in(ef_iso2022_conv *c, const ef_char &ch, out_buffer &out) {
  if (!out.fits(g1_invoked(c) ? 2 : 1)) return encoded::no_room;
  shift_in(c, out);
  out.put(ch.ch[0]);
  return encoded::done;
}

// A two-byte character of a G1 set: its four-byte designation when G1
// holds another set, SO when G1 is not invoked or has been designated anew.
TESSEL_INLINE encoded put_shifted_out(ef_iso2022_conv *c, const ef_char &ch, out_buffer &out,
                                      const unsigned char *designation) {
  bool designate = c->g1 != ch.cs;
  bool shift = designate || !g1_invoked(c);
  if (!out.fits((designate ? 4 : 0) + (shift ? 1 : 0) + 2)) return encoded::no_room;
  if (designate) {
    out.put(designation, 4);
    c->g1 = ch.cs;
  }
  if (shift) {
    out.put(0x0E);
    c->gl = &c->g1;
  }
  out.put7(ch, 2);
  return encoded::done;
}

// A character of a G2 set called for it alone with ESC N (single shift
// two): the set's designation (dn bytes) first when G2 holds another, then
// the character's n bytes as 7-bit bytes.
TESSEL_INLINE encoded put_single_shift2(ef_iso2022_conv *c, const ef_char &ch, out_buffer &out,
                                        const unsigned char *designation, unsigned dn, unsigned n) {
  bool designate = c->g2 != ch.cs;
  if (!out.fits((designate ? dn : 0) + 2 + n)) return encoded::no_room;
  if (designate) {
    out.put(designation, dn);
    c->g2 = ch.cs;
  }
  out.put(0x1B);
  out.put('N');
  for (unsigned i = 0; i < n; i++) out.put(ch.ch[i] & 0x7F);
  return encoded::done;
}

// Bytes of the escape sequence designating cs into G0 (94-type) or G1
// (96-set), or 0 when cs cannot be designated.
size_t designation_escape(int32_t cs, int slot, unsigned char *esc);

}  // namespace tessel

#endif
