// EUC-CN converter: ASCII and GB 2312 in GR.
#include <tessel/ef_euccn_conv.h>

#include "bulk/utf_to_legacy.h"
#include "iso2022/iso2022_conv_internal.h"

namespace tessel {
namespace {

template <typename Next>
size_t euccn_convert_with(ef_conv *conv, unsigned char *dst, size_t dst_size, ef_parser *parser,
                          Next next) {
  out_buffer out{dst, dst_size};
  ef_char ch;
  while (next(parser, &ch)) {
    ascii_from_ucs4(&ch);
    c1_from_ucs4(&ch);
    single_shifts_as_ucs4(&ch);
    map_ucs4_by_list(&ch, pref_list::simplified_chinese);
    remap_to_iso2022(&ch);
    if (ch.cs == US_ASCII) {
      if (!out.fits(1)) return stop(out, parser);
      out.put(ch.ch[0]);
    } else if (ch.cs == GB2312_80) {
      if (!out.fits(2)) return stop(out, parser);
      out.put_gr(ch, 2);
    } else if (!pass_illegal(conv, out, ch, parser)) {
      return out.filled;
    }
  }
  return out.filled;
}

size_t euccn_convert(ef_conv *conv, unsigned char *dst, size_t dst_size, ef_parser *parser) {
  return with_reader(
      parser, [&](auto next) { return euccn_convert_with(conv, dst, dst_size, parser, next); });
}

}  // namespace
}  // namespace tessel

EF_EXPORT ef_conv *ef_euccn_conv_new(void) {
  return tessel::iso2022_conv_new_as<
      tessel::iso2022_conv_initial{US_ASCII, GB2312_80, CS_UNKNOWN, CS_UNKNOWN, 0, 1},
      tessel::encode_fused<tessel::euccn_convert, ef_euccn_conv_new, tessel::same_state_iso2022>>();
}
