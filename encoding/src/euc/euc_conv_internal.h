// The EUC converters' one conversion: ASCII as its byte, code set 1 (the
// set in G1) as two GR bytes, and what an EUC has beyond that (code sets 2
// and 3 after SS2 and SS3) written by the EUC itself. Each EUC is a trait
// over the converter record:
//   map(c, ch)        a UCS-4 character to the EUC's sets (its preference
//                     list, or an order of its own)
//   adjust(c, ch)     after the ISO 2022 remapping: sets the EUC writes
//                     under others (by default nothing)
//   is_ascii(c, cs)   cs is written as its byte
//   is_g1(c, cs)      cs is code set 1
//   complete_g1(c, ch, parser, next)
//                     with room for code set 1 made sure of, before it is
//                     written (by default nothing; EUC-JISX0213 takes the
//                     mark of a pair with its base letter)
//   put_more(c, ...)  any other set, or not_held (by default not_held)
#ifndef TESSEL_EUC_CONV_INTERNAL_H
#define TESSEL_EUC_CONV_INTERNAL_H

#include "bulk/utf_to_legacy.h"
#include "iso2022/iso2022_conv_internal.h"

namespace tessel {

struct euc_defaults {
  static void adjust(const ef_iso2022_conv *, ef_char *) {}
  static bool is_ascii(const ef_iso2022_conv *, int cs) { return cs == US_ASCII; }
  template <typename Next>
  static void complete_g1(const ef_iso2022_conv *, ef_char *, ef_parser *, Next) {}
  static encoded put_more(const ef_iso2022_conv *, const ef_char &, out_buffer &) {
    return encoded::not_held;
  }
};

// A character of code set 2 or 3: the single shift and any bytes after it
// (`lead`, `lead_n` of them: EUC-TW's plane byte), then the character's n
// bytes in GR.
TESSEL_INLINE encoded put_shifted(out_buffer &out, const unsigned char *lead, unsigned lead_n,
                                  const ef_char &ch, unsigned n) {
  if (!out.fits(lead_n + n)) return encoded::no_room;
  out.put(lead, lead_n);
  out.put_gr(ch, n);
  return encoded::done;
}

// An EUC of ASCII and one two-byte set, G1, taken by the preference list.
template <ef_charset G1, pref_list List>
struct euc_one_set : euc_defaults {
  static void map(const ef_iso2022_conv *, ef_char *ch) { map_ucs4_by_list(ch, List); }
  static bool is_g1(const ef_iso2022_conv *, int cs) { return cs == G1; }
};

// One character of the EUC: changed as the EUC takes it, and written.
template <typename Euc, typename Next>
TESSEL_INLINE encoded euc_encode_one(const ef_iso2022_conv *c, ef_char &ch, out_buffer &out,
                                     ef_parser *parser, Next next) {
  ascii_from_ucs4<c1_bytes::but_single_shifts>(&ch);
  single_shifts_as_ucs4(&ch);
  Euc::map(c, &ch);
  remap_to_iso2022(&ch);
  Euc::adjust(c, &ch);
  if (Euc::is_ascii(c, ch.cs)) return put_byte(out, ch.ch[0]);
  if (Euc::is_g1(c, ch.cs)) {
    if (!out.fits(2)) return encoded::no_room;
    Euc::complete_g1(c, &ch, parser, next);
    out.put_gr(ch, 2);
    return encoded::done;
  }
  return Euc::put_more(c, ch, out);
}

template <typename Euc>
size_t euc_convert(ef_conv *conv, unsigned char *dst, size_t dst_size, ef_parser *parser) {
  const auto *c = reinterpret_cast<const ef_iso2022_conv *>(conv);
  return with_reader(parser, [&](auto next) {
    return convert_chars(conv, dst, dst_size, parser, next,
                         [c, parser, next](ef_char &ch, out_buffer &out) {
                           return euc_encode_one<Euc>(c, ch, out, parser, next);
                         });
  });
}

// The EUC's converter on the ISO 2022 record: ASCII in G0 invoked into GL,
// G1 (code set 1) into GR, G2 and G3 for the single shifts (Ctor is the
// exported constructor, for the fused paths' memo; Pairs as there).
template <typename Euc, ef_conv *(*Ctor)(void), int32_t G1, int32_t G2 = CS_UNKNOWN,
          int32_t G3 = CS_UNKNOWN, bool Pairs = false>
ef_conv *euc_conv_new(ombu::mem_site site = ombu::mem_site::here()) {
  return iso2022_conv_new_as<iso2022_conv_initial{US_ASCII, G1, G2, G3, 0, 1},
                             encode_fused<euc_convert<Euc>, Ctor, same_state_iso2022, Pairs>>(site);
}

}  // namespace tessel

#endif
