// EUC-JP and EUC-JISX0213 converters (one EUC; the slots say which JIS
// sets G1 and G3 hold).
#include <tessel/ef_eucjp_conv.h>

#include "euc/euc_conv_internal.h"
#include "map/jisx0213_pair_codes.h"

namespace tessel {
namespace {

// Serves two encodings from one trait by asking the converter record which sets g1 and g3 hold.
// For each character euc_encode_one calls map, then adjust, which moves it into a set those slots
// can write, and then the set tests pick the output form. A set that matches neither ASCII, g1,
// kana nor g3 ends as not_held.
struct eucjp : euc_defaults {
  static bool x0213(const ef_iso2022_conv *c) { return c->g1 == JISX0213_2000_1; }
  static void map(const ef_iso2022_conv *c, ef_char *ch) {
    map_ucs4_by_list(ch, x0213(c) ? pref_list::japanese_jisx0213 : pref_list::japanese_jisx0208);
  }
  static void adjust(const ef_iso2022_conv *c, ef_char *ch) {
    if (ch->cs == JISX0208_NEC_EXT || ch->cs == JISX0208_NECIBM_EXT || ch->cs == SJIS_IBM_EXT) {
      // JIS X 0208 goes first because it costs two bytes, where JIS X 0212 needs SS3 and two more.
      if (!map_via(ch, JISX0208_1983)) map_via(ch, JISX0212_1990);
    }
    // Has to come before the g1 tests below, so that a 1978 character can still become
    // JISX0213_2000_1 when x0213 holds.
    if (ch->cs == JISC6226_1978) ch->cs = JISX0208_1983;
    if (!x0213(c) && ch->cs == JISX0213_2000_1) {
      jisx0213_1_as_jisx0208(ch, c->g3 == JISX0212_1990);
    } else if (x0213(c) && ch->cs == JISX0208_1983) {
      // Only the label changes and the two code bytes stay, which lets is_g1 match.
      ch->cs = JISX0213_2000_1;
    }
    if (c->g3 == JISX0212_1990 && ch->cs == JISX0213_2000_2) {
      map_via(ch, JISX0212_1990);
    } else if (c->g3 == JISX0213_2000_2 && ch->cs == JISX0212_1990) {
      jisx0212_as_jisx0213(ch);
    }
  }
  static bool is_ascii(const ef_iso2022_conv *, int cs) {
    // A JISX0201_ROMAN character keeps its byte too, so 0x5C goes out as 0x5C from either set.
    return cs == US_ASCII || cs == JISX0201_ROMAN;
  }
  static bool is_g1(const ef_iso2022_conv *c, int cs) { return cs == c->g1; }
  template <typename Next>
  static void complete_g1(const ef_iso2022_conv *c, ef_char *ch, ef_parser *parser, Next next) {
    if (x0213(c)) jisx0213_take_mark(ch, parser, next);
  }
  static encoded put_more(const ef_iso2022_conv *c, const ef_char &ch, out_buffer &out) {
    static constexpr unsigned char ss2 = 0x8E, ss3 = 0x8F;
    if (ch.cs == JISX0201_KATA) return put_shifted(out, &ss2, 1, ch, 1);
    // Code bytes 30 21 go out as 8F B0 A1.
    if (ch.cs == c->g3) return put_shifted(out, &ss3, 1, ch, 2);
    return encoded::not_held;
  }
};

}  // namespace
}  // namespace tessel

EF_EXPORT ef_conv *ef_eucjp_conv_new(void) {
  return tessel::euc_conv_new<tessel::eucjp, ef_eucjp_conv_new, JISX0208_1983, JISX0201_KATA,
                              JISX0212_1990>();
}

EF_EXPORT ef_conv *ef_eucjisx0213_conv_new(void) {
  return tessel::euc_conv_new<tessel::eucjp, ef_eucjisx0213_conv_new, JISX0213_2000_1,
                              JISX0201_KATA, JISX0213_2000_2, true>();
}
