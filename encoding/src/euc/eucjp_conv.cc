// EUC-JP and EUC-JISX0213 converters (one convert; the slots say which JIS
// sets G1 and G3 hold).
#include <tessel/ef_eucjp_conv.h>

#include "bulk/utf_to_legacy.h"
#include "iso2022/iso2022_conv_internal.h"
#include "map/jisx0213_pair_codes.h"

namespace tessel {
namespace {

template <typename Next>
size_t eucjp_convert_with(ef_conv *conv, unsigned char *dst, size_t dst_size, ef_parser *parser,
                          Next next) {
  auto *c = reinterpret_cast<ef_iso2022_conv *>(conv);
  out_buffer out{dst, dst_size};
  ef_char ch;
  while (next(parser, &ch)) {
    const bool x0213 = c->g1 == JISX0213_2000_1;
    ascii_from_ucs4(&ch);
    c1_from_ucs4(&ch);
    single_shifts_as_ucs4(&ch);
    map_ucs4_by_list(&ch, x0213 ? pref_list::japanese_jisx0213 : pref_list::japanese_jisx0208);
    remap_to_iso2022(&ch);

    if (ch.cs == JISX0208_NEC_EXT || ch.cs == JISX0208_NECIBM_EXT || ch.cs == SJIS_IBM_EXT) {
      if (!map_via(&ch, JISX0208_1983)) map_via(&ch, JISX0212_1990);
    }
    if (ch.cs == JISC6226_1978) ch.cs = JISX0208_1983;
    if (!x0213 && ch.cs == JISX0213_2000_1) {
      jisx0213_1_as_jisx0208(&ch, c->g3 == JISX0212_1990);
    } else if (x0213 && ch.cs == JISX0208_1983) {
      ch.cs = JISX0213_2000_1;
    }
    if (c->g3 == JISX0212_1990 && ch.cs == JISX0213_2000_2) {
      map_via(&ch, JISX0212_1990);
    } else if (c->g3 == JISX0213_2000_2 && ch.cs == JISX0212_1990) {
      jisx0212_as_jisx0213(&ch);
    }

    if (ch.cs == US_ASCII || ch.cs == JISX0201_ROMAN) {
      if (!out.fits(1)) return stop(out, parser);
      out.put(ch.ch[0]);
    } else if (ch.cs == c->g1) {
      if (!out.fits(2)) return stop(out, parser);
      if (x0213) jisx0213_take_mark(&ch, parser, next);
      out.put_gr(ch, 2);
    } else if (ch.cs == JISX0201_KATA) {
      if (!out.fits(2)) return stop(out, parser);
      out.put(0x8E);
      out.put(ch.ch[0] | 0x80);
    } else if (ch.cs == c->g3) {
      if (!out.fits(3)) return stop(out, parser);
      out.put(0x8F);
      out.put_gr(ch, 2);
    } else if (!pass_illegal(conv, out, ch, parser)) {
      return out.filled;
    }
  }
  return out.filled;
}

size_t eucjp_convert(ef_conv *conv, unsigned char *dst, size_t dst_size, ef_parser *parser) {
  return with_reader(
      parser, [&](auto next) { return eucjp_convert_with(conv, dst, dst_size, parser, next); });
}

}  // namespace
}  // namespace tessel

EF_EXPORT ef_conv *ef_eucjp_conv_new(void) {
  return tessel::iso2022_conv_new_as<
      tessel::iso2022_conv_initial{US_ASCII, JISX0208_1983, JISX0201_KATA, JISX0212_1990, 0, 1},
      tessel::encode_fused<tessel::eucjp_convert, ef_eucjp_conv_new, tessel::same_state_iso2022>>();
}

EF_EXPORT ef_conv *ef_eucjisx0213_conv_new(void) {
  return tessel::iso2022_conv_new_as<
      tessel::iso2022_conv_initial{US_ASCII, JISX0213_2000_1, JISX0201_KATA, JISX0213_2000_2, 0, 1},
      tessel::encode_fused<tessel::eucjp_convert, ef_eucjisx0213_conv_new,
                           tessel::same_state_iso2022, true>>();
}
