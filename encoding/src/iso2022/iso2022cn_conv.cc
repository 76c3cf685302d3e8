// ISO-2022-CN converter: GB 2312 or CNS 11643 plane 1 in G1 (SO), plane 2
// in G2 (ESC N); after a line feed the designations are written again.
#include <tessel/ef_iso2022cn_conv.h>

#include "core/conv_finish_internal.h"
#include "core/stateful_conv.h"
#include "iso2022/iso2022_conv_internal.h"

namespace tessel {
namespace {

constexpr unsigned char kGB[] = {0x1B, '$', ')', 'A'};
constexpr unsigned char kCNS1[] = {0x1B, '$', ')', 'G'};
constexpr unsigned char kCNS2[] = {0x1B, '$', '*', 'H'};

struct cn_codec : stateful_codec<ef_iso2022_conv, true> {
  using stateful_codec::stateful_codec;

  TESSEL_INLINE bool map(ef_char &ch) {
    ascii_from_ucs4(&ch);
    c1_as_ucs4(&ch);
    if (ch.cs == ISO10646_UCS4) {
      // GB 2312 first, then the traditional sets. The simplified list also
      // holds GBK, which has nearly every ideograph but cannot be written
      // here, so its answers outside GB 2312 give way to the traditional list.
      uint32_t code = ucs4_of(ch);
      ef_char simplified, gb;
      bool found = map_ucs4_to_list(&simplified, code, pref_list::simplified_chinese);
      if (found && simplified.cs == GBK && map_gbk_to_gb2312_80(&gb, &simplified)) simplified = gb;
      if (found && simplified.cs == GB2312_80) {
        ch = simplified;
      } else if (!map_ucs4_by_list_ok(&ch, pref_list::traditional_chinese) && found) {
        ch = simplified;
      }
    }
    remap_to_iso2022(&ch);
    return true;
  }

  template <typename Next>
  TESSEL_INLINE encoded put(ef_char &ch, out_buffer &out, ef_parser *, Next) {
    if (ch.cs == US_ASCII) {
      encoded e = put_shifted_in(c, ch, out);
      if (e == encoded::done && ch.ch[0] == 0x0A) c->g1 = c->g2 = CS_UNKNOWN;
      return e;
    }
    if (ch.cs == GB2312_80) return put_shifted_out(c, ch, out, kGB);
    if (ch.cs == CNS11643_1992_1) return put_shifted_out(c, ch, out, kCNS1);
    if (ch.cs == CNS11643_1992_2) return put_single_shift2(c, ch, out, kCNS2, 4, 2);
    return encoded::not_held;
  }

  void close(out_buffer &out) { shift_in(c, out); }

  // A line feed clears the designations: it takes the general step.
  run_state run() const {
    bool so = g1_invoked(c);
    return {so ? c->g1 : run_none, !so, 0x0A, 0x80};
  }
  static run_entry entry(const ef_char &ch) {
    bool g1_set = ch.cs == GB2312_80 || ch.cs == CNS11643_1992_1;
    return {g1_set ? ch.cs : run_none, 2, ch.ch[0], ch.ch[1]};
  }
};

}  // namespace

bool iso2022cn_closing(ef_conv *conv, unsigned char *seq, size_t *len) {
  return stateful_closing<cn_codec>(conv, seq, len);
}

}  // namespace tessel

EF_EXPORT ef_conv *ef_iso2022cn_conv_new(void) {
  using namespace tessel;
  return stateful_conv_new<cn_codec, iso2022_conv_init_as<iso2022_conv_initial{
                                         US_ASCII, CS_UNKNOWN, CS_UNKNOWN, CS_UNKNOWN, 0, -1}>>();
}
