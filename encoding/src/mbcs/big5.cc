// Big5 and Big5-HKSCS: two parsers (the HKSCS one labels the Hong Kong
// areas) and one converter.
#include <string.h>

#include <ombu/bl_locale.h>
#include <tessel/ef_big5_conv.h>
#include <tessel/ef_big5_parser.h>

#include "bulk/utf_to_legacy.h"
#include "bulk/recognised_parsers.h"
#include "mbcs/big5_step.h"
#include "mbcs/mbcs_internal.h"

namespace tessel {
namespace {

// Decoding and encoding mirror each other around ef_char. Both parsers run one step with a
// compile-time flag, so they accept the same bytes and differ only in tagging some codes HKSCS.
// The converter brings each character to ASCII, Big5 or HKSCS and writes one or two bytes, keeping
// no shift state.
template <bool Hkscs>
int big5_next_char(ef_parser *p, ef_char *ch) {
  return step_next_char(p, ch, big5_step<Hkscs, step_char>);
}

// One character of Big5(-HKSCS), the sets taken by `list`.
TESSEL_INLINE encoded big5_encode_one(pref_list list, ef_char &ch, out_buffer &out) {
  if (ch.size == 0) return encoded::done;
  ascii_from_ucs4(&ch);
  c1_as_ucs4(&ch);
  map_ucs4_by_list(&ch, list);
  // Neither plane has a branch below, so such a character must become Big5 here or end as
  // not_held.
  if (ch.cs == CNS11643_1992_1 || ch.cs == CNS11643_1992_2) map_via(&ch, BIG5);
  if (ch.cs == BIG5 || ch.cs == HKSCS) return put_bytes(out, ch.ch, 2);
  if (ch.cs == US_ASCII) return put_byte(out, ch.ch[0]);
  return encoded::not_held;
}

size_t big5hkscs_convert(ef_conv *conv, unsigned char *dst, size_t dst_size, ef_parser *parser) {
  // Only five characters are compared, so zh_HK.UTF-8 also prefers HKSCS; other locales get Big5,
  // then CNS 11643.
  const pref_list list = strncmp(bl_get_locale(), "zh_HK", 5) == 0 ? pref_list::hong_kong
                                                                   : pref_list::traditional_chinese;
  return convert_chars(
      conv, dst, dst_size, parser, next_any{},
      [list](ef_char &ch, out_buffer &out) { return big5_encode_one(list, ch, out); });
}

}  // namespace

}  // namespace tessel

using namespace tessel;

EF_EXPORT ef_parser *ef_big5_parser_new(void) {
  return mbcs_parser_new<ef_parser, parser_kind::big5, big5_next_char<false>>();
}
EF_EXPORT ef_parser *ef_big5hkscs_parser_new(void) {
  return mbcs_parser_new<ef_parser, parser_kind::big5hkscs, big5_next_char<true>>();
}
EF_EXPORT ef_conv *ef_big5hkscs_conv_new(void) {
  return conv_new<ef_conv,
                  encode_fused<big5hkscs_convert, ef_big5hkscs_conv_new, same_state_none>>();
}
// Plain Big5 shares the converter, so HKSCS characters are written here too.
EF_EXPORT ef_conv *ef_big5_conv_new(void) { return ef_big5hkscs_conv_new(); }
